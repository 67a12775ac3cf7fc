/*
 * Finds a still's format and stored size without decoding pixels. JPEGs go to a header reader of
 * their own, other formats through a decoder whose exceptions become an empty result.
 */
#include "platform/stills/StillSize.h"

#include "platform/stills/JpegHeader.h"
#include "platform/stills/StillDecoder.h"

#include <array>
#include <exception>

namespace kelmo {

std::optional<StillSize> readStillSize(const Url& url) {
    std::optional<StillInput> input = StillInput::openFile(url);
    if (!input) return std::nullopt;
    return readStillSize(*input);
}

std::optional<StillSize> readStillSize(const StillInput& input) {
    // A JPEG's size needs no decoder (and none of libjpeg's setting up).
    std::array<std::uint8_t, kStillSignatureBytes> head{};
    // Only the bytes really read are passed on, so the zero padding of a short file is not judged.
    const std::size_t got = input.readAt(0, head.data(), head.size());
    if (detectStillFileType(std::span<const std::uint8_t>(head.data(), got)) == StillFileType::jpeg)
        return readJpegHeaderSize(input);
    try {
        return makeStillDecoder(input)->readSize();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace kelmo
