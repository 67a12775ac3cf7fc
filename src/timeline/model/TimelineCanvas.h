#pragma once
// The timeline's output canvas: its own size and colour, black bars, and up to eight
// video layers drawn above the timeline's own picture, bottom first.
#include "records/JsonFwd.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/PersistentVector.h"
#include "records/Uuid.h"
#include "platform/core/Url.h"
#include "timeline/model/ClipMotion.h"

namespace kelmo {

struct Frame;
namespace pixel {
class Image;
struct Rect;
}  // namespace pixel

struct VideoLayer {
    Uuid id = Uuid::random();
    Url source;          // a clip item of the project
    double offset = 0;   // timeline second at which the layer begins
    double start = 0;    // first source second shown
    double end = 0;      // source second at which the layer ends
    ClipMotion motion;
    bool hidden = false;

    // The timeline seconds the layer covers: offset .. offset + (end - start).
    double timelineEnd() const { return offset + (end - start); }

    friend bool operator==(const VideoLayer&, const VideoLayer&) = default;
};

struct TimelineCanvas {
    static constexpr std::size_t kMaximumLayers = 8;
    static constexpr std::int64_t kMaximumArea = 8192LL * 4320LL;

    std::int64_t width = 0;   // 0 with height 0: follow the timeline's own picture size
    std::int64_t height = 0;
    std::int64_t background = 0;  // 0xRRGGBB
    double bars = 0;              // each bar's height as a fraction of the canvas height
    std::vector<VideoLayer> layers;

    friend bool operator==(const TimelineCanvas&, const TimelineCanvas&) = default;

    // An explicit size: both sides even, 128 … 8,192, the area at most 8,192 × 4,320.
    static bool isValidSize(std::int64_t width, std::int64_t height);

    // Sizes, colour, bars and layers in range, each layer showing one of the clips
    // among `items` with a valid motion and an id of its own.
    bool isValid(const PersistentVector<Frame>& items) const;

    // Places `picture` on `canvas` (read and replaced) under `motion` at `time`
    // (source seconds of the picture's owner): cropped by the motion's crop, fitted
    // or filled to the `width` × `height` canvas, scaled, turned and moved by the
    // pose, its alpha scaled by the pose's opacity, then composited over the canvas
    // ("Normal") or blended with it and cut to `clip`. Only builds the recipe.
    // Nothing to draw (no opacity, an empty picture, a placement wholly outside
    // `clip`) leaves the canvas as it was.
    static void compositeLayer(const pixel::Image& picture, const ClipMotion& motion, pixel::Image& canvas,
                               double time, double width, double height, const pixel::Rect& clip);
};

std::size_t hashValue(const VideoLayer& layer);
std::size_t hashValue(const TimelineCanvas& canvas);

// Every key required; no ranges are checked while decoding.
void writeJson(JsonWriter& out, const VideoLayer& layer);
void readJson(JsonValue in, VideoLayer& layer);
void writeJson(JsonWriter& out, const TimelineCanvas& canvas);
void readJson(JsonValue in, TimelineCanvas& canvas);

}  // namespace kelmo

template <>
struct std::hash<kelmo::VideoLayer> {
    std::size_t operator()(const kelmo::VideoLayer& v) const { return kelmo::hashValue(v); }
};
template <>
struct std::hash<kelmo::TimelineCanvas> {
    std::size_t operator()(const kelmo::TimelineCanvas& v) const { return kelmo::hashValue(v); }
};
