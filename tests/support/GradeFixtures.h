#pragma once
// The full clip grade the develop tests and benchmarks measure: a camera conversion,
// exposure, warmth and tint, highlights and shadows, contrast, saturation and a look.
#include <string>

#include "records/Grade.h"

namespace kelmo::test {

inline Grade fullClipGrade(const std::string& camera = "Panasonic V-Log → SDR", const std::string& look = "Winter",
                           double mix = 0.7) {
    Grade grade;
    grade.camera = camera;
    grade.exposure = 0.3;
    grade.warmth = 12;
    grade.tint = -4;
    grade.highlights = -25;
    grade.shadows = 15;
    grade.contrastAmount = 20;
    grade.color = 10;
    grade.look = look;
    grade.mix = mix;
    return grade;
}

}  // namespace kelmo::test
