#pragma once
// Bringing decoded pixels into the working space: linear float RGBA with the sRGB
// primaries and D65 white, values outside 0...1 kept, so a wide-gamut picture
// (Display P3, Adobe RGB) keeps its colours as negative or above-one components.
#include "platform/stills/StillPixels.h"

namespace kelmo {

// Converts through the pixels' ICC profile (sRGB when they have none, or when the
// profile is unusable, or describes something other than RGB or grey values). The
// result is rgbaFloat, colour extendedLinearSRGB, without a profile; alpha is carried
// over as a fraction. Pixels already in the working space come back unchanged.
// Transforms are kept per profile and rows convert in parallel on the shared pool.
StillPixels toWorkingSpace(const StillPixels& pixels);

}  // namespace kelmo
