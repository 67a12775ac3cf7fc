#include "platform/media/FloatRGBABuffer.h"

#include "platform/core/LargeBlocks.h"

#include <cstdlib>
#include <new>
#include <stdexcept>

namespace kelmo {

void FloatRGBABuffer::Free::operator()(float* p) const {
    if (bytes) freeLargeBlock(p, bytes);
    else std::free(p);
}

FloatRGBABuffer::FloatRGBABuffer(int width, int height) { resize(width, height); }

void FloatRGBABuffer::resize(int width, int height) {
    if (width < 0 || height < 0) throw std::invalid_argument("negative picture size");
    // Rows padded to 16 floats (64 bytes).
    const std::size_t rowFloats = (static_cast<std::size_t>(width) * 4 + 15) & ~std::size_t(15);
    const std::size_t needed = rowFloats * static_cast<std::size_t>(height);
    if (needed > capacity_) {
        // A picture of some megabytes comes from huge pages, so writing it the first
        // time costs a few page faults instead of one for every 4 KB, and the next
        // picture of its size reuses it.
        const std::size_t bytes = needed * sizeof(float);
        const bool large = bytes >= kKeptBlockMinimum;
        void* p = large ? allocateLargeBlock(bytes) : std::aligned_alloc(64, (bytes + 63) & ~std::size_t(63));
        if (!p) throw std::bad_alloc();
        data_ = std::unique_ptr<float[], Free>(static_cast<float*>(p), Free{large ? bytes : 0});
        capacity_ = needed;
    }
    width_ = width;
    height_ = height;
    rowFloats_ = rowFloats;
}

}  // namespace kelmo
