#include "engine/sources/Sizing.h"

#include <algorithm>
#include <cmath>

namespace kelmo::Engine {

double fitLongEdgeScale(double width, double height, double length) {
    const double longEdge = std::max(width, height);
    const double quotient = length / longEdge;
    if (std::isnan(quotient)) return 1;
    return std::min(quotient, 1.0);
}

PixelSize fitLongEdgeSize(double width, double height, double length) {
    const double s = fitLongEdgeScale(width, height, length);
    if (s == 1) return {width, height};
    return {std::floor(width * s), std::floor(height * s)};
}

pixel::Image fitLongEdge(const pixel::Image& image, double length) {
    const pixel::Rect extent = image.extent();
    const double s = fitLongEdgeScale(extent.width, extent.height, length);
    if (s == 1) return image;
    // The crop size comes from the exact scaled size, not from the scaled extent,
    // which the renderer rounds outwards to whole pixels.
    const PixelSize size = fitLongEdgeSize(extent.width, extent.height, length);
    return image.scaled(s, s).cropped({0, 0, size.width, size.height});
}

PixelSize movieSize(std::optional<int> requestedLongEdge, bool shareMP4, double width, double height) {
    const double longEdge = std::max(width, height);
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
    return {side(width), side(height)};
}

}  // namespace kelmo::Engine
