#pragma once
// ICC profiles of the common RGB spaces, made with lcms2, for pictures that describe
// their colour by numbers (a HEIF colour box) rather than by an embedded profile,
// and for writers that embed a profile.
#include "platform/pixel/Chromaticity.h"

#include <cstdint>
#include <vector>

namespace kelmo {

enum class TransferCurve { sRGB, rec709, linear, gamma22, adobe /* 563/256 */, gamma28 };

// A matrix-and-curves RGB profile; empty when lcms2 cannot build it (a degenerate
// set of primaries, say).
std::vector<std::uint8_t> makeRgbProfile(const pixel::Chromaticities& primaries, TransferCurve curve);

enum class StandardProfile { sRGB, linearSRGB, displayP3, adobeRGB, rec2020 };
// The profile of a standard space; sRGB is described "sRGB IEC61966-2.1".
std::vector<std::uint8_t> standardProfile(StandardProfile profile);

}  // namespace kelmo
