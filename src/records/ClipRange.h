#pragma once
// The kept range of a clip, in seconds of the source clip.
#include "records/JsonFwd.h"

#include <cstddef>
#include <functional>

namespace kelmo {

struct ClipRange {
    double start = 0;
    double end = 0;

    friend bool operator==(const ClipRange&, const ClipRange&) = default;
};

std::size_t hashValue(const ClipRange& range);

// "start" and "end", both required.
void writeJson(JsonWriter& out, const ClipRange& range);
void readJson(JsonValue in, ClipRange& range);

}  // namespace kelmo

template <>
struct std::hash<kelmo::ClipRange> {
    std::size_t operator()(const kelmo::ClipRange& r) const { return kelmo::hashValue(r); }
};
