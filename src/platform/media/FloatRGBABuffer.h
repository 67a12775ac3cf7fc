#pragma once
// An owned picture of 32-bit float RGBA pixels in the working space (linear light,
// sRGB primaries, values outside 0..1 kept), rows `rowFloats` floats apart, the
// first row at the top. It remembers the colour tags of the source it was decoded
// from, so a step that needs the clip's own code values (a camera conversion) can
// encode them back with the same curves.
#include "platform/media/ColorTags.h"
#include "platform/media/MediaTime.h"

#include <cstddef>
#include <memory>

namespace kelmo {

class FloatRGBABuffer {
public:
    FloatRGBABuffer() = default;
    // Uninitialised pixels; rows start on 64-byte boundaries.
    FloatRGBABuffer(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    // Floats from one row to the next (at least 4 × width).
    std::size_t rowFloats() const { return rowFloats_; }

    float* data() { return data_.get(); }
    const float* data() const { return data_.get(); }
    float* row(int y) { return data_.get() + static_cast<std::size_t>(y) * rowFloats_; }
    const float* row(int y) const { return data_.get() + static_cast<std::size_t>(y) * rowFloats_; }
    const float* pixel(int x, int y) const { return row(y) + 4 * static_cast<std::size_t>(x); }

    // Gives this buffer the size, reusing its storage when it is large enough.
    void resize(int width, int height);

    // The colour description of the source (the values here are already linear
    // with sRGB primaries) and its presentation time.
    ColorTags sourceColors;
    MediaTime time;

private:
    struct Free {
        Free() noexcept : bytes(0) {}
        explicit Free(std::size_t largeBlockBytes) noexcept : bytes(largeBlockBytes) {}
        std::size_t bytes;  // the size asked of allocateLargeBlock, or 0 for the C library's
        void operator()(float* p) const;
    };
    int width_ = 0;
    int height_ = 0;
    std::size_t rowFloats_ = 0;
    std::size_t capacity_ = 0;  // floats
    std::unique_ptr<float[], Free> data_;
};

}  // namespace kelmo
