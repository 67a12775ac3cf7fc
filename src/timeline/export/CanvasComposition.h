#pragma once
// One output frame of a timeline with a canvas: the background colour, the graded V1
// picture placed by its cut's motion, the visible layers over it in list order, and
// the black bars over everything. Every placement goes through
// TimelineCanvas::compositeLayer, the one placement the player uses too.
#include "platform/pixel/Image.h"
#include "records/Uuid.h"
#include "timeline/model/TimelineDraft.h"

#include <map>

namespace kelmo::timeline_export {

// The background 0xRRGGBB (sRGB code values) as a working-space colour.
pixel::Color backgroundColor(std::int64_t rgb);

// `v1` is the graded cut picture at source time `sourceTime` of cut `cutIndex`; `t`
// the output time in seconds; `layers` the graded layer pictures active at `t`, by
// id. The result's extent is exactly (0, 0, width, height).
pixel::Image composeCanvas(const pixel::Image& v1, const TimelinePlan& plan, std::size_t cutIndex, double sourceTime,
                           double t, const std::map<Uuid, pixel::Image>& layers, int width, int height);

}  // namespace kelmo::timeline_export
