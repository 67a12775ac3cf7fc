#pragma once
// The facts we take from an EXIF block: the orientation and the capture dates.
#include "platform/stills/StillInfo.h"

#include <cstdint>
#include <span>

namespace kelmo {

struct ExifFacts {
    int orientation = 1;  // 1...8; a missing or invalid value reads as 1
    StillDates dates;
};

// Reads a TIFF-structured EXIF block (starting with "II*\0" or "MM\0*"; a leading
// "Exif\0\0" is skipped). Broken or missing metadata gives the defaults: it never
// fails a picture.
ExifFacts readExifFacts(std::span<const std::uint8_t> block);

}  // namespace kelmo
