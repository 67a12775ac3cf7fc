#pragma once
// The picture a pin keeps: the snapshot's source developed with the snapshot's grade,
// look library, neighbour frames and time, rendered whole as 8-bit RGBA in sRGB.
// Runs on any thread; none when the picture has no finite area or the render fails.
#include <optional>

#include "platform/pixel/Bitmap.h"
#include "projects/GradeSnapshot.h"

namespace kelmo {

std::optional<pixel::Bitmap> renderPinnedStill(const GradeSnapshot& snapshot);

}  // namespace kelmo
