#pragma once
// The placement and animation of one timeline cut or video layer on the canvas: a
// static pose, optional keyframes, a fit-or-fill rule, a blend mode and a crop.
#include "records/JsonFwd.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "records/Framing.h"

namespace kelmo {

// Where one picture sits on the canvas. x and y place its centre as fractions of the
// canvas (y from the top); rotation is in degrees, clockwise on screen.
struct LayerPose {
    double x = 0.5;
    double y = 0.5;
    double scale = 1;
    double rotation = 0;
    double opacity = 1;

    friend bool operator==(const LayerPose&, const LayerPose&) = default;
    bool isValid() const;
};

// One keyframe: seconds in the owner's source clip, and the pose there.
struct LayerKey {
    double time = 0;
    LayerPose pose;
    friend bool operator==(const LayerKey&, const LayerKey&) = default;
};

enum class LayerBlend { normal, screen, multiply, overlay, lighten, darken, add };

// Every blend mode in menu order.
const std::vector<LayerBlend>& allLayerBlends();
std::string_view rawValue(LayerBlend blend);
// The exact, case-sensitive raw string; anything else gives none.
std::optional<LayerBlend> layerBlendFromRawValue(std::string_view raw);

struct ClipMotion {
    static constexpr std::size_t kMaximumKeys = 1000;

    LayerPose pose;      // used while keys is empty
    bool fill = false;   // false: fit inside the canvas; true: cover it
    LayerBlend blend = LayerBlend::normal;
    bool smooth = true;  // eased movement between keys, else linear
    std::vector<LayerKey> keys;  // strictly increasing times
    std::optional<Framing> crop;

    friend bool operator==(const ClipMotion&, const ClipMotion&) = default;

    // Ranges of the pose and keys, and a crop that only crops (no straightening)
    // at one of the offered aspects.
    bool isValid() const;

    // The first key, in list order, whose time lies within `tolerance` seconds of
    // `time` (not necessarily the nearest); none when no key does. Editors pass just
    // under half a frame so that a key counts as "at the playhead" on its own frame.
    std::optional<std::size_t> keyIndex(double time, double tolerance) const;

    // The pose at `time` (seconds in the owner's source clip): the static pose
    // without keys, the first or last key's pose outside the keys, otherwise the two
    // neighbouring keys mixed, eased with smoothstep when `smooth`. Rotation mixes as
    // a plain number of degrees, without wrapping. Keys must be in increasing time.
    LayerPose poseAt(double time) const;
};

std::size_t hashValue(const LayerPose& pose);
std::size_t hashValue(const LayerKey& key);
std::size_t hashValue(const ClipMotion& motion);

// Every key required except "crop", which is left out when there is none. Ranges are
// not checked here: readers call isValid afterwards.
void writeJson(JsonWriter& out, const LayerPose& pose);
void readJson(JsonValue in, LayerPose& pose);
void writeJson(JsonWriter& out, const LayerKey& key);
void readJson(JsonValue in, LayerKey& key);
void writeJson(JsonWriter& out, LayerBlend blend);
void readJson(JsonValue in, LayerBlend& blend);
void writeJson(JsonWriter& out, const ClipMotion& motion);
void readJson(JsonValue in, ClipMotion& motion);

}  // namespace kelmo

template <>
struct std::hash<kelmo::LayerPose> {
    std::size_t operator()(const kelmo::LayerPose& v) const { return kelmo::hashValue(v); }
};
template <>
struct std::hash<kelmo::LayerKey> {
    std::size_t operator()(const kelmo::LayerKey& v) const { return kelmo::hashValue(v); }
};
template <>
struct std::hash<kelmo::ClipMotion> {
    std::size_t operator()(const kelmo::ClipMotion& v) const { return kelmo::hashValue(v); }
};
