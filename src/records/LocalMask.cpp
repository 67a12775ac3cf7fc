#include "records/LocalMask.h"

#include "records/JsonCoding.h"
#include "records/ValueHash.h"

namespace kelmo {

std::size_t hashValue(const MaskKeyframe& k) {
    return ValueHasher{}.add(k.seconds).add(k.x).add(k.y).add(k.scale).value();
}

std::size_t hashValue(const MaskTrack& t) {
    return ValueHasher{}
        .addList(t.samples)
        .add(t.start)
        .add(t.end)
        .add(t.lostBefore)
        .add(t.lostAfter)
        .addOptional(t.anchor)
        .value();
}

std::size_t hashValue(const LocalMask& m) {
    return ValueHasher{}
        .add(m.centerX)
        .add(m.centerY)
        .add(m.radius)
        .add(m.feather)
        .add(m.inverted)
        .add(m.exposure)
        .add(m.warmth)
        .add(m.saturation)
        .addOptional(m.track)
        .value();
}

void to_json(nlohmann::json& out, const MaskKeyframe& k) {
    out = nlohmann::json::object();
    coding::put(out, "seconds", k.seconds);
    coding::put(out, "x", k.x);
    coding::put(out, "y", k.y);
    coding::put(out, "scale", k.scale);
}

void from_json(const nlohmann::json& in, MaskKeyframe& k) {
    const auto& object = coding::expectObject(in);
    MaskKeyframe read;
    read.seconds = coding::required<double>(object, "seconds");
    read.x = coding::required<double>(object, "x");
    read.y = coding::required<double>(object, "y");
    read.scale = coding::required<double>(object, "scale");
    k = read;
}

void to_json(nlohmann::json& out, const MaskTrack& t) {
    out = nlohmann::json::object();
    coding::put(out, "samples", t.samples);
    coding::put(out, "start", t.start);
    coding::put(out, "end", t.end);
    coding::put(out, "lostBefore", t.lostBefore);
    coding::put(out, "lostAfter", t.lostAfter);
    coding::putOptional(out, "anchor", t.anchor);
}

void from_json(const nlohmann::json& in, MaskTrack& t) {
    const auto& object = coding::expectObject(in);
    MaskTrack read;
    read.samples = coding::required<std::vector<MaskKeyframe>>(object, "samples");
    read.start = coding::required<double>(object, "start");
    read.end = coding::required<double>(object, "end");
    read.lostBefore = coding::required<bool>(object, "lostBefore");
    read.lostAfter = coding::required<bool>(object, "lostAfter");
    read.anchor = coding::optional<double>(object, "anchor");
    t = std::move(read);
}

void to_json(nlohmann::json& out, const LocalMask& m) {
    out = nlohmann::json::object();
    coding::put(out, "centerX", m.centerX);
    coding::put(out, "centerY", m.centerY);
    coding::put(out, "radius", m.radius);
    coding::put(out, "feather", m.feather);
    coding::put(out, "inverted", m.inverted);
    coding::put(out, "exposure", m.exposure);
    coding::put(out, "warmth", m.warmth);
    coding::put(out, "saturation", m.saturation);
    coding::putOptional(out, "track", m.track);
}

void from_json(const nlohmann::json& in, LocalMask& m) {
    const auto& object = coding::expectObject(in);
    LocalMask read;
    read.centerX = coding::required<double>(object, "centerX");
    read.centerY = coding::required<double>(object, "centerY");
    read.radius = coding::required<double>(object, "radius");
    read.feather = coding::required<double>(object, "feather");
    read.inverted = coding::required<bool>(object, "inverted");
    read.exposure = coding::required<double>(object, "exposure");
    read.warmth = coding::required<double>(object, "warmth");
    read.saturation = coding::required<double>(object, "saturation");
    read.track = coding::optional<MaskTrack>(object, "track");
    m = std::move(read);
}

}  // namespace kelmo
