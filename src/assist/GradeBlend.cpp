#include "assist/GradeBlend.h"

#include <algorithm>
#include <cmath>

namespace kelmo {

Grade blended(const Grade& base, const Grade& target, double strength) {
    if (!std::isfinite(strength) || strength <= 0) return base;
    if (strength >= 1) return target;
    const double s = strength;
    auto mix = [s](double b, double g) { return b + (g - b) * s; };
    Grade out = base;
    out.exposure = mix(base.exposure, target.exposure);
    out.warmth = mix(base.warmth, target.warmth);
    out.tint = mix(base.tint, target.tint);
    out.shadows = mix(base.shadows, target.shadows);
    out.highlights = mix(base.highlights, target.highlights);
    out.color = mix(base.color, target.color);
    double contrast = mix(base.contrast(), target.contrast());
    out.contrastAmount = contrast == 0 ? std::nullopt : std::optional<double>(contrast);

    // Two different looks cannot be blended inside one cube, so the base's look fades
    // out over the first half and the target's fades in over the second.
    if (base.look == target.look) {
        out.mix = mix(base.mix, target.mix);
    } else if (base.look == "Clean" || base.mix == 0) {
        out.look = target.look;
        out.mix = s * target.mix;
    } else if (target.look == "Clean" || target.mix == 0) {
        out.mix = (1 - s) * base.mix;
    } else if (s < 0.5) {
        out.mix = (1 - 2 * s) * base.mix;
    } else {
        out.look = target.look;
        out.mix = (2 * s - 1) * target.mix;
    }
    return out;
}

double roundedStrength(double value) {
    if (!std::isfinite(value)) return 1;
    return std::clamp(std::round(value * 100) / 100, 0.0, 1.0);  // std::round: halves away from zero
}

}  // namespace kelmo
