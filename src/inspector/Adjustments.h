#pragma once
// The slider rows of the inspector without any widget: which field of a grade each
// row edits, its range, how a written value is rounded and clamped, how the value
// reads, and where the track draws its fill, zero tick and thumb. The seven
// adjustment rows and the look's strength row share all of it.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "records/Grade.h"

namespace kelmo {

enum class AdjustmentField : unsigned char { exposure, contrast, warmth, tint, highlights, shadows, color, mix };

// The colours along a track, left to right.
enum class TrackTint : unsigned char { flat, warmth, tint };

struct AdjustmentSpec {
    AdjustmentField field;
    std::string_view label;   // shown, the help text's subject and the undo step's key
    std::string_view symbol;  // the program's symbol drawn before the label
    double lower = 0, upper = 0;
    double span() const { return upper - lower; }
};

// The seven rows of "Adjust", in display order.
const std::array<AdjustmentSpec, 7>& adjustmentSpecs();
const AdjustmentSpec& adjustmentSpec(AdjustmentField field);
// The strength row of a look: "Strength" for a built-in look, else the look's name.
AdjustmentSpec strengthSpec(std::string_view label);
std::string strengthLabel(const std::string& look);

// The field as the row reads and writes it; Contrast goes through Grade::contrast.
double adjustmentValue(const Grade& grade, AdjustmentField field);
void setAdjustmentValue(Grade& grade, AdjustmentField field, double value);
// What a new grade holds in the field (1 for the strength, 0 for the others).
double defaultAdjustment(AdjustmentField field);

// A value as the row writes it: rounded to hundredths (exposure, strength) or whole
// numbers, halves away from zero, then held to the range; not a number gives the
// lower bound.
double committedValue(const AdjustmentSpec& spec, double value);
// One accessibility step up or down: a hundredth of the span, then committed.
double steppedValue(const AdjustmentSpec& spec, double value, bool increment);

// "+1.23 EV", "26%", "-12"; a value that rounds to zero never shows a minus sign.
std::string valueText(AdjustmentField field, double value);
// Whether the value differs from a new grade's (drawn in the accent colour); a
// value that is not a number counts as different.
bool differsFromDefault(AdjustmentField field, double value);
// "Double-click to reset exposure".
std::string adjustmentHelp(std::string_view label);

// The track of a row `width` wide: the thumb is 13 wide, so its centre runs over
// W = width − 13 from 6.5. The value is drawn as stored, even outside the range.
struct TrackGeometry {
    double travel = 0;       // W
    double fillLeft = 0;     // the accent fill between zero and the value
    double fillWidth = 0;
    std::optional<double> tickLeft;  // the zero tick, only when zero lies inside the range
    double thumbLeft = 0;
};
inline constexpr double kThumbDiameter = 13;
TrackGeometry trackGeometry(const AdjustmentSpec& spec, double value, double width);
// The value under the pointer at `x` on a track `width` wide, before committing.
double trackValue(const AdjustmentSpec& spec, double x, double width);
TrackTint trackTint(AdjustmentField field);

}  // namespace kelmo
