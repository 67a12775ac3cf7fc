#pragma once
// Stand-ins for the assisted-grading services in shoot tests: a frame proposal
// that returns a fixed grade per analysis note, and the grade blend as the
// grading sheets define it (values linear, the look by name).
#include "shoot/ShootGrade.h"

#include <cmath>
#include <map>
#include <string>

namespace kelmo::shoot::testing {

inline Grade blendGrades(const Grade& base, const Grade& target, double t) {
    if (!(t > 0) || !std::isfinite(t)) return base;
    if (t >= 1) return target;
    Grade g = base;
    auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    g.exposure = lerp(base.exposure, target.exposure);
    g.warmth = lerp(base.warmth, target.warmth);
    g.tint = lerp(base.tint, target.tint);
    g.shadows = lerp(base.shadows, target.shadows);
    g.highlights = lerp(base.highlights, target.highlights);
    g.color = lerp(base.color, target.color);
    g.setContrast(lerp(base.contrast(), target.contrast()));
    if (base.look == target.look) {
        g.mix = lerp(base.mix, target.mix);
    } else if (base.look == "Clean" || base.mix == 0) {
        g.look = target.look;
        g.mix = t * target.mix;
    } else if (target.look == "Clean" || target.mix == 0) {
        g.mix = (1 - t) * base.mix;
    } else if (t < 0.5) {
        g.mix = (1 - 2 * t) * base.mix;
    } else {
        g.look = target.look;
        g.mix = (2 * t - 1) * target.mix;
    }
    return g;
}

// Proposes the analysis's own grade: matching then works on the starting grades,
// which keeps every expected figure a plain sum.
inline MatchServices identityServices() {
    return {[](const LookIntent&, const FrameAnalysis& a) { return a.grade; }, blendGrades};
}

}  // namespace kelmo::shoot::testing
