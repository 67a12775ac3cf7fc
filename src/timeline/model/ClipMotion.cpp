#include "timeline/model/ClipMotion.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "records/JsonCoding.h"
#include "records/ValueHash.h"

namespace kelmo {

namespace {
// The latest time a key may have: one year of seconds.
constexpr double kMaximumKeyTime = 31'536'000;

constexpr std::pair<LayerBlend, std::string_view> kBlendNames[] = {
    {LayerBlend::normal, "Normal"},   {LayerBlend::screen, "Screen"}, {LayerBlend::multiply, "Multiply"},
    {LayerBlend::overlay, "Overlay"}, {LayerBlend::lighten, "Lighten"}, {LayerBlend::darken, "Darken"},
    {LayerBlend::add, "Add"},
};

// The crop aspects a cut or layer may use; 0 keeps the picture's own.
bool isOfferedAspect(double aspect) {
    const double offered[] = {0, 16.0 / 9.0, 9.0 / 16.0, 1, 0.8, 2.39, 1.125, 8.0 / 9.0};
    for (double a : offered)
        if (aspect == a) return true;
    return false;
}

bool within(double value, double low, double high) { return value >= low && value <= high; }
}  // namespace

bool LayerPose::isValid() const {
    return within(x, -2, 3) && within(y, -2, 3) && within(scale, 0.02, 10) && std::fabs(rotation) <= 1080 &&
           within(opacity, 0, 1);
}

const std::vector<LayerBlend>& allLayerBlends() {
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

bool ClipMotion::isValid() const {
    if (!pose.isValid()) return false;
    if (keys.size() > kMaximumKeys) return false;
    if (crop) {
        if (!isOfferedAspect(crop->aspect) || crop->angle != 0 || !within(crop->zoom, 1, 5) ||
            !within(crop->centerX, 0, 1) || !within(crop->centerY, 0, 1))
            return false;
    }
    double previous = -1;
    for (const auto& key : keys) {
        if (!within(key.time, 0, kMaximumKeyTime) || !key.pose.isValid() || !(key.time > previous)) return false;
        previous = key.time;
    }
    return true;
}

std::size_t hashValue(const LayerPose& p) {
    return ValueHasher().add(p.x).add(p.y).add(p.scale).add(p.rotation).add(p.opacity).value();
}

std::size_t hashValue(const LayerKey& k) { return ValueHasher().add(k.time).addValue(k.pose).value(); }

std::size_t hashValue(const ClipMotion& m) {
    ValueHasher h;
    h.addValue(m.pose).add(m.fill);
    h.add(static_cast<std::size_t>(std::hash<std::string_view>{}(rawValue(m.blend))));
    h.add(m.smooth).addList(m.keys).addOptional(m.crop);
    return h.value();
}

void to_json(nlohmann::json& out, const LayerPose& p) {
    out = nlohmann::json::object();
    coding::put(out, "x", p.x);
    coding::put(out, "y", p.y);
    coding::put(out, "scale", p.scale);
    coding::put(out, "rotation", p.rotation);
    coding::put(out, "opacity", p.opacity);
}

void from_json(const nlohmann::json& in, LayerPose& p) {
    const auto& object = coding::expectObject(in);
    p.x = coding::required<double>(object, "x");
    p.y = coding::required<double>(object, "y");
    p.scale = coding::required<double>(object, "scale");
    p.rotation = coding::required<double>(object, "rotation");
    p.opacity = coding::required<double>(object, "opacity");
}

void to_json(nlohmann::json& out, const LayerKey& k) {
    out = nlohmann::json::object();
    coding::put(out, "time", k.time);
    coding::put(out, "pose", k.pose);
}

void from_json(const nlohmann::json& in, LayerKey& k) {
    const auto& object = coding::expectObject(in);
    k.time = coding::required<double>(object, "time");
    k.pose = coding::required<LayerPose>(object, "pose");
}

void to_json(nlohmann::json& out, LayerBlend blend) { out = std::string(rawValue(blend)); }

void from_json(const nlohmann::json& in, LayerBlend& blend) {
    auto found = layerBlendFromRawValue(coding::readString(in));
    if (!found) throw JsonDecodeError("unknown blend mode");
    blend = *found;
}

void to_json(nlohmann::json& out, const ClipMotion& m) {
    out = nlohmann::json::object();
    coding::put(out, "pose", m.pose);
    coding::put(out, "fill", m.fill);
    coding::put(out, "blend", m.blend);
    coding::put(out, "smooth", m.smooth);
    coding::put(out, "keys", m.keys);
    coding::putOptional(out, "crop", m.crop);
}

void from_json(const nlohmann::json& in, ClipMotion& m) {
    const auto& object = coding::expectObject(in);
    m.pose = coding::required<LayerPose>(object, "pose");
    m.fill = coding::required<bool>(object, "fill");
    m.blend = coding::required<LayerBlend>(object, "blend");
    m.smooth = coding::required<bool>(object, "smooth");
    m.keys = coding::required<std::vector<LayerKey>>(object, "keys");
    m.crop = coding::optional<Framing>(object, "crop");
}

}  // namespace kelmo
