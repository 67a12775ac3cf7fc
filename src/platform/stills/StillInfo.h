#pragma once
// What a still file says about itself, read from its header and metadata without
// decoding any pixels.
#include "platform/stills/StillFileType.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelmo {

// The dates a camera writes, exactly as the file holds them ("2019:02:12 15:27:12",
// "+08:00", "123"). The six EXIF values are the ones an exported copy carries over.
struct StillDates {
    std::optional<std::string> dateTimeOriginal;
    std::optional<std::string> dateTimeDigitized;
    std::optional<std::string> subsecTimeOriginal;
    std::optional<std::string> subsecTimeDigitized;
    std::optional<std::string> offsetTimeOriginal;
    std::optional<std::string> offsetTimeDigitized;
    // The first directory's DateTime: when the file was last changed.
    std::optional<std::string> dateTime;

    // When the picture was taken: DateTimeOriginal, else DateTimeDigitized, else DateTime.
    std::optional<std::string> captureDate() const;

    bool operator==(const StillDates&) const = default;
};

// True for the eight EXIF orientations; anything else is read as 1.
inline bool isValidOrientation(int value) { return value >= 1 && value <= 8; }

struct StillInfo {
    StillFileType format = StillFileType::unknown;
    // The pixel size as the picture is stored, before its orientation is applied.
    int width = 0;
    int height = 0;
    // EXIF orientation 1...8: how the stored picture is turned and mirrored to show it
    // upright. HEIF files apply their own rotation and mirroring while decoding, so
    // theirs is always 1 and their size is the displayed one.
    int orientation = 1;
    // Bits per sample of the decoded buffer: 8, 16, or 32 for floating point.
    int bitsPerSample = 8;
    bool hasAlpha = false;
    // The embedded ICC profile; empty when the file has none (sRGB is assumed).
    std::vector<std::uint8_t> icc;
    StillDates dates;

    // The size of the upright picture: width and height swap for orientations 5 to 8.
    int orientedWidth() const { return orientation >= 5 ? height : width; }
    int orientedHeight() const { return orientation >= 5 ? width : height; }

    bool operator==(const StillInfo&) const = default;
};

}  // namespace kelmo
