#pragma once
// Sources the export tests write: photos with rich metadata, RAW files with dates,
// and the pictures a develop renders directly, to hold the written files against.
#include "engine/cubes/CubeApply.h"
#include "engine/develop/Develop.h"
#include "engine/sources/SourceLoading.h"
#include "platform/pixel/RenderContext.h"
#include "platform/stills/StillFile.h"
#include "support/BoxWriter.h"
#include "support/PictureFiles.h"
#include "support/StillMetadata.h"

#include <exiv2/exiv2.hpp>
#include <sys/mount.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>

namespace kelmo::test {

// A photograph-like JPEG of width × height, stored turned by `orientation`, with the
// camera's dates, its make and model, GPS and an exposure time in its EXIF.
inline Url writeCameraJpeg(const ScratchFolder& folder, const std::string& name, int width, int height,
                           int orientation = 1) {
    const std::string path = folder.pathOf(name);
    writeBytes(path, jpegBytes(width, height, photoLikeRgb(width, height, 7), 92));
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    const StillDates dates = cameraDates();
    exif["Exif.Image.Make"] = "Kelmo Optics";
    exif["Exif.Image.Model"] = "Test Camera";
    exif["Exif.Image.Orientation"] = std::uint16_t(orientation);
    exif["Exif.Image.DateTime"] = *dates.dateTime;
    exif["Exif.Photo.DateTimeOriginal"] = *dates.dateTimeOriginal;
    exif["Exif.Photo.DateTimeDigitized"] = *dates.dateTimeDigitized;
    exif["Exif.Photo.SubSecTimeOriginal"] = *dates.subsecTimeOriginal;
    exif["Exif.Photo.SubSecTimeDigitized"] = *dates.subsecTimeDigitized;
    exif["Exif.Photo.OffsetTimeOriginal"] = *dates.offsetTimeOriginal;
    exif["Exif.Photo.OffsetTimeDigitized"] = *dates.offsetTimeDigitized;
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    exif["Exif.GPSInfo.GPSLatitude"] = "52/1 22/1 0/1";
    image->writeMetadata();
    return Url::fromFilePath(path);
}

// What a direct develop of the item renders, whole, as 16-bit sRGB: the reference a
// written photo is held against.
inline pixel::Bitmap developedReference(const Frame& item, const Engine::CubeLibrary& library) {
    const Source source = Engine::loadSource(item, 0, 0);
    const pixel::Image developed = Engine::develop(source.image, item.grade, library, {}, std::nullopt, 0);
    return Engine::rasterContext().render(developed, developed.extent(), pixel::PixelFormat::RGBA16,
                                          pixel::ColorSpace::sRGB());
}

// The peak signal-to-noise ratio of `decoded` (8 or 16-bit RGBA) against a 16-bit
// reference, in decibels of the 8-bit range, over the colour samples.
inline double psnr8(const StillPixels& decoded, const pixel::Bitmap& reference) {
    double squared = 0;
    const int w = reference.width(), h = reference.height();
    const bool wide = decoded.layout() == PixelLayout::rgba16;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const std::size_t i = (std::size_t(y) * w + x) * 4 + c;
                const double got = wide ? decoded.as<std::uint16_t>()[i] / 257.0 : decoded.as<std::uint8_t>()[i];
                const double want = reference.row<std::uint16_t>(y)[4 * x + c] / 257.0;
                squared += (got - want) * (got - want);
            }
    const double mean = squared / (double(w) * h * 3);
    return mean == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mean);
}

// A small tmpfs mounted on a new folder for as long as it lives: a disk that fills
// up, or one that is read-only, which even root cannot write to. Mounting needs the
// privilege to mount; without it `mounted()` is false and the caller skips.
class ScratchMount {
public:
    ScratchMount(const std::string& path, const std::string& size, bool readOnly = false) : path_(path) {
        std::filesystem::create_directories(path);
        const std::string options = "size=" + size;
        mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, options.c_str()) == 0;
    }
    ~ScratchMount() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool mounted_ = false;
};

}  // namespace kelmo::test
