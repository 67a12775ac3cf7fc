#include "platform/media/FloatRGBABuffer.h"

#include <cstdlib>
#include <new>
#include <stdexcept>

namespace kelmo {

void FloatRGBABuffer::Free::operator()(float* p) const { std::free(p); }

FloatRGBABuffer::FloatRGBABuffer(int width, int height) { resize(width, height); }

void FloatRGBABuffer::resize(int width, int height) {
    if (width < 0 || height < 0) throw std::invalid_argument("negative picture size");
    // Rows padded to 16 floats (64 bytes).
    const std::size_t rowFloats = (static_cast<std::size_t>(width) * 4 + 15) & ~std::size_t(15);
    const std::size_t needed = rowFloats * static_cast<std::size_t>(height);
    if (needed > capacity_) {
        void* p = std::aligned_alloc(64, needed * sizeof(float));
        if (!p) throw std::bad_alloc();
        data_.reset(static_cast<float*>(p));
        capacity_ = needed;
    }
    width_ = width;
    height_ = height;
    rowFloats_ = rowFloats;
}

}  // namespace kelmo
