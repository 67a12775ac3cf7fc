#pragma once
// Shrinking a decoded picture to an exact size, and the size a long-edge request asks for.
#include "platform/stills/StillPixels.h"

namespace kelmo {

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// The size of a width x height picture fitted to a long edge: scaled by
// min(longEdge / longer side, 1), each side rounded down to whole pixels and kept at
// least 1. A long edge of 0 or less asks for the full size. Never enlarges.
PixelSize fitLongEdge(int width, int height, double longEdge);

// An area-averaged copy of `pixels` at width x height (each at most the source's
// side; a larger request is treated as the source's side). Keeps the layout, the
// profile and the colour.
StillPixels shrinkTo(const StillPixels& pixels, int width, int height);

}  // namespace kelmo
