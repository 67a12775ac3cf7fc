#pragma once
// A volume with a fade-in and a fade-out: the level of one timeline cut or sound.
#include "records/JsonFwd.h"

#include <cstddef>
#include <functional>

namespace kelmo {

struct TimelineLevel {
    double volume = 1;   // 0..1, 1 = unchanged
    double fadeIn = 0;   // seconds
    double fadeOut = 0;  // seconds

    friend bool operator==(const TimelineLevel&, const TimelineLevel&) = default;

    // Volume in 0..1 and both fades finite and not negative (lengths are not checked).
    bool hasValidValues() const;
};

std::size_t hashValue(const TimelineLevel& level);

// "volume", "fadeIn", "fadeOut", all required.
void writeJson(JsonWriter& out, const TimelineLevel& level);
void readJson(JsonValue in, TimelineLevel& level);

}  // namespace kelmo

template <>
struct std::hash<kelmo::TimelineLevel> {
    std::size_t operator()(const kelmo::TimelineLevel& l) const { return kelmo::hashValue(l); }
};
