#pragma once
// Owned pixel buffers that the RAW layer hands out, and the few whole-picture steps
// it needs of them (orientation, shrinking a preview to a size).
#include "platform/stills/StillPixels.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelmo {

// RGBA with 16 bits per channel in native byte order, rows of exactly width × 4
// samples (width × 8 bytes), alpha 65,535. The values are sRGB-encoded (the sRGB tone
// curve is applied) in the sRGB colour space. New samples are left unset (every one is
// written when the picture is made), and a large picture lives in huge pages.
struct RawBitmap16 {
    int width = 0;
    int height = 0;
    SampleBuffer<std::uint16_t> samples;

    std::size_t pixelCount() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }
    const std::uint16_t* pixel(int x, int y) const {
        return samples.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    }
    bool operator==(const RawBitmap16&) const = default;
};

// RGBA with 8 bits per channel, rows of exactly width × 4 bytes, alpha 255; sRGB.
struct RawBitmap8 {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> samples;

    std::size_t pixelCount() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }
    const std::uint8_t* pixel(int x, int y) const {
        return samples.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    }
    bool operator==(const RawBitmap8&) const = default;
};

// LibRaw's orientation code for a TIFF/Exif orientation value (1 upright ... 8);
// values outside 1...8 count as upright.
int flipForExifOrientation(int orientation);

// Turns and mirrors a picture by LibRaw's orientation code: bit 4 swaps rows and
// columns, bit 2 reverses the rows, bit 1 reverses the columns (0 upright, 3 half a
// turn, 5 a quarter turn anticlockwise, 6 a quarter turn clockwise).
RawBitmap8 orientedByFlip(const RawBitmap8& picture, int flip);

// The picture shrunk by area averaging so that its longer side is at most
// `maxPixelSize` (at least 1 pixel each way); a picture that already fits, or a
// non-positive size, is returned unchanged (never enlarged).
RawBitmap8 fittedWithin(const RawBitmap8& picture, int maxPixelSize);

}  // namespace kelmo
