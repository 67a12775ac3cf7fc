// WebP through libwebp (still pictures; an animation is refused). The profile and
// EXIF chunks of an extended file are found by walking the RIFF chunks ourselves.
#include "platform/stills/ExifBlock.h"
#include "platform/stills/StillDecoder.h"

#include <webp/decode.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace kelmo {

namespace {

constexpr std::size_t kHeaderRead = 64 * 1024;
constexpr std::uint64_t kMaxFile = 256ull * 1024 * 1024;
// A larger profile or EXIF chunk is passed over without an error, and the picture still opens.
constexpr std::uint32_t kMaxChunkKept = 4 * 1024 * 1024;

// Builds the value from single bytes, so the machine's byte order does not matter: 10 01 00 00 in
// hex gives 272. Each byte is widened before its shift, which keeps the top one out of a signed
// int.
std::uint32_t littleEndian32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) |
           (std::uint32_t{bytes[3]} << 24);
}

// readInfo checks the file and keeps its facts in header_; decode relies on them and runs readInfo
// itself if nobody has.
class WebpDecoder final : public StillDecoder {
public:
    explicit WebpDecoder(const StillInput& input) : input_(input) {}

    StillInfo readInfo() override {
        const std::uint64_t size = input_.size();
        if (size > kMaxFile) throw StillError("WebP too large");
        std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(size, kHeaderRead)));
        // Shrinks the buffer to what was really read, so the parser does not see unfilled bytes.
        head.resize(input_.readAt(0, head.data(), head.size()));
        WebPBitstreamFeatures features{};
        VP8StatusCode status = WebPGetFeatures(head.data(), head.size(), &features);
        // The header can lie beyond the first read, for example behind a large profile chunk; only
        // then is the whole file read.
        if (status == VP8_STATUS_NOT_ENOUGH_DATA) {
            const auto whole = input_.readRange(0, static_cast<std::size_t>(size));
            if (!whole) throw StillError("unreadable WebP");
            status = WebPGetFeatures(whole->data(), whole->size(), &features);
        }
        if (status != VP8_STATUS_OK) throw StillError("unreadable WebP header");
        if (features.has_animation) throw StillError("animated WebP");
        // Checked here so that decode does not allocate for a size over the limits.
        requireStillLimits(features.width, features.height);

        StillInfo info;
        info.format = StillFileType::webp;
        info.width = features.width;
        info.height = features.height;
        info.bitsPerSample = 8;
        info.hasAlpha = features.has_alpha != 0;
        readChunks(info);
        header_ = info;
        // Set last, so a readInfo that threw is run again by decode.
        haveHeader_ = true;
        return info;
    }

    // The argument is ignored: the picture is decoded at full size.
    StillPixels decode(int) override {
        if (!haveHeader_) readInfo();
        const auto bytes = input_.readRange(0, static_cast<std::size_t>(input_.size()));
        if (!bytes) throw StillError("unreadable WebP");
        StillPixels pixels = StillPixels::allocate(header_.width, header_.height, PixelLayout::rgba8);
        auto& samples = pixels.as<std::uint8_t>();
        // libwebp gets the buffer's size and stride and fails if the picture does not fit.
        if (!WebPDecodeRGBAInto(bytes->data(), bytes->size(), samples.data(), samples.size(),
                                static_cast<int>(pixels.rowBytes())))
            throw StillError("broken WebP data");
        pixels.icc = header_.icc;
        return pixels;
    }

private:
    // The chunks after "RIFF" size "WEBP": four-character name, little-endian size,
    // data padded to an even length.
    void readChunks(StillInfo& info) const {
        // Skips the 12 bytes of the RIFF header. The walk is bounded by the real file size, not
        // the size written in that header.
        std::uint64_t offset = 12;
        const std::uint64_t end = input_.size();
        while (offset + 8 <= end) {
            std::uint8_t header[8];
            // A short read ends the walk quietly; what was found so far is kept.
            if (input_.readAt(offset, header, 8) != 8) return;
            const std::uint32_t length = littleEndian32(header + 4);
            const std::uint64_t data = offset + 8;
            if (length <= kMaxChunkKept) {
                if (std::memcmp(header, "ICCP", 4) == 0) {
                    // A profile that cannot be read leaves info.icc as it was. If a chunk occurs
                    // twice, the later readable one wins.
                    if (auto bytes = input_.readRange(data, length)) info.icc = std::move(*bytes);
                } else if (std::memcmp(header, "EXIF", 4) == 0) {
                    if (auto bytes = input_.readRange(data, length)) {
                        const ExifFacts facts = readExifFacts(*bytes);
                        info.orientation = facts.orientation;
                        info.dates = facts.dates;
                    }
                }
            }
            // The pad byte is not part of the length: data at 20 with length 5 puts the next chunk
            // at 26. The sum is 64-bit, so a huge length ends the loop instead of wrapping back.
            offset = data + length + (length & 1u);
        }
    }

    StillInput input_;
    bool haveHeader_ = false;
    StillInfo header_;
};

}  // namespace

std::unique_ptr<StillDecoder> makeWebpDecoder(const StillInput& input) {
    return std::make_unique<WebpDecoder>(input);
}

}  // namespace kelmo
