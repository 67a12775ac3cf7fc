// PNG files: 8-bit RGB from RGBA8 rows (alpha dropped), written with libpng through
// our own write procedure onto the caller's descriptor.
#include "platform/stills/StillEncoder.h"

#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <vector>

namespace kelmo {

namespace {

// Called by libpng whenever it has bytes to store. One write may take only part of them, so the
// loop moves on by what was taken until nothing is left. A result of 0 or less goes to png_error,
// which doesn't come back: control lands at the setjmp of the method in progress.
void writeBytes(png_structp png, png_bytep data, png_size_t length) {
    const int fd = *static_cast<int*>(png_get_io_ptr(png));
    while (length > 0) {
        const ssize_t done = ::write(fd, data, length);
        if (done <= 0) png_error(png, "write failed");
        data += done;
        length -= static_cast<png_size_t>(done);
    }
}

void flushNothing(png_structp) {}
// An error handler must not return to libpng, so this one jumps out, dropping the message that the
// default handler would print.
void quiet(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quietWarning(png_structp, png_const_charp) {}

class PngSink final : public StillSink {
public:
    PngSink(int fd, const StillLayout& layout) : fd_(fd), layout_(layout), row_(std::size_t(layout.width) * 3) {}
    // Also right after a begin that stopped halfway, since libpng skips a pointer that is still
    // null.
    ~PngSink() override { png_destroy_write_struct(&png_, &info_); }

    bool begin() {
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet, quietWarning);
        if (!png_) return false;
        info_ = png_create_info_struct(png_);
        if (!info_) return false;
        if (setjmp(png_jmpbuf(png_))) return false;
        // libpng keeps the address of fd_, not its value, so the sink has to stay where it was
        // built for as long as png_ lives.
        png_set_write_fn(png_, &fd_, writeBytes, flushNothing);
        png_set_IHDR(png_, info_, layout_.width, layout_.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png_, info_);
        return true;
    }

    bool write(const void* pixels, std::ptrdiff_t rowBytes, int rows) override {
        if (failed_) return false;
        // Each method sets its own jump target, because one set in a method that has returned is
        // no longer valid. The assignment marks the sink as failed and its negation returns false,
        // so later calls stop at the check above. The row buffer is a member so that a jump passes
        // over no local that needs destroying.
        if (setjmp(png_jmpbuf(png_))) return !(failed_ = true);
        for (int r = 0; r < rows; ++r) {
            const auto* in = static_cast<const std::uint8_t*>(pixels) + r * rowBytes;
            // Pixel 2, for example, is read from in[8] to in[10] and lands in row_[6] to row_[8];
            // in[11], its alpha, is passed over.
            for (int x = 0; x < layout_.width; ++x)
                for (int c = 0; c < 3; ++c) row_[std::size_t(x) * 3 + c] = in[x * 4 + c];
            png_write_row(png_, row_.data());
        }
        return true;
    }

    bool finish() override {
        if (failed_) return false;
        if (setjmp(png_jmpbuf(png_))) return !(failed_ = true);
        png_write_end(png_, info_);
        return true;
    }

private:
    int fd_;
    StillLayout layout_;
    std::vector<png_byte> row_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    bool failed_ = false;
};

class PngEncoder final : public StillEncoder {
public:
    bool accepts(pixel::PixelFormat format) const override { return format == pixel::PixelFormat::RGBA8; }
    std::unique_ptr<StillSink> start(int fd, const StillLayout& layout, const StillEncoding&) const override {
        if (layout.width <= 0 || layout.height <= 0 || !accepts(layout.format)) return nullptr;
        auto sink = std::make_unique<PngSink>(fd, layout);
        if (!sink->begin()) return nullptr;
        return sink;
    }
};

}  // namespace

std::unique_ptr<StillEncoder> makePngEncoder() { return std::make_unique<PngEncoder>(); }

}  // namespace kelmo
