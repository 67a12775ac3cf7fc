#pragma once
// A block of pixels in memory: the inputs and outputs of the pixel engine. Rows run
// from the top of the picture down, `rowBytes` apart.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace kelmo::pixel {

enum class PixelFormat {
    RGBA8,   // 8-bit per channel
    BGRA8,   // 8-bit, blue first (input only)
    RGB8,    // 8-bit, no alpha (input only)
    RGBA16,  // 16-bit unsigned per channel
    RGB16,   // 16-bit, no alpha (input only)
    RGBAh,   // IEEE half floats
    RGBAf,   // 32-bit floats
    RGBf,    // 32-bit floats, no alpha (input only)
};

std::size_t bytesPerPixel(PixelFormat format);
bool hasAlpha(PixelFormat format);
// Formats the renderer can write.
bool isOutputFormat(PixelFormat format);

// How the colour of a source with alpha is stored.
enum class Alpha { premultiplied, straight };

// Copies share their pixels (like a matrix header over one buffer); `clone` makes an
// independent copy. An Image made from a bitmap reads its pixels whenever it is
// rendered, so a bitmap must not be written once an Image refers to it.
class Bitmap {
public:
    Bitmap() = default;
    // Zero-filled, rows packed.
    Bitmap(int width, int height, PixelFormat format);
    // Rows packed, the pixels left as they are, for a writer that fills every one.
    struct Unfilled {};
    Bitmap(int width, int height, PixelFormat format, Unfilled);

    int width() const { return width_; }
    int height() const { return height_; }
    PixelFormat format() const { return format_; }
    std::ptrdiff_t rowBytes() const { return rowBytes_; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }

    std::byte* data() { return data_; }
    const std::byte* data() const { return data_; }
    // Row `y` counted from the top.
    template <class T>
    T* row(int y) {
        return reinterpret_cast<T*>(data_ + rowBytes_ * y);
    }
    template <class T>
    const T* row(int y) const {
        return reinterpret_cast<const T*>(data_ + rowBytes_ * y);
    }
    // Keeps the pixels alive (for zero-copy sources).
    const std::shared_ptr<std::byte[]>& storage() const { return storage_; }

    Bitmap clone() const;

private:
    std::shared_ptr<std::byte[]> storage_;
    std::byte* data_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::ptrdiff_t rowBytes_ = 0;
    PixelFormat format_ = PixelFormat::RGBA8;
};

}  // namespace kelmo::pixel
