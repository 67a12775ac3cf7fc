#pragma once
// Per-pixel steps over several pictures at once, for Image::combining.
#include "platform/pixel/PixelOp.h"

namespace kelmo::pixel::combiners {

// The temporal mix of a frame with the frames around it. Inputs: the frame, the first
// neighbour, the second. On premultiplied colour (a transparent pixel weighs nothing
// in the colour either), each neighbour gets the weight amount × a ramp of its
// largest colour difference from the frame at that pixel: 1 up to half of
// `threshold`, 0 from `threshold` on, linear between; the second neighbour only when
// `useSecond`. The frame counts once, and the weights are divided by their sum, so
// opaque frames give an opaque result.
PixelCombinerPtr temporalMix(float amount, float threshold, bool useSecond);

}  // namespace kelmo::pixel::combiners
