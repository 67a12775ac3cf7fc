#pragma once
// ICC profiles of the common RGB spaces, made with lcms2, for pictures that describe
// their colour by numbers (a HEIF colour box) rather than by an embedded profile,
// and for writers that embed a profile.
#include <cstdint>
#include <vector>

namespace kelmo {

enum class TransferCurve { sRGB, rec709, linear, gamma22, adobe /* 563/256 */, gamma28 };

// Chromaticities (x, y) of the three primaries and the white point.
struct RgbPrimaries {
    double redX, redY, greenX, greenY, blueX, blueY, whiteX, whiteY;

    static RgbPrimaries sRGB() { return {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.3290}; }
    static RgbPrimaries displayP3() { return {0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.3127, 0.3290}; }
    static RgbPrimaries adobeRGB() { return {0.64, 0.33, 0.21, 0.71, 0.15, 0.06, 0.3127, 0.3290}; }
    static RgbPrimaries rec2020() { return {0.708, 0.292, 0.170, 0.797, 0.131, 0.046, 0.3127, 0.3290}; }
};

// A matrix-and-curves RGB profile; empty when lcms2 cannot build it (a degenerate
// set of primaries, say).
std::vector<std::uint8_t> makeRgbProfile(const RgbPrimaries& primaries, TransferCurve curve);

enum class StandardProfile { sRGB, linearSRGB, displayP3, adobeRGB, rec2020 };
std::vector<std::uint8_t> standardProfile(StandardProfile profile);

}  // namespace kelmo
