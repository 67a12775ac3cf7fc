#pragma once
// The amount sliders of the grading sheets (Strength, Consistency): a press or drag
// anywhere on the track sets the value there in whole percents, with 10 points at
// each end that give 0 and 1.
#include <optional>

namespace kelmo {

// The value for a pointer at `x` on a track `width` wide; none when the control is
// disabled or 20 points wide or narrower.
std::optional<double> gradeSliderValue(double x, double width, bool enabled);

}  // namespace kelmo
