/*
 * Turns the bytes of a JPEG preview into an upright bitmap no larger than asked. The size wanted
 * is worked out from the header alone, so the decoder can shrink coarsely while decoding; the
 * result is then turned upright, reduced to bytes and brought to its final size by fittedWithin.
 * Unusable input and exceptions from the decoder both end as an empty result. The Exif orientation
 * parser stands apart from that path and checks each offset against the segment's length before
 * reading there.
 */
#include "platform/raw/PreviewJpeg.h"

#include "platform/stills/Orientation.h"
#include "platform/stills/StillDecoder.h"
#include "platform/stills/StillInput.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <span>

namespace kelmo {

namespace {

unsigned read16(const std::uint8_t* p, bool little) {
    return little ? (p[0] | p[1] << 8) : (p[0] << 8 | p[1]);
}

std::uint32_t read32(const std::uint8_t* p, bool little) {
    // Each byte is widened before its shift, since a byte of 128 or more moved up 24 places would
    // not fit a signed int.
    return little ? (std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                     std::uint32_t(p[3]) << 24)
                  : (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
                     std::uint32_t(p[3]));
}

// The size a picture is shrunk to (see fittedWithin): the longer side becomes
// maxPixelSize, the other rounded, each at least 1.
void fittedSize(int width, int height, int maxPixelSize, int& outWidth, int& outHeight) {
    // Rounds as fittedWithin does, so the decode is chosen to cover the size that step will
    // produce. For 6000 x 4000 and a limit of 512 this gives 512 x 341.
    const int longSide = std::max(width, height);
    if (longSide <= maxPixelSize) {
        outWidth = width;
        outHeight = height;
        return;
    }
    const double ratio = static_cast<double>(maxPixelSize) / longSide;
    // The floor of 1 matters for thin strips: 10000 x 3 within 256 would otherwise round to a
    // height of 0.
    outWidth = std::max(1, static_cast<int>(std::lround(width * ratio)));
    outHeight = std::max(1, static_cast<int>(std::lround(height * ratio)));
}

// The largest scaled-DCT reduction whose picture still covers width x height.
int reductionFor(int storedWidth, int storedHeight, int width, int height) {
    // Tried from the strongest down, with partial pixels rounded up. For 6000 x 4000 shrunk to 512
    // x 341, 8 leaves 750 x 500 and is taken; for 1024 x 683 it is too small, and 4, leaving 1500
    // x 1000, is taken.
    for (int reduction : {8, 4, 2}) {
        const int w = (storedWidth + reduction - 1) / reduction;
        const int h = (storedHeight + reduction - 1) / reduction;
        if (w >= width && h >= height) return reduction;
    }
    return 1;
}

// Eight bits a sample, opaque: previews carry no transparency.
RawBitmap8 toBitmap8(const StillPixels& pixels) {
    RawBitmap8 out;
    out.width = pixels.width;
    out.height = pixels.height;
    out.samples.resize(out.pixelCount() * 4);
    const std::size_t count = out.samples.size();
    switch (pixels.layout()) {
    case PixelLayout::rgba8: std::memcpy(out.samples.data(), pixels.data(), count); break;
    case PixelLayout::rgba16: {
        const auto& in = pixels.as<std::uint16_t>();
        // Keeps the high byte, so 65535 becomes 255 and 32768 becomes 128.
        for (std::size_t i = 0; i < count; ++i) out.samples[i] = static_cast<std::uint8_t>(in[i] >> 8);
        break;
    }
    case PixelLayout::rgbaFloat: {
        const auto& in = pixels.as<float>();
        for (std::size_t i = 0; i < count; ++i) {
            // NaN and both infinities become 0, so positive infinity turns black, not white; the
            // check also keeps NaN away from lround.
            const float v = std::isfinite(in[i]) ? std::clamp(in[i], 0.0f, 1.0f) : 0.0f;
            out.samples[i] = static_cast<std::uint8_t>(std::lround(v * 255));
        }
        break;
    }
    }
    for (std::size_t i = 3; i < count; i += 4) out.samples[i] = 255;
    return out;
}

}  // namespace

int previewExifOrientation(const std::uint8_t* app1, std::size_t size) {
    // Six bytes of prefix and eight of TIFF header, which makes the fixed reads below stay inside
    // the segment.
    if (size < 6 + 8 || std::memcmp(app1, "Exif\0\0", 6) != 0) return 1;
    const std::uint8_t* tiff = app1 + 6;
    const std::size_t length = size - 6;
    bool little;
    if (tiff[0] == 'I' && tiff[1] == 'I') little = true;
    else if (tiff[0] == 'M' && tiff[1] == 'M') little = false;
    else return 1;
    if (read16(tiff + 2, little) != 42) return 1;
    const std::uint32_t ifd = read32(tiff + 4, little);
    // Offsets count from the TIFF header, not from the segment. Testing ifd > length first keeps
    // the unsigned subtraction from wrapping; two bytes are needed for the entry count.
    if (ifd > length || length - ifd < 2) return 1;
    const unsigned count = read16(tiff + ifd, little);
    for (unsigned i = 0; i < count; ++i) {
        // Summed in 64 bits so a huge offset cannot wrap past the check. With the directory at 8,
        // entry 2 starts at 8 + 2 + 24 = 34. A cut-off directory is still searched as far as its
        // entries are whole.
        const std::uint64_t entry = std::uint64_t(ifd) + 2 + std::uint64_t(i) * 12;
        if (entry + 12 > length) break;
        const std::uint8_t* e = tiff + entry;
        if (read16(e, little) != 0x0112) continue;
        if (read16(e + 2, little) != 3 || read32(e + 4, little) != 1) return 1;  // one SHORT
        // A single SHORT sits in the first two bytes of the value field, in the file's byte order.
        const unsigned value = read16(e + 8, little);
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

std::optional<RawBitmap8> decodePreviewJpeg(const std::uint8_t* data, std::size_t size, int maxPixelSize) {
    if (!data || size == 0 || maxPixelSize <= 0) return std::nullopt;
    const std::span<const std::uint8_t> bytes(data, size);
    if (detectStillFileType(bytes.first(std::min(size, kStillSignatureBytes))) != StillFileType::jpeg) return std::nullopt;
    try {
        // The stills layer's JPEG reader: header and Exif orientation first (a header
        // beyond the pixel limits is refused before anything is allocated), then a
        // scaled-DCT decode just large enough for the requested size.
        const std::unique_ptr<StillDecoder> decoder = makeJpegDecoder(StillInput::borrowing(bytes));
        const StillInfo info = decoder->readInfo();
        if (!withinStillLimits(info.width, info.height)) return std::nullopt;
        int width = 0, height = 0;
        fittedSize(info.width, info.height, maxPixelSize, width, height);
        StillPixels stored = decoder->decode(reductionFor(info.width, info.height, width, height));
        RawBitmap8 upright = toBitmap8(applyOrientation(std::move(stored), info.orientation));
        // The decoder reduces only by 1, 2, 4 or 8, so this covers the rest, such as 750 to 512.
        // Turning the picture first does not change its longer side.
        return fittedWithin(upright, maxPixelSize);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace kelmo
