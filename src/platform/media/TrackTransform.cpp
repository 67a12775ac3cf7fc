/*
 * Builds, combines, inverts and classifies the affine transforms of movie tracks. The operations
 * leave their object as it is and return new values. A display size comes from mapping the
 * picture's four corners and taking their bounding box, so translation drops out of it.
 */
#include "platform/media/TrackTransform.h"

#include <algorithm>
#include <cmath>

namespace kelmo {

TrackTransform TrackTransform::quarterTurns(int clockwise) {
    // The second modulo handles negative turns: −1 % 4 is −1, plus 4 is 3, so one turn back equals
    // three forward.
    switch (((clockwise % 4) + 4) % 4) {
        case 1: return {0, 1, -1, 0, 0, 0};
        case 2: return {-1, 0, 0, -1, 0, 0};
        case 3: return {0, -1, 1, 0, 0, 0};
        default: return {};
    }
}

MediaRect TrackTransform::apply(const MediaRect& rect) const {
    const double xs[2] = {rect.x, rect.x + rect.width};
    const double ys[2] = {rect.y, rect.y + rect.height};
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (double x : xs)
        for (double y : ys) {
            double px, py;
            apply(x, y, px, py);
            minX = std::min(minX, px);
            maxX = std::max(maxX, px);
            minY = std::min(minY, py);
            maxY = std::max(maxY, py);
        }
    return {minX, minY, maxX - minX, maxY - minY};
}

TrackTransform TrackTransform::then(const TrackTransform& n) const {
    return {a * n.a + b * n.c,          b * n.d + a * n.b,          c * n.a + d * n.c,
            c * n.b + d * n.d,          tx * n.a + ty * n.c + n.tx, tx * n.b + ty * n.d + n.ty};
}

std::optional<TrackTransform> TrackTransform::inverted() const {
    const double det = a * d - b * c;
    // A transform that flattens the plane has no inverse.
    if (det == 0 || !std::isfinite(det)) return std::nullopt;
    TrackTransform inv;
    inv.a = d / det;
    inv.b = -b / det;
    inv.c = -c / det;
    inv.d = a / det;
    // Needs the inverted 2×2 part set above, through which the translation is carried back.
    inv.tx = -(inv.a * tx + inv.c * ty);
    inv.ty = -(inv.b * tx + inv.d * ty);
    return inv;
}

bool TrackTransform::isAxisAligned() const {
    auto unit = [](double v) { return v == 0 || v == 1 || v == -1; };
    if (!unit(a) || !unit(b) || !unit(c) || !unit(d)) return false;
    // The unit test alone would let through a shear such as a = b = d = 1, c = 0.
    return (a != 0 && d != 0 && b == 0 && c == 0) || (a == 0 && d == 0 && b != 0 && c != 0);
}

MediaSize TrackTransform::displaySize(MediaSize natural) const {
    const MediaRect r = apply(MediaRect{0, 0, natural.width, natural.height});
    return {r.width, r.height};
}

}  // namespace kelmo
