#pragma once
// The capture dates a camera writes, and the metadata keys a still file holds, for
// the tests of the writers that carry dates over.
#include "platform/stills/StillInfo.h"

#include <exiv2/exiv2.hpp>

#include <set>
#include <string>

namespace kelmo::test {

// The dates a camera writes, every one of them.
inline StillDates cameraDates() {
    StillDates dates;
    dates.dateTimeOriginal = "2023:08:14 18:42:07";
    dates.dateTimeDigitized = "2023:08:14 18:42:08";
    dates.subsecTimeOriginal = "250";
    dates.subsecTimeDigitized = "251";
    dates.offsetTimeOriginal = "+02:00";
    dates.offsetTimeDigitized = "+02:00";
    dates.dateTime = "2023:08:20 09:15:00";
    return dates;
}

// The EXIF keys of a written file, without the ones that only describe its structure.
inline std::set<std::string> metadataKeys(const std::string& path) {
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    static const std::set<std::string> structure = {
        "Exif.Image.ImageWidth",       "Exif.Image.ImageLength",    "Exif.Image.BitsPerSample",
        "Exif.Image.Compression",      "Exif.Image.PhotometricInterpretation", "Exif.Image.StripOffsets",
        "Exif.Image.SamplesPerPixel",  "Exif.Image.RowsPerStrip",   "Exif.Image.StripByteCounts",
        "Exif.Image.PlanarConfiguration", "Exif.Image.Predictor",   "Exif.Image.SampleFormat",
        "Exif.Image.InterColorProfile", "Exif.Image.ExifTag"};
    std::set<std::string> keys;
    for (const auto& datum : image->exifData())
        if (!structure.count(datum.key())) keys.insert(datum.key());
    return keys;
}

// What an exported file holds of them: orientation 1, DateTime and the six EXIF dates.
inline std::set<std::string> exportedMetadataKeys() {
    return {"Exif.Image.Orientation",        "Exif.Image.DateTime",           "Exif.Photo.DateTimeOriginal",
            "Exif.Photo.DateTimeDigitized",  "Exif.Photo.SubSecTimeOriginal", "Exif.Photo.SubSecTimeDigitized",
            "Exif.Photo.OffsetTimeOriginal", "Exif.Photo.OffsetTimeDigitized"};
}

}  // namespace kelmo::test
