#pragma once
// What both layer compositors of the timeline player share: which video layers are
// visible at a timeline time and which source second they show, one LayerSample per
// distinct layer frame with the long edge it is decoded at (bucketed, so layers share
// decodes and streams), the size of the composed picture for a long edge, and the
// plain shrink of a picture to a long edge. Pure; safe on any thread.
#include "platform/core/Url.h"
#include "platform/media/TrackTransform.h"
#include "platform/pixel/Image.h"
#include "records/ClipRange.h"
#include "records/Frame.h"
#include "timeline/model/TimelineCanvas.h"
#include "timeline/model/TimelineDraft.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

namespace kelmo {

// One distinct layer frame.
struct LayerSample {
    Url file;                       // the layer record's clip
    std::int64_t time = 0;          // its source time in ticks of 600,000 (0 when it does not fit)
    std::optional<ClipRange> range;  // the layer's source range, only under a temporal grade
    friend bool operator==(const LayerSample&, const LayerSample&) = default;
};
std::size_t hashValue(const LayerSample& sample);

}  // namespace kelmo

template <>
struct std::hash<kelmo::LayerSample> {
    std::size_t operator()(const kelmo::LayerSample& s) const { return kelmo::hashValue(s); }
};

namespace kelmo {

// The long edges layers decode at: the smallest that covers the layer.
inline constexpr int kLayerEdgeBuckets[] = {448, 640, 960, 1280};
// Long edges of the player's pictures.
inline constexpr int kSingleEdge = 1600;   // one picture while playing
inline constexpr int kLayeredEdge = 1280;  // a composed canvas while playing
inline constexpr int kStillEdge = 1600;    // a paused still
inline constexpr int kScrubEdge = 960;     // a still while scrubbing

// Visible at timeline second `time`: not hidden, and offset ≤ time < offset + length,
// compared in ticks (closed at the start, open at the end).
bool isLayerActive(const VideoLayer& layer, double time);
// The source second the layer shows at timeline second `time`, within its range.
double layerSourceTime(const VideoLayer& layer, double time);
// The plan's record of the layer's clip with `trim` set to the layer's own range;
// none when the plan has no record of the clip.
std::optional<Frame> layerRecord(const TimelinePlan& plan, const VideoLayer& layer);
// A grade that asks for temporal noise reduction.
bool isTemporal(const Grade& grade);
// The sample of an active layer at timeline second `time`.
LayerSample layerSample(const Frame& record, const VideoLayer& layer, double time);

// Every distinct layer frame needed at timeline second `time`, with the long edge it
// decodes at (never above `edge`).
std::unordered_map<LayerSample, int> planLayerSamples(const TimelinePlan& plan, int edge, double time);

// The size of the composed picture at long edge `edge`: the canvas size, else the
// plan's picture size, else `fallback`; never enlarged, both sides even and at least
// 2; 0 × 0 when there is nothing finite to size by.
MediaSize canvasSize(const TimelinePlan& plan, int edge, MediaSize fallback);
// Steps 3 and 4 of canvasSize alone: `size` brought to long edge `edge`, even sides.
MediaSize evenSizeWithin(MediaSize size, int edge);

// The picture reduced to long edge `edge` by a plain scale (no resampling filter),
// cropped to whole pixels from the origin; unchanged when it already fits.
pixel::Image shrinkToEdge(const pixel::Image& image, double edge);

// A picture as the track asks it to be shown: the preferred transform applied in the
// pixel engine's y-up space as (a, −b, −c, d), moved back to the origin.
pixel::Image orientPictureImage(const pixel::Image& image, const TrackTransform& transform);

}  // namespace kelmo
