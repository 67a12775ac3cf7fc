/*
 * Computes a picture's pose between keyframes, checks poses, keys and crop against their accepted
 * ranges, and turns them into hashes and JSON. One table of names serves the blend list and the
 * conversion in both directions. One field table per struct drives its hash, its writing and its
 * reading, so the three cover the same members. ClipMotion::isValid establishes the strictly
 * increasing key times that the search and the division in poseAt depend on.
 */
#include "timeline/model/ClipMotion.h"

#include <cmath>

#include "records/JsonFields.h"

namespace kelmo {

namespace {
// The latest time a key may have: one year of seconds.
constexpr double kMaximumKeyTime = 31'536'000;

// The order here is the order allLayerBlends returns, and the names are what JSON holds, so
// changing a name makes stored values unreadable. A blend mode without an entry would be written
// as "Normal".
constexpr std::pair<LayerBlend, std::string_view> kBlendNames[] = {
    {LayerBlend::normal, "Normal"},   {LayerBlend::screen, "Screen"}, {LayerBlend::multiply, "Multiply"},
    {LayerBlend::overlay, "Overlay"}, {LayerBlend::lighten, "Lighten"}, {LayerBlend::darken, "Darken"},
    {LayerBlend::add, "Add"},
};

// The crop aspects a cut or layer may use; 0 keeps the picture's own.
bool isOfferedAspect(double aspect) {
    // Compared exactly, so a value must be the same double as one of these: 16.0 / 9.0 passes,
    // 1.7778 does not.
    const double offered[] = {0, 16.0 / 9.0, 9.0 / 16.0, 1, 0.8, 2.39, 1.125, 8.0 / 9.0};
    for (double a : offered)
        if (aspect == a) return true;
    return false;
}

// NaN fails both comparisons, so it is out of every range.
bool within(double value, double low, double high) { return value >= low && value <= high; }
}  // namespace

// The centre may lie up to two canvas sizes beyond either edge, and rotation may reach three full
// turns either way.
bool LayerPose::isValid() const {
    return within(x, -2, 3) && within(y, -2, 3) && within(scale, 0.02, 10) && std::fabs(rotation) <= 1080 &&
           within(opacity, 0, 1);
}

const std::vector<LayerBlend>& allLayerBlends() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<LayerBlend> all = [] {
        std::vector<LayerBlend> out;
        for (auto& [blend, name] : kBlendNames) out.push_back(blend);
        return out;
    }();
    return all;
}

std::string_view rawValue(LayerBlend blend) {
    for (auto& [b, name] : kBlendNames)
        if (b == blend) return name;
    return "Normal";
}

std::optional<LayerBlend> layerBlendFromRawValue(std::string_view raw) {
    for (auto& [blend, name] : kBlendNames)
        if (name == raw) return blend;
    return std::nullopt;
}

std::optional<std::size_t> ClipMotion::keyIndex(double time, double tolerance) const {
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (std::abs(keys[i].time - time) <= tolerance) return i;
    return std::nullopt;
}

LayerPose ClipMotion::poseAt(double time) const {
    const std::size_t n = keys.size();
    if (n == 0) return pose;
    // These two returns also settle a list with a single key; past them, the time lies strictly
    // between the first and last key.
    if (time <= keys.front().time) return keys.front().pose;
    if (time >= keys.back().time) return keys.back().pose;
    std::size_t lo = 0;
    std::size_t hi = n - 1;
    // Keeps keys[lo].time <= time < keys[hi].time until the two are neighbours. Strictly
    // increasing times then make the divisor below positive.
    while (lo + 1 < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (time >= keys[mid].time)
            lo = mid;
        else
            hi = mid;
    }
    const LayerPose& a = keys[lo].pose;
    const LayerPose& b = keys[hi].pose;
    double u = (time - keys[lo].time) / (keys[hi].time - keys[lo].time);
    // A quarter of the way becomes 0.0625 × 2.5 = 0.15625, so a scale going from 1 to 2 stands at
    // 1.15625.
    if (smooth) u = u * u * (3 - 2 * u);
    // Halfway from 350 to 10 degrees is therefore 180, not 0.
    const auto mix = [u](double from, double to) { return from + (to - from) * u; };
    return LayerPose{mix(a.x, b.x), mix(a.y, b.y), mix(a.scale, b.scale), mix(a.rotation, b.rotation),
                     mix(a.opacity, b.opacity)};
}

bool ClipMotion::isValid() const {
    if (!pose.isValid()) return false;
    if (keys.size() > kMaximumKeys) return false;
    if (crop) {
        if (!isOfferedAspect(crop->aspect) || crop->angle != 0 || !within(crop->zoom, 1, 5) ||
            !within(crop->centerX, 0, 1) || !within(crop->centerY, 0, 1))
            return false;
    }
    // Starting below zero lets a first key at 0 pass the strict comparison, which rejects
    // duplicate and unsorted times alike.
    double previous = -1;
    for (const auto& key : keys) {
        if (!within(key.time, 0, kMaximumKeyTime) || !key.pose.isValid() || !(key.time > previous)) return false;
        previous = key.time;
    }
    return true;
}

namespace {
// A new member needs an entry in its table; without one it is compared by == but neither hashed
// nor saved.
constexpr auto kPoseFields = std::make_tuple(field("x", &LayerPose::x), field("y", &LayerPose::y),
                                             field("scale", &LayerPose::scale), field("rotation", &LayerPose::rotation),
                                             field("opacity", &LayerPose::opacity));
constexpr auto kKeyFields = std::make_tuple(field("time", &LayerKey::time), field("pose", &LayerKey::pose));
constexpr auto kMotionFields =
    std::make_tuple(field("pose", &ClipMotion::pose), field("fill", &ClipMotion::fill),
                    field("blend", &ClipMotion::blend), field("smooth", &ClipMotion::smooth),
                    field("keys", &ClipMotion::keys), field("crop", &ClipMotion::crop));
}  // namespace

std::size_t hashValue(const LayerPose& p) { return hashFields(p, kPoseFields); }
std::size_t hashValue(const LayerKey& k) { return hashFields(k, kKeyFields); }
std::size_t hashValue(const ClipMotion& m) { return hashFields(m, kMotionFields); }

void writeJson(JsonWriter& out, const LayerPose& p) { writeFields(out, p, kPoseFields); }
void readJson(JsonValue in, LayerPose& p) { readFields(in, p, kPoseFields); }
void writeJson(JsonWriter& out, const LayerKey& k) { writeFields(out, k, kKeyFields); }
void readJson(JsonValue in, LayerKey& k) { readFields(in, k, kKeyFields); }
// Stored by name, so reordering the enum leaves saved data readable.
void writeJson(JsonWriter& out, LayerBlend blend) { out.value(rawValue(blend)); }
void readJson(JsonValue in, LayerBlend& blend) { readJsonName(in, blend, layerBlendFromRawValue, "a blend mode"); }
void writeJson(JsonWriter& out, const ClipMotion& m) { writeFields(out, m, kMotionFields); }
void readJson(JsonValue in, ClipMotion& m) { readFields(in, m, kMotionFields); }

}  // namespace kelmo
