/*
 * Checks picture sizes against the limits and picks a decoder by a file's leading bytes, reporting
 * either failure as a StillError.
 */
#include "platform/stills/StillDecoder.h"

#include <array>

namespace kelmo {

void requireStillLimits(std::int64_t width, std::int64_t height) {
    if (!withinStillLimits(width, height)) throw StillError("picture size out of bounds");
}

std::unique_ptr<StillDecoder> makeStillDecoder(const StillInput& input) {
    std::array<std::uint8_t, kStillSignatureBytes> head{};
    const std::size_t got = input.readAt(0, head.data(), head.size());
    // A short file may fill only part of head, so detection is given just the bytes read, not the
    // zeros after them.
    switch (detectStillFileType(std::span<const std::uint8_t>(head.data(), got))) {
        case StillFileType::jpeg: return makeJpegDecoder(input);
        case StillFileType::png: return makePngDecoder(input);
        case StillFileType::tiff: return makeTiffDecoder(input);
        case StillFileType::heif: return makeHeifDecoder(input);
        case StillFileType::webp: return makeWebpDecoder(input);
        case StillFileType::unknown: break;
    }
    throw StillError("unknown picture format");
}

}  // namespace kelmo
