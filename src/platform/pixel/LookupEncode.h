#pragma once
// Transfer encodings for the input of a lattice lookup. A lookup clamps each channel
// to its domain 0..1 before it reads the lattice, so only the encoding of linear
// values in 0..1 reaches it: these loops evaluate the curve there alone, from a few
// coefficients held in registers, and send everything outside to the matching side
// (below 0 and not-a-number to 0, above 1 to 1). Inside 0..1 they stay within 2·10^-7
// of the double-precision curve, closer than the general float encoding (a lattice
// cell is 1/128 wide), at a quarter of its cost.
//
// sRGB and Rec.709 run this way where the processor has AVX2 (x86-64-v3 and up); other
// curves and processors use the general float encoding (within 10^-6), clamped the
// same way.
#include <cstddef>

#include "platform/pixel/ColorSpace.h"
#include "platform/pixel/Kernels.h"

namespace kelmo::pixel::kernels {

// `in` (n linear values) as codes of `curve` for a lookup, written to `out`: a plane
// of its own, or `in` itself.
void encodeForLookup(const TransferCurve& curve, const float* in, float* out, std::size_t n);

namespace at {
// The same at a given level, which the processor must run.
void encodeForLookup(Level level, const TransferCurve& curve, const float* in, float* out, std::size_t n);
}  // namespace at

}  // namespace kelmo::pixel::kernels
