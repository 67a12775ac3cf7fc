/*
 * Allocates sample buffers and gives untyped access to them. The variant alternative held in
 * samples is the only record of the layout, and layout() casts its index, so the alternatives of
 * StillSamples must keep the order of PixelLayout.
 */
#include "platform/stills/StillPixels.h"

namespace kelmo {

StillPixels StillPixels::allocate(int width, int height, PixelLayout layout) {
    StillPixels pixels;
    pixels.width = width;
    pixels.height = height;
    // This counts samples, not bytes: 100 x 50 pixels give 20,000, which take 40,000 bytes as
    // rgba16.
    const std::size_t count = pixels.pixelCount() * 4;
    switch (layout) {
        case PixelLayout::rgba8: pixels.samples = SampleBuffer<std::uint8_t>(count); break;
        case PixelLayout::rgba16: pixels.samples = SampleBuffer<std::uint16_t>(count); break;
        case PixelLayout::rgbaFloat: pixels.samples = SampleBuffer<float>(count); break;
    }
    return pixels;
}

std::size_t StillPixels::bytesPerSample() const {
    switch (layout()) {
        case PixelLayout::rgba8: return 1;
        case PixelLayout::rgba16: return 2;
        case PixelLayout::rgbaFloat: return 4;
    }
    return 1;
}

const void* StillPixels::data() const {
    return std::visit([](const auto& v) -> const void* { return v.data(); }, samples);
}

void* StillPixels::data() {
    return std::visit([](auto& v) -> void* { return v.data(); }, samples);
}

}  // namespace kelmo
