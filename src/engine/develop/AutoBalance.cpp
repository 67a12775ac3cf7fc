/*
 * Turns a meter reading into a starting grade: exposure moves the measured key to -2.53, warmth
 * and tint oppose a reliable cast, and tone values are fixed.
 */
#include "engine/develop/AutoBalance.h"

#include <algorithm>

namespace kelmo::Engine {

Grade balancedGrade(const Meter& reading) {
    Grade grade;
    // A key of -4 gives +1.47; a key of -8 would give 5.47 and is held at 5.
    grade.exposure = std::clamp(-2.53 - reading.key, -5.0, 5.0);
    if (reading.reliable) {
        grade.warmth = std::clamp(-reading.warmth * 54 * 0.24, -28.0, 28.0);
        grade.tint = std::clamp(-reading.tint * 100 * 0.24, -18.0, 18.0);
    }
    grade.shadows = 10;
    grade.highlights = -32;
    grade.color = -5;
    return grade;
}

}  // namespace kelmo::Engine
