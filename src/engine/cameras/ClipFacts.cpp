/*
 * Maps two transfer characteristics codes to the texts that format descriptions carry, and other
 * codes to none.
 */
#include "engine/cameras/ClipFacts.h"

namespace kelmo {

std::optional<std::string> transferFunctionForCode(int code) {
    switch (code) {
        case 16: return std::string(kTransferFunctionPQ);
        case 18: return std::string(kTransferFunctionHLG);
        default: return std::nullopt;
    }
}

}  // namespace kelmo
