#pragma once
// One sound file placed on the timeline.
#include "timeline/model/TimelineLevel.h"
#include "timeline/model/TimelineRole.h"
#include "records/Uuid.h"
#include "platform/core/Url.h"

#include "records/JsonFwd.h"

#include <cstddef>
#include <functional>

namespace kelmo {

struct TimelineSound {
    // The longest time any of offset, start and end may hold: 365 days.
    static constexpr double kMaximumSeconds = 31'536'000;
    // The shortest sound, in seconds of the source.
    static constexpr double kMinimumLength = 0.001;
    // How far the two fades together may exceed the sound's length.
    static constexpr double kFadeTolerance = 0.00001;

    Uuid id = Uuid::random();  // identity on the timeline
    Url source;                // the sound file (or a movie's sound)
    double offset = 0;         // start on the timeline, seconds
    double start = 0;          // in-point in the source, seconds
    double end = 0;            // out-point in the source, seconds
    bool muted = false;
    TimelineLevel level;
    TimelineRole role = TimelineRole::music;
    bool ducking = false;  // takes part in the mix's ducking

    friend bool operator==(const TimelineSound&, const TimelineSound&) = default;

    // An absolute local sound file of a known kind, times within 0..365 days, at
    // least kMinimumLength long, a sane level and fades that fit the length.
    // muted, role and ducking take no part.
    bool isValid() const;
};

std::size_t hashValue(const TimelineSound& sound);

// Every key required: "id", "source", "offset", "start", "end", "muted", "level",
// "role", "ducking". The id is written in upper case, the source as its absolute
// URL string.
void writeJson(JsonWriter& out, const TimelineSound& sound);
void readJson(JsonValue in, TimelineSound& sound);

}  // namespace kelmo

template <>
struct std::hash<kelmo::TimelineSound> {
    std::size_t operator()(const kelmo::TimelineSound& s) const { return kelmo::hashValue(s); }
};
