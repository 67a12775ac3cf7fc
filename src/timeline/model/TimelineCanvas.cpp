#include "timeline/model/TimelineCanvas.h"

#include <nlohmann/json.hpp>
#include <unordered_set>

#include "records/FileKinds.h"
#include "records/Frame.h"
#include "records/JsonCoding.h"
#include "records/ValueHash.h"

namespace kelmo {

namespace {
constexpr double kMaximumSeconds = 31'536'000;

bool validSize(std::int64_t width, std::int64_t height) {
    if (width == 0) return height == 0;
    auto inRange = [](std::int64_t side) { return side >= 128 && side <= 8192 && side % 2 == 0; };
    return inRange(width) && inRange(height) && width * height <= TimelineCanvas::kMaximumArea;
}
}  // namespace

bool TimelineCanvas::isValid(const std::vector<Frame>& items) const {
    if (!validSize(width, height)) return false;
    if (background < 0 || background > 0xFFFFFF) return false;
    if (!(bars >= 0 && bars <= 0.45)) return false;
    if (layers.size() > kMaximumLayers) return false;

    std::unordered_set<Url> clips;
    for (const auto& item : items)
        if (isClipFile(item.url.path())) clips.insert(item.url);

    std::unordered_set<Uuid> seen;
    for (const auto& layer : layers) {
        if (!seen.insert(layer.id).second) return false;
        if (!clips.contains(layer.source)) return false;
        if (!(layer.offset >= 0 && layer.offset <= kMaximumSeconds)) return false;
        if (!(layer.start >= 0)) return false;
        if (!(layer.start < layer.end && layer.end <= kMaximumSeconds)) return false;
        if (!layer.motion.isValid()) return false;
    }
    return true;
}

std::size_t hashValue(const VideoLayer& l) {
    return ValueHasher()
        .addValue(l.id)
        .add(static_cast<std::size_t>(std::hash<std::string>{}(l.source.string())))
        .add(l.offset)
        .add(l.start)
        .add(l.end)
        .addValue(l.motion)
        .add(l.hidden)
        .value();
}

std::size_t hashValue(const TimelineCanvas& c) {
    return ValueHasher()
        .add(static_cast<std::size_t>(c.width))
        .add(static_cast<std::size_t>(c.height))
        .add(static_cast<std::size_t>(c.background))
        .add(c.bars)
        .addList(c.layers)
        .value();
}

void to_json(nlohmann::json& out, const VideoLayer& l) {
    out = nlohmann::json::object();
    coding::put(out, "id", l.id);
    coding::put(out, "source", l.source);
    coding::put(out, "offset", l.offset);
    coding::put(out, "start", l.start);
    coding::put(out, "end", l.end);
    coding::put(out, "motion", l.motion);
    coding::put(out, "hidden", l.hidden);
}

void from_json(const nlohmann::json& in, VideoLayer& l) {
    const auto& object = coding::expectObject(in);
    l.id = coding::required<Uuid>(object, "id");
    l.source = coding::required<Url>(object, "source");
    l.offset = coding::required<double>(object, "offset");
    l.start = coding::required<double>(object, "start");
    l.end = coding::required<double>(object, "end");
    l.motion = coding::required<ClipMotion>(object, "motion");
    l.hidden = coding::required<bool>(object, "hidden");
}

void to_json(nlohmann::json& out, const TimelineCanvas& c) {
    out = nlohmann::json::object();
    coding::put(out, "width", c.width);
    coding::put(out, "height", c.height);
    coding::put(out, "background", c.background);
    coding::put(out, "bars", c.bars);
    coding::put(out, "layers", c.layers);
}

void from_json(const nlohmann::json& in, TimelineCanvas& c) {
    const auto& object = coding::expectObject(in);
    c.width = coding::required<std::int64_t>(object, "width");
    c.height = coding::required<std::int64_t>(object, "height");
    c.background = coding::required<std::int64_t>(object, "background");
    c.bars = coding::required<double>(object, "bars");
    c.layers = coding::required<std::vector<VideoLayer>>(object, "layers");
}

}  // namespace kelmo
