#pragma once
// The one composition of the timeline canvas that the live compositor and the still
// reader share: the background colour, the V1 picture with its cut's motion, the
// visible layers in their order, the black bars; and the render of a picture to the
// 8-bit sRGB bitmap the player shows.
#include "platform/pixel/Bitmap.h"
#include "platform/pixel/Image.h"
#include "records/Uuid.h"
#include "timeline/model/TimelineDraft.h"

#include <cstddef>
#include <optional>
#include <unordered_map>

namespace kelmo {

// The canvas of `size` (W × H) at timeline second `time`: the background, `v1` posed
// with the motion of cut `cutIndex` at `v1Time` (source seconds), each layer of the
// plan that is active at `time` and has a picture in `layers`, posed at its source
// time, then bars of round(H × bars) pixels at top and bottom; cropped to W × H.
pixel::Image composeCanvas(const TimelinePlan& plan, std::size_t cutIndex, const pixel::Image& v1, double v1Time,
                           const std::unordered_map<Uuid, pixel::Image>& layers, double time, MediaSize size);

// The canvas background 0xRRGGBB (sRGB) as an opaque working-space colour.
pixel::Image canvasBackground(std::int64_t rgb);

// 8-bit RGBA in sRGB over the picture's whole extent; none when it has no finite
// extent or the render fails.
std::optional<pixel::Bitmap> renderDisplay(const pixel::Image& image);

}  // namespace kelmo
