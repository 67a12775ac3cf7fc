#pragma once
// Rendering radial local masks onto a picture: each mask's exposure, warmth and
// saturation change is blended in through a feathered circle. Masks live in the
// coordinates of the uncropped, unstraightened picture, so the develop chain runs
// them before the crop. Builds a lazy recipe; nothing fails.
#include "records/LocalMask.h"
#include "platform/pixel/Image.h"

#include <vector>

namespace kelmo {

// Where one mask's circle lies on a picture of extent `extent` (picture space, y up).
struct MaskCircle {
    pixel::Point center;
    double innerRadius = 0;  // full effect inside
    double outerRadius = 0;  // no effect outside; linear between the two
};
// The mask's clamped centre, radius and feather on that extent. The outer radius is
// at least half a pixel.
MaskCircle maskCircle(const LocalMask& mask, const pixel::Rect& extent);

// The picture with this one mask rendered (its track is not consulted). A mask that
// changes nothing, or a picture with an empty or infinite extent, returns the
// picture itself.
pixel::Image applyMask(const pixel::Image& image, const LocalMask& mask);

// Every mask in list order at clip time `time`: a tracked mask is first moved to its
// track's pose and its three changes weighted by the track's effect weight there, so
// it fades out where the track does not reach.
pixel::Image applyMasks(const pixel::Image& image, const std::vector<LocalMask>& masks, double time);

}  // namespace kelmo
