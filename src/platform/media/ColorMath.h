#pragma once
// The colour arithmetic of decoded video: transfer curves (code value to linear
// light and back, extended to values outside 0..1 by odd symmetry), the Y′CbCr
// matrix coefficients and the 3×3 matrices from a clip's primaries to the linear
// sRGB primaries of the working space. Whoever re-encodes a working-space picture
// into a clip's own colour space uses these same curves, so code values survive the
// round trip.
#include "platform/media/ColorTags.h"
#include "platform/pixel/Chromaticity.h"

#include <array>
#include <optional>

namespace kelmo {

using ColorMatrix3 = std::array<float, 9>;  // row-major: out_i = Σ m[3i+j]·in_j

namespace ColorMath {

// Linear light from a code value in 0..1 (beyond 0..1 the curve continues by odd
// symmetry, −f(−v) below 0, and smoothly above 1). Linear 1.0 is the transfer's
// reference white; for PQ and HLG that is 203 cd/m² (HLG 0.75), so HDR highlights
// come out above 1. Unspecified and other transfers decode as Rec. 709.
double decode(ColorTransfer transfer, double code);
// The inverse of decode.
double encode(ColorTransfer transfer, double linear);

// Luma coefficients (Kr, Kb) of a Y′CbCr matrix; unspecified counts as BT.709.
struct LumaCoefficients {
    double kr, kb;
};
LumaCoefficients lumaCoefficients(ColorMatrix matrix);

// CIE 1931 xy chromaticities of the primaries and the white; none for XYZ-coded
// pictures. Unspecified primaries are Rec. 709's.
std::optional<pixel::Chromaticities> chromaticities(ColorPrimaries primaries);

// Linear RGB in `primaries` to linear RGB in the sRGB / Rec. 709 primaries (D65),
// with a Bradford adaptation for a white other than D65 (the pixel engine's own
// matrices). Identity for Rec. 709 and unspecified primaries.
ColorMatrix3 toLinearSRGB(ColorPrimaries primaries);
// True when toLinearSRGB is the identity.
bool isSRGBPrimaries(ColorPrimaries primaries);

}  // namespace ColorMath
}  // namespace kelmo
