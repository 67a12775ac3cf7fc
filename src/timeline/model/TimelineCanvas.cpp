/*
 * Checks a canvas against the project's items and gives canvases and layers their hash and JSON
 * forms. Validation goes from range tests on the canvas itself to a walk over its layers, and
 * stops at the first failure. Hashing, writing and reading share two field tables. Since reading
 * tests no ranges, a decoded canvas still has to go through isValid.
 */
#include "timeline/model/TimelineCanvas.h"

#include <unordered_set>

#include "records/FileKinds.h"
#include "records/Frame.h"
#include "records/JsonFields.h"

namespace kelmo {

namespace {
constexpr double kMaximumSeconds = 31'536'000;

// Accepts 0 × 0 besides the explicit sizes; a single zero side, such as 0 × 1080, is refused.
bool validSize(std::int64_t width, std::int64_t height) {
    if (width == 0) return height == 0;
    return TimelineCanvas::isValidSize(width, height);
}
}  // namespace

bool TimelineCanvas::isValidSize(std::int64_t width, std::int64_t height) {
    auto inRange = [](std::int64_t side) { return side >= 128 && side <= 8192 && side % 2 == 0; };
    // The sides are in range before they are multiplied, so the area cannot overflow.
    return inRange(width) && inRange(height) && width * height <= kMaximumArea;
}

bool TimelineCanvas::isValid(const PersistentVector<Frame>& items) const {
    if (!validSize(width, height)) return false;
    if (background < 0 || background > 0xFFFFFF) return false;
    // Written as a negated range so that NaN, which fails both comparisons, is refused too; the
    // layer times below use the same form.
    if (!(bars >= 0 && bars <= 0.45)) return false;
    if (layers.size() > kMaximumLayers) return false;

    std::unordered_set<Url> clips;
    for (const auto& item : items)
        if (isClipFile(item.url.path())) clips.insert(item.url);

    std::unordered_set<Uuid> seen;
    for (const auto& layer : layers) {
        // insert reports false for an id already in the set, so two layers sharing an id fail
        // here.
        if (!seen.insert(layer.id).second) return false;
        if (!clips.contains(layer.source)) return false;
        if (!(layer.offset >= 0 && layer.offset <= kMaximumSeconds)) return false;
        if (!(layer.start >= 0)) return false;
        if (!(layer.start < layer.end && layer.end <= kMaximumSeconds)) return false;
        if (!layer.motion.isValid()) return false;
    }
    return true;
}

namespace {
// A member missing from these tables would still count in the defaulted ==, but would be neither
// hashed nor saved.
constexpr auto kLayerFields = std::make_tuple(
    field("id", &VideoLayer::id), field("source", &VideoLayer::source), field("offset", &VideoLayer::offset),
    field("start", &VideoLayer::start), field("end", &VideoLayer::end), field("motion", &VideoLayer::motion),
    field("hidden", &VideoLayer::hidden));
constexpr auto kCanvasFields = std::make_tuple(
    field("width", &TimelineCanvas::width), field("height", &TimelineCanvas::height),
    field("background", &TimelineCanvas::background), field("bars", &TimelineCanvas::bars),
    field("layers", &TimelineCanvas::layers));
}  // namespace

std::size_t hashValue(const VideoLayer& l) { return hashFields(l, kLayerFields); }
std::size_t hashValue(const TimelineCanvas& c) { return hashFields(c, kCanvasFields); }

void writeJson(JsonWriter& out, const VideoLayer& l) { writeFields(out, l, kLayerFields); }
void readJson(JsonValue in, VideoLayer& l) { readFields(in, l, kLayerFields); }
void writeJson(JsonWriter& out, const TimelineCanvas& c) { writeFields(out, c, kCanvasFields); }
void readJson(JsonValue in, TimelineCanvas& c) { readFields(in, c, kCanvasFields); }

}  // namespace kelmo
