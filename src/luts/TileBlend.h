#pragma once
// A look tile at a strength: the full-strength tile faded over the shot without its
// look, mixed in linear light as the develop chain mixes a look's strength, so a
// tile at 60 % looks like the large preview at 60 %. Painter opacity would mix the
// sRGB code values and darken the mid-tones of the mix.
#include "platform/pixel/Bitmap.h"

namespace kelmo {

// `neutral` and `tile` are 8-bit RGBA sRGB of one size; the result is too. A strength
// of 1 or more gives the tile's pixels, 0 or less the neutral's. Pictures of
// different sizes or formats give the tile unchanged.
pixel::Bitmap blendTileOverNeutral(const pixel::Bitmap& neutral, const pixel::Bitmap& tile, double strength);

// The same mix into `out` (same size as the inputs), which may be reused across calls.
void blendTileOverNeutral(const pixel::Bitmap& neutral, const pixel::Bitmap& tile, double strength, pixel::Bitmap& out);

}  // namespace kelmo
