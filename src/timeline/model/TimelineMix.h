#pragma once
// The timeline's audio: one level per cut (in cut order), the placed sounds and
// the master volume.
#include "timeline/model/TimelineLevel.h"
#include "timeline/model/TimelineSound.h"

#include "records/JsonFwd.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace kelmo {

struct TimelineMix {
    std::vector<TimelineLevel> levels;  // one per cut; may be empty
    std::vector<TimelineSound> sounds;
    double master = 1;  // 0..1

    friend bool operator==(const TimelineMix&, const TimelineMix&) = default;

    // The check every writer of a mix runs before accepting one, on the three parts
    // so a mix can be checked before it is built: master in 0..1, every level sane,
    // every sound valid and no two sounds with one id.
    static bool isValid(const std::vector<TimelineLevel>& levels, const std::vector<TimelineSound>& sounds,
                        double master);
    bool isValid() const { return isValid(levels, sounds, master); }
};

std::size_t hashValue(const TimelineMix& mix);

// "levels", "sounds", "master", all required.
void writeJson(JsonWriter& out, const TimelineMix& mix);
void readJson(JsonValue in, TimelineMix& mix);

}  // namespace kelmo

template <>
struct std::hash<kelmo::TimelineMix> {
    std::size_t operator()(const kelmo::TimelineMix& m) const { return kelmo::hashValue(m); }
};
