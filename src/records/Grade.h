#pragma once
// The non-destructive adjustments of one version of a shot. A plain value:
// copied and compared whole. Ranges are enforced where grades are edited and
// saved, not here.
#include "records/Framing.h"
#include "records/LocalMask.h"

#include "records/JsonFwd.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelmo {

struct Grade {
    std::string look = "Clean";  // built-in look or the name of a cube in the look library
    double mix = 1;              // strength of the look, 0..1
    double exposure = 0;         // stops
    double warmth = 0;           // slider units
    double tint = 0;
    double shadows = 0;
    double highlights = 0;
    double color = 0;                     // saturation change in slider units
    std::optional<double> contrastAmount;  // absent: no contrast change
    std::optional<std::string> camera;     // key of the camera conversion cube
    std::optional<double> logExposure;     // stops inside a built-in conversion; absent = 0
    std::optional<bool> cameraBypassed;    // the user removed the clip's camera conversion
    std::optional<Framing> crop;
    std::optional<std::vector<LocalMask>> masks;  // applied in list order
    std::optional<double> reduction;       // spatial noise reduction; absent or ≤ 0 = off
    std::optional<double> retainedDetail;  // absent = 50
    std::optional<double> temporalAmount;  // absent or ≤ 0 = off

    // Contrast as the slider sees it: absent reads as 0, and 0 is stored as absent.
    double contrast() const { return contrastAmount.value_or(0); }
    void setContrast(double value);

    // Every field in order; texts under canonical equivalence, doubles by value
    // (a NaN makes a grade unequal to itself), optionals with their presence.
    friend bool operator==(const Grade& a, const Grade& b);
};

std::size_t hashValue(const Grade& grade);

// The eight required keys are always written, optional fields only when present.
// Decoding refuses a missing, null or mistyped required key and a mistyped optional
// one; it never fills in the new-grade defaults.
void writeJson(JsonWriter& out, const Grade& grade);
void readJson(JsonValue in, Grade& grade);

}  // namespace kelmo

template <>
struct std::hash<kelmo::Grade> {
    std::size_t operator()(const kelmo::Grade& g) const { return kelmo::hashValue(g); }
};
