#pragma once
// The picture a pin keeps: the snapshot's source developed with the snapshot's grade,
// look library, neighbour frames and time, rendered whole as 8-bit RGBA in sRGB.
// Runs on any thread; none when the picture has no finite area, the render fails or
// `cancel` stops it (between the render's strips or tiles).
#include <optional>

#include "platform/dispatch/Cancellation.h"
#include "platform/pixel/Bitmap.h"
#include "projects/GradeSnapshot.h"

namespace kelmo {

std::optional<pixel::Bitmap> renderPinnedStill(const GradeSnapshot& snapshot,
                                               const CancellationToken& cancel = CancellationToken::none());

}  // namespace kelmo
