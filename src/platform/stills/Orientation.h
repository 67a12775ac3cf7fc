#pragma once
// Turning and mirroring a stored picture upright by its EXIF orientation.
#include "platform/stills/StillPixels.h"

namespace kelmo {

// The upright picture for a stored one with EXIF orientation 1...8 (anything else
// counts as 1 and returns the input unchanged). Orientations 5 to 8 swap width and
// height.
StillPixels applyOrientation(StillPixels stored, int orientation);

}  // namespace kelmo
