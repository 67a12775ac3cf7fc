#pragma once
// Straightening and cropping a picture as a framing says: the develop chain's step
// after the local masks. Builds a lazy recipe (one transform and one crop); nothing
// is rendered here and nothing fails.
#include "records/Framing.h"
#include "platform/pixel/Image.h"

namespace kelmo {

// The picture turned about the crop centre by the framing's angle (a positive angle
// turns it clockwise as displayed) and cut to the crop size; the result's extent is
// (0, 0, crop width, crop height). The edge pixels extend outwards where the turned
// crop reaches past them. A picture with an empty or infinite extent, or one that
// already is its own crop, comes back as it is.
pixel::Image applyFraming(const pixel::Image& image, const Framing& framing);

}  // namespace kelmo
