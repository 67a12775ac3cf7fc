#pragma once
// The crop and straighten of a grade: a target aspect, a zoom inside the largest
// fitting rectangle, a straighten angle and the crop centre. The record stores
// values as given; whoever uses it clamps them.
#include "records/JsonFwd.h"

#include <cstddef>
#include <functional>

namespace kelmo {

struct Framing {
    double aspect = 0;   // crop width ÷ height; ≤ 0 or not finite: the picture's own
    double zoom = 1;     // 1..5 when used
    double angle = 0;    // degrees, −30..30 when used
    double centerX = 0.5;  // fraction of the source width from the left
    double centerY = 0.5;  // fraction of the source height from the top

    // Field-wise by value: 0 equals −0, a NaN equals nothing.
    friend bool operator==(const Framing&, const Framing&) = default;

    // The default record: neither cropped nor straightened (saved as no crop at all).
    bool isIdentity() const { return *this == Framing{}; }
};

std::size_t hashValue(const Framing& framing);

// JSON object with "aspect", "zoom", "angle", "centerX", "centerY", all required.
void writeJson(JsonWriter& out, const Framing& framing);
void readJson(JsonValue in, Framing& framing);

}  // namespace kelmo

template <>
struct std::hash<kelmo::Framing> {
    std::size_t operator()(const kelmo::Framing& f) const { return kelmo::hashValue(f); }
};
