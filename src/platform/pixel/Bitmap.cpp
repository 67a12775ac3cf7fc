#include "platform/pixel/Bitmap.h"

#include "platform/core/LargeBlocks.h"

#include <cstring>

namespace kelmo::pixel {

std::size_t bytesPerPixel(PixelFormat f) {
    switch (f) {
    case PixelFormat::RGBA8:
    case PixelFormat::BGRA8: return 4;
    case PixelFormat::RGB8: return 3;
    case PixelFormat::RGBA16:
    case PixelFormat::RGBAh: return 8;
    case PixelFormat::RGB16: return 6;
    case PixelFormat::RGBAf: return 16;
    case PixelFormat::RGBf: return 12;
    }
    return 4;
}

bool hasAlpha(PixelFormat f) {
    return f != PixelFormat::RGB8 && f != PixelFormat::RGB16 && f != PixelFormat::RGBf;
}

bool isOutputFormat(PixelFormat f) {
    return f == PixelFormat::RGBA8 || f == PixelFormat::RGBA16 || f == PixelFormat::RGBAh || f == PixelFormat::RGBAf;
}

Bitmap::Bitmap(int width, int height, PixelFormat format) : Bitmap(width, height, format, Unfilled{}) {
    if (data_) std::memset(data_, 0, static_cast<std::size_t>(rowBytes_) * static_cast<std::size_t>(height_));
}

Bitmap::Bitmap(int width, int height, PixelFormat format, Unfilled) : format_(format) {
    if (width <= 0 || height <= 0) return;
    width_ = width;
    height_ = height;
    rowBytes_ = static_cast<std::ptrdiff_t>(bytesPerPixel(format) * static_cast<std::size_t>(width));
    std::size_t bytes = static_cast<std::size_t>(rowBytes_) * static_cast<std::size_t>(height);
    if (bytes >= kKeptBlockMinimum) {
        // A frame of some megabytes lives in huge pages: filling it faults a few dozen
        // times instead of once for every 4 KB, and reading it through misses the
        // address translations less often. The next frame of its size reuses it.
        auto* block = static_cast<std::byte*>(allocateLargeBlock(bytes));
        storage_ = std::shared_ptr<std::byte[]>(block, [bytes](std::byte* p) { freeLargeBlock(p, bytes); });
    } else {
        storage_ = std::shared_ptr<std::byte[]>(new std::byte[bytes]);
    }
    data_ = storage_.get();
}

Bitmap Bitmap::clone() const {
    Bitmap copy(width_, height_, format_);
    std::size_t bytes = bytesPerPixel(format_) * static_cast<std::size_t>(width_);
    for (int y = 0; y < height_; ++y) std::memcpy(copy.row<std::byte>(y), row<std::byte>(y), bytes);
    return copy;
}

}  // namespace kelmo::pixel
