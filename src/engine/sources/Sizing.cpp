/*
 * Scales both sides by one shared factor, then rounds each to an even number.
 */
#include "engine/sources/Sizing.h"

#include <algorithm>
#include <cmath>

namespace kelmo::Engine {

PixelSize movieSize(std::optional<int> requestedLongEdge, bool shareMP4, double width, double height) {
    const double longEdge = std::max(width, height);
    // Written as negations so that a NaN side also ends here.
    if (!(width > 0) || !(height > 0) || !std::isfinite(longEdge)) return {0, 0};

    const auto evenDown = [](double value) { return 2 * std::floor(value / 2); };
    double target;
    if (shareMP4) {
        target = evenDown(std::min<double>(requestedLongEdge.value_or(kShareMovieLongEdge), kShareMovieLongEdge));
    } else {
        target = requestedLongEdge ? evenDown(*requestedLongEdge) : longEdge;
    }
    const double s = std::min(target / longEdge, 1.0);

    // std::round sends halves away from zero.
    const auto side = [s](double d) { return std::max(2 * std::min(std::round(s * d / 2), std::floor(d / 2)), 2.0); };
    // The floor stops rounding from enlarging: an unscaled 1921 × 1081 gives 1920 × 1080, where
    // round alone would give 1922 × 1082.
    return {side(width), side(height)};
}

}  // namespace kelmo::Engine
