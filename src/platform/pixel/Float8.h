#pragma once
// Eight floats as one value for the vectorised loops of the pixel engine (one AVX
// register, two SSE registers), loaded and stored at any alignment.
#include <cstring>

namespace kelmo::pixel::kernels {
namespace {

using Float8 = float __attribute__((vector_size(32)));
inline Float8 loadV8(const float* p) {
    Float8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void storeV8(float* p, Float8 v) { std::memcpy(p, &v, sizeof v); }

}  // namespace
}  // namespace kelmo::pixel::kernels
