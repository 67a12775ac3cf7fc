// WebP through libwebp (see StillEncoder.h): lossy, RGB without alpha, at the
// encoding's quality. The coder needs the whole picture, so the rows are gathered
// and coded at finish. The coder runs on one thread with fixed settings, so the same
// pixels always give the same bytes.
#include "platform/files/RegularFile.h"
#include "platform/stills/StillEncoder.h"

#include <unistd.h>
#include <webp/encode.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace kelmo {

namespace {

// libwebp calls this repeatedly with successive pieces of output; custom_ptr must point to the
// vector that gathers them. Returning 1 lets the coding go on.
int collect(const std::uint8_t* data, std::size_t size, const WebPPicture* picture) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(picture->custom_ptr);
    out->insert(out->end(), data, data + size);
    return 1;
}

// Holds the whole picture as packed RGB until finish. The descriptor is borrowed and not closed
// here.
class WebpSink : public StillSink {
public:
    WebpSink(int fd, const StillLayout& layout, int quality)
        : fd_(fd), layout_(layout), quality_(quality), rgb_(std::size_t(layout.width) * layout.height * 3) {}

    bool write(const void* pixels, std::ptrdiff_t rowBytes, int rows) override {
        if (failed_ || rows < 0 || row_ + rows > layout_.height) return fail();
        for (int y = 0; y < rows; ++y) {
            const auto* in = static_cast<const std::uint8_t*>(pixels) + rowBytes * y;
            // Rows continue where the last call ended: with row_ at 10 and width 100, the first
            // new row starts at byte 3000.
            std::uint8_t* out = rgb_.data() + std::size_t(row_ + y) * layout_.width * 3;
            // Takes the first three of each four bytes, dropping alpha.
            for (int x = 0; x < layout_.width; ++x) std::memcpy(out + x * 3, in + x * 4, 3);
        }
        row_ += rows;
        return true;
    }

    bool finish() override {
        if (failed_ || row_ != layout_.height) return fail();
        WebPConfig config;
        // Quality is held to 1 to 100, so 0 becomes 1 and 150 becomes 100.
        if (!WebPConfigPreset(&config, WEBP_PRESET_PICTURE, float(std::clamp(quality_, 1, 100)))) return fail();
        // The slowest of libwebp's methods, 0 to 6, trading time for smaller files.
        config.method = 6;
        config.thread_level = 0;
        WebPPicture picture;
        if (!WebPPictureInit(&picture)) return fail();
        picture.width = layout_.width;
        picture.height = layout_.height;
        std::vector<std::uint8_t> bytes;
        picture.writer = collect;
        picture.custom_ptr = &bytes;
        // The import copies the pixels into the picture's own memory, which has to be freed
        // whether or not coding succeeds; the output in bytes is separate and survives that.
        const bool coded = WebPPictureImportRGB(&picture, rgb_.data(), layout_.width * 3) &&
                           WebPEncode(&config, &picture);
        WebPPictureFree(&picture);
        // Nothing reaches the descriptor before this point, so a coding failure leaves the file
        // untouched.
        if (!coded || !writeFileFully(fd_, bytes.data(), bytes.size())) return fail();
        return true;
    }

private:
    bool fail() {
        failed_ = true;
        return false;
    }

    int fd_;
    StillLayout layout_;
    int quality_;
    std::vector<std::uint8_t> rgb_;
    int row_ = 0;
    bool failed_ = false;
};

class WebpEncoder : public StillEncoder {
public:
    bool accepts(pixel::PixelFormat format) const override { return format == pixel::PixelFormat::RGBA8; }
    std::unique_ptr<StillSink> start(int fd, const StillLayout& layout, const StillEncoding& encoding) const override {
        // WebP cannot hold a side longer than WEBP_MAX_DIMENSION, so such a picture is refused
        // here, before the sink allocates its buffer or any rows are gathered.
        if (layout.width <= 0 || layout.height <= 0 || layout.width > WEBP_MAX_DIMENSION ||
            layout.height > WEBP_MAX_DIMENSION || !accepts(layout.format))
            return nullptr;
        return std::make_unique<WebpSink>(fd, layout, encoding.quality);
    }
};

}  // namespace

std::unique_ptr<StillEncoder> makeWebpEncoder() { return std::make_unique<WebpEncoder>(); }

}  // namespace kelmo
