/*
 * Turns each radial mask into a feathered black-and-white gradient and uses it to blend an
 * adjusted copy of the picture over the picture itself. applyMasks feeds each mask's output to the
 * next, so list order matters. A tracked mask first becomes a plain one through resolved and
 * weight, which lets applyMask work without any notion of time.
 */
#include "engine/develop/MaskApply.h"

#include "engine/develop/MaskMotion.h"
#include "platform/pixel/ColorOps.h"

#include <algorithm>
#include <cmath>

namespace kelmo {

namespace {

// A stored value kept to its rendering range, or the fallback when not finite.
double clamped(double value, double lo, double hi, double fallback) {
    return std::isfinite(value) ? std::clamp(value, lo, hi) : fallback;
}

}  // namespace

MaskCircle maskCircle(const LocalMask& m, const pixel::Rect& e) {
    const double cx = clamped(m.centerX, 0, 1, 0.5), cy = clamped(m.centerY, 0, 1, 0.5);
    const double r = clamped(m.radius, 0.01, 1.5, 0.3), f = clamped(m.feather, 0.01, 1, 0.65);
    MaskCircle c;
    // Fractions are measured from the top, picture space runs upwards.
    c.center = {e.minX() + cx * e.width, e.maxY() - cy * e.height};
    // The shorter side sets the scale, so the circle stays round on any aspect. On a 4000 × 3000
    // picture, radius 0.3 and feather 0.65 give an outer radius of 900 and an inner one of 315.
    c.outerRadius = std::max(std::min(e.width, e.height) * r, 0.5);
    c.innerRadius = (1 - f) * c.outerRadius;
    return c;
}

pixel::Image applyMask(const pixel::Image& image, const LocalMask& m) {
    // NaN counts as a change here; its clamped value then changes nothing.
    if (m.exposure == 0 && m.warmth == 0 && m.saturation == 0) return image;
    const pixel::Rect e = image.extent();
    if (e.isEmpty() || e.isInfinite()) return image;

    const MaskCircle circle = maskCircle(m, e);
    const pixel::Color white{1, 1, 1, 1}, black{0, 0, 0, 1};
    // White selects the adjusted picture and black the input, so swapping the two colours moves
    // the effect outside the circle.
    const pixel::Image gradient = pixel::Image::radialGradient(circle.center, circle.innerRadius, circle.outerRadius,
                                                               m.inverted ? black : white, m.inverted ? white : black);
    std::vector<pixel::PixelOpPtr> steps;
    if (m.exposure != 0 || m.warmth != 0) {
        const double g = std::exp2(clamped(m.exposure, -3, 3, 0));
        const double t = clamped(m.warmth, -100, 100, 0) / 100;
        // Warmth moves red and blue by opposite powers of two and leaves green alone: exposure 1
        // with warmth 50 gives gains of about 2.83, 2 and 1.41.
        steps.push_back(pixel::ops::colorMatrix({g * std::exp2(t), 0, 0, 0}, {0, g, 0, 0}, {0, 0, g * std::exp2(-t), 0}));
    }
    if (m.saturation != 0) steps.push_back(pixel::ops::colorControls(clamped(m.saturation, -100, 100, 0) / 100 + 1));
    const pixel::Image adjusted = image.applying(steps);
    return adjusted.blendedWithMask(image, gradient.cropped(e)).cropped(e);
}

pixel::Image applyMasks(const pixel::Image& image, const std::vector<LocalMask>& masks, double time) {
    pixel::Image result = image;
    for (const LocalMask& mask : masks) {
        if (!mask.track) {
            result = applyMask(result, mask);
            continue;
        }
        LocalMask at = resolved(mask, time);
        // The weight comes from the original mask, because resolved has dropped the track from its
        // copy.
        const double k = weight(*mask.track, time);
        at.exposure *= k;
        at.warmth *= k;
        at.saturation *= k;
        result = applyMask(result, at);
    }
    return result;
}

}  // namespace kelmo
