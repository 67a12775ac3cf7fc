#pragma once
// The facts we take from an EXIF block (the orientation and the capture dates), and
// the block an exported file carries.
#include "platform/stills/StillInfo.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kelmo {

struct ExifFacts {
    int orientation = 1;  // 1...8; a missing or invalid value reads as 1
    StillDates dates;
};

// Reads a TIFF-structured EXIF block (starting with "II*\0" or "MM\0*"; a leading
// "Exif\0\0" is skipped). Broken or missing metadata gives the defaults: it never
// fails a picture.
ExifFacts readExifFacts(std::span<const std::uint8_t> block);

// A TIFF-structured EXIF block (little-endian, without the "Exif\0\0" marker) that
// holds orientation 1, DateTime when set, and the six EXIF dates that are set.
// Empty when exiv2 cannot make it.
std::vector<std::uint8_t> exportExifBlock(const StillDates& dates);

}  // namespace kelmo
