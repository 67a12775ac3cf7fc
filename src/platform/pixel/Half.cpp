#include "platform/pixel/Half.h"

namespace kelmo::pixel {

void floatsToHalves(const float* __restrict in, std::uint16_t* __restrict out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out[i] = floatToHalf(in[i]);
}

void halvesToFloats(const std::uint16_t* __restrict in, float* __restrict out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out[i] = halfToFloat(in[i]);
}

}  // namespace kelmo::pixel
