/*
 * Turns a framing's zoom, aspect, angle and centre into a crop size, a crop centre and point
 * mappings. No state is kept: effective bounds the stored fields, cropSize builds on its result,
 * cropOffset needs that size, and the two mappings combine all three. Both mappings need the same
 * framing and source size to stay inverses of each other.
 */
#include "engine/develop/FramingGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelmo {

namespace {
constexpr double kMaxZoom = 5;
constexpr double kMinAspect = 0.1;
constexpr double kMaxAspect = 10;
constexpr double kMaxAngle = 30;  // degrees either way
// cos 30°, fixed so that both clamps of the angle give the same crop everywhere.
constexpr double kCos30 = 0.8660254037844387;
}  // namespace

EffectiveFraming effective(const Framing& f, double width, double height) {
    EffectiveFraming e;
    // An infinite or NaN zoom becomes 1, not the maximum; a finite 8 becomes 5.
    e.zoom = std::isfinite(f.zoom) && f.zoom >= 1 ? std::min(f.zoom, kMaxZoom) : 1.0;
    e.aspect = std::isfinite(f.aspect) && f.aspect > 0 ? std::clamp(f.aspect, kMinAspect, kMaxAspect) : width / height;
    if (std::isfinite(f.angle)) {
        const double degrees = std::clamp(f.angle, -kMaxAngle, kMaxAngle);
        e.angle = degrees * std::numbers::pi / 180;
        e.cosine = std::fabs(degrees) == kMaxAngle ? kCos30 : std::cos(e.angle);
        e.sine = std::sin(e.angle);
    }
    return e;
}

Engine::PixelSize cropSize(const Framing& f, double W, double H) {
    if (!std::isfinite(W) || !std::isfinite(H) || !(W > 0) || !(H > 0)) return {0, 0};
    const EffectiveFraming e = effective(f, W, H);
    // Returning early keeps odd sides: 1921 × 1081 would otherwise be floored to 1920 × 1080.
    if (e.zoom == 1 && e.angle == 0 && std::fabs(e.aspect - W / H) < 1e-10) return {W, H};
    const double c = e.cosine, s = std::fabs(e.sine), a = e.aspect;
    // The turned crop of height h has the bounding box h·(a·c + s) × h·(c + a·s).
    const double h = std::min(W / (s + c * a), H / (c + s * a)) / e.zoom;
    // The 1e-8 absorbs rounding error: 4000 × 3000 at aspect 1.5 gives h = 2666.67, and a·h must
    // yield 4000 even if it lands just below. The height becomes 2666.
    double width = 2 * std::floor(a * h * 0.5 + 1e-8);
    double height = 2 * std::floor(h * 0.5 + 1e-8);
    // At least 2 pixels, but never more than the source: the cap comes last.
    width = std::min(std::max(width, 2.0), W);
    height = std::min(std::max(height, 2.0), H);
    return {width, height};
}

FramePoint cropOffset(const Framing& f, double W, double H) {
    const Engine::PixelSize crop = cropSize(f, W, H);
    const EffectiveFraming e = effective(f, W, H);
    const double c = e.cosine, s = std::fabs(e.sine);
    FramePoint p;
    const double x0 = f.centerX * W;
    if (!std::isfinite(x0)) {
        p.x = W / 2;
    } else {
        // Half the turned crop's bounding width. Capping it at W keeps hx ≤ W − hx, so the clamp
        // below has a valid range.
        const double hx = std::min(crop.height * s + crop.width * c, W) / 2;
        p.x = std::min(W - hx, std::max(x0, hx));
    }
    const double y0 = f.centerY * H;
    if (!std::isfinite(y0)) {
        p.y = H / 2;
    } else {
        const double hy = std::min(crop.width * s + crop.height * c, H) / 2;
        p.y = std::min(H - hy, std::max(y0, hy));
    }
    return p;
}

FramePoint sourcePoint(const Framing& f, FramePoint p, double W, double H) {
    if (!(W > 0) || !(H > 0)) return p;
    const Engine::PixelSize crop = cropSize(f, W, H);
    const FramePoint o = cropOffset(f, W, H);
    const EffectiveFraming e = effective(f, W, H);
    const double c = e.cosine, s = e.sine;
    // The turn is done in pixels about the crop centre; in normalized units a non-square picture
    // would skew.
    const double mx = (p.x - 0.5) * crop.width, my = (p.y - 0.5) * crop.height;
    return {(o.x + mx * c + my * s) / W, (o.y - mx * s + my * c) / H};
}

FramePoint cropPoint(const Framing& f, FramePoint p, double W, double H) {
    const Engine::PixelSize crop = cropSize(f, W, H);
    if (!(crop.width > 0) || !(crop.height > 0)) return p;
    const FramePoint o = cropOffset(f, W, H);
    const EffectiveFraming e = effective(f, W, H);
    const double c = e.cosine, s = e.sine;
    const double dx = p.x * W - o.x, dy = p.y * H - o.y;
    // The transpose of sourcePoint's rotation, hence its inverse. Points outside the crop give
    // results outside 0..1.
    return {(c * dx - s * dy) / crop.width + 0.5, (c * dy + s * dx) / crop.height + 0.5};
}

double keptInside(double value, double size, double margin) {
    // With size 10 and margin 8, m is 5 and every value lands in the middle.
    const double m = std::min(size / 2, margin);
    return std::min(std::max(value, m), size - m);
}

}  // namespace kelmo
