#pragma once
// Shrinking an 8-bit RGBA bitmap by area averaging, on its stored bytes: each output
// pixel is the mean of the source pixels its footprint covers (partly covered ones
// by their share). Premultiplied bytes average correctly as they are. A fast path
// for measuring pictures that are already rendered for display; it does not
// linearise, so it is not the display resampling of the pixel engine.
#include "platform/pixel/Bitmap.h"

namespace kelmo::pixel {

// `bitmap` (RGBA8) at width × height, each clamped to 1 … the source's side. A bitmap
// of another format, or an empty one, comes back empty.
Bitmap areaShrunk(const Bitmap& bitmap, int width, int height);

}  // namespace kelmo::pixel
