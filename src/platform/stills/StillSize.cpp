#include "platform/stills/StillSize.h"

#include "platform/stills/StillDecoder.h"

#include <exception>

namespace kelmo {

std::optional<StillSize> readStillSize(const Url& url) {
    std::optional<StillInput> input = StillInput::openFile(url);
    if (!input) return std::nullopt;
    return readStillSize(*input);
}

std::optional<StillSize> readStillSize(const StillInput& input) {
    try {
        return makeStillDecoder(input)->readSize();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace kelmo
