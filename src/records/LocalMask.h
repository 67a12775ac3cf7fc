#pragma once
// A radial local adjustment of a grade, optionally following a motion track on
// a clip. Positions are fractions of the uncropped, unstraightened source, x from
// the left and y from the top. The records store values as given; rendering
// clamps them.
#include "records/JsonFwd.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace kelmo {

// One tracked pose of a mask at a clip time.
struct MaskKeyframe {
    double seconds = 0;  // source clip time
    double x = 0;        // circle centre, fraction of the width from the left
    double y = 0;        // circle centre, fraction of the height from the top
    double scale = 1;    // factor on the mask's radius

    friend bool operator==(const MaskKeyframe&, const MaskKeyframe&) = default;
};

// The motion of a mask over a range of the clip, and where its subject was lost.
struct MaskTrack {
    std::vector<MaskKeyframe> samples;  // strictly increasing in time
    double start = 0;                   // first second of the covered range
    double end = 0;                     // the mask has no effect from here on
    bool lostBefore = false;            // samples begin later than start
    bool lostAfter = false;             // samples end earlier than end
    std::optional<double> anchor;       // second at which tracking was started

    friend bool operator==(const MaskTrack&, const MaskTrack&) = default;
};

struct LocalMask {
    double centerX = 0.5;
    double centerY = 0.5;
    double radius = 0.3;    // fraction of the picture's shorter side
    double feather = 0.65;  // soft part of the edge, fraction of the radius
    bool inverted = false;  // adjust outside the circle instead of inside
    double exposure = 0;    // stops
    double warmth = 0;
    double saturation = 0;
    std::optional<MaskTrack> track;

    friend bool operator==(const LocalMask&, const LocalMask&) = default;
};

std::size_t hashValue(const MaskKeyframe& keyframe);
std::size_t hashValue(const MaskTrack& track);
std::size_t hashValue(const LocalMask& mask);

// Keyframe: "seconds", "x", "y", "scale", all required.
void writeJson(JsonWriter& out, const MaskKeyframe& keyframe);
void readJson(JsonValue in, MaskKeyframe& keyframe);
// Track: "samples", "start", "end", "lostBefore", "lostAfter" required; "anchor" optional.
void writeJson(JsonWriter& out, const MaskTrack& track);
void readJson(JsonValue in, MaskTrack& track);
// Mask: eight required keys; "track" optional, written only when present.
void writeJson(JsonWriter& out, const LocalMask& mask);
void readJson(JsonValue in, LocalMask& mask);

}  // namespace kelmo

template <>
struct std::hash<kelmo::MaskKeyframe> {
    std::size_t operator()(const kelmo::MaskKeyframe& k) const { return kelmo::hashValue(k); }
};
template <>
struct std::hash<kelmo::MaskTrack> {
    std::size_t operator()(const kelmo::MaskTrack& t) const { return kelmo::hashValue(t); }
};
template <>
struct std::hash<kelmo::LocalMask> {
    std::size_t operator()(const kelmo::LocalMask& m) const { return kelmo::hashValue(m); }
};
