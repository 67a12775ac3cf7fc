/*
 * Turns a pointer position on a slider track into a value from 0 to 1.
 */
#include "assist/GradeSlider.h"

#include <algorithm>
#include <cmath>

namespace kelmo {

std::optional<double> gradeSliderValue(double x, double width, bool enabled) {
    if (!enabled || !(width > 20)) return std::nullopt;
    const double t = (x - 10) / (width - 20);
    // Written negated so that a NaN position also gives 0.
    if (!(t >= 0)) return 0.0;
    return std::round(std::min(t, 1.0) * 100) / 100;
}

}  // namespace kelmo
