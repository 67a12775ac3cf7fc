/*
 * Sizes pictures either by shrinking them to a maximum long edge or by stretching them to an exact
 * rectangle; the long-edge functions share one scale, so the predicted size and the crop agree.
 */
#include "platform/pixel/Fit.h"

#include <algorithm>
#include <cmath>

namespace kelmo::pixel {

double fitLongEdgeScale(double width, double height, double length) {
    const double longEdge = std::max(width, height);
    const double quotient = length / longEdge;
    // Reached by 0 / 0, for example; a positive length over a zero edge is infinite instead, and
    // the min below turns that into 1.
    if (std::isnan(quotient)) return 1;
    return std::min(quotient, 1.0);
}

Size fitLongEdgeSize(double width, double height, double length) {
    const double s = fitLongEdgeScale(width, height, length);
    if (s == 1) return {width, height};
    // For 1000 × 333 and length 500, s is 0.5 and the result 500 × 166.
    return {std::floor(width * s), std::floor(height * s)};
}

Image fitLongEdge(const Image& image, double length) {
    const Rect extent = image.extent();
    const double s = fitLongEdgeScale(extent.width, extent.height, length);
    if (s == 1) return image;
    // The crop size comes from the exact scaled size, not from the scaled extent,
    // which the renderer rounds outwards to whole pixels.
    const Size size = fitLongEdgeSize(extent.width, extent.height, length);
    return image.scaled(s, s).cropped({0, 0, size.width, size.height});
}

Image resizeImage(const Image& image, double width, double height) {
    const Rect extent = image.extent();
    const Rect wanted{0, 0, width, height};
    if (extent == wanted) return image;
    // The move must come before the scale, because the offset is in unscaled pixels: from extent
    // (10, 20, 200, 100) to 100 × 100, corner (210, 120) goes to (200, 100), then (100, 100).
    const Affine transform = Affine::translation(-extent.x, -extent.y)
                                 .concatenating(Affine::scale(width / extent.width, height / extent.height));
    return image.clampedToExtent().transformed(transform, Sampling::highQuality).cropped(wanted);
}

}  // namespace kelmo::pixel
