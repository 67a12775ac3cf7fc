/*
 * Does the arithmetic of picture space in doubles and converts its rectangles to and from the
 * renderer's integer ones. The two kinds mark infinity differently, by a huge side in doubles and
 * by an edge at ±kLimit in integers, so the conversions translate it explicitly in both
 * directions. Transforms map rectangles through their corners, and the results are rounded to
 * pixels only in the integer conversions.
 */
#include "platform/pixel/Geometry.h"

#include <limits>

namespace kelmo::pixel {

Rect Rect::intersection(const Rect& o) const {
    if (isEmpty() || o.isEmpty()) return {};
    if (isInfinite()) return o;
    if (o.isInfinite()) return *this;
    double nx = std::max(x, o.x), ny = std::max(y, o.y);
    double mx = std::min(maxX(), o.maxX()), my = std::min(maxY(), o.maxY());
    // Rectangles that merely touch share no area: 0 to 10 and 10 to 20 give nx = mx = 10, hence
    // the empty default.
    if (mx <= nx || my <= ny) return {};
    return {nx, ny, mx - nx, my - ny};
}

Rect Rect::united(const Rect& o) const {
    // An empty operand is skipped so that its position does not stretch the union.
    if (isEmpty()) return o;
    if (o.isEmpty()) return *this;
    if (isInfinite() || o.isInfinite()) return infinite();
    double nx = std::min(x, o.x), ny = std::min(y, o.y);
    return {nx, ny, std::max(maxX(), o.maxX()) - nx, std::max(maxY(), o.maxY()) - ny};
}

Rect Rect::integral() const {
    if (isEmpty() || isInfinite()) return isEmpty() ? Rect{} : *this;
    double nx = std::floor(x), ny = std::floor(y);
    return {nx, ny, std::ceil(maxX()) - nx, std::ceil(maxY()) - ny};
}

Rect Rect::insetBy(double dx, double dy) const {
    if (isInfinite()) return *this;
    Rect r{x + dx, y + dy, width - 2 * dx, height - 2 * dy};
    return r.isEmpty() ? Rect{} : r;
}

Affine Affine::rotation(double radians) {
    double c = std::cos(radians), s = std::sin(radians);
    return {c, s, -s, c, 0, 0};
}

// Order matters: translation(1, 0) followed by scale(2, 2) gives tx = 2, the reverse order gives
// tx = 1.
Affine Affine::concatenating(const Affine& t) const {
    return {a * t.a + b * t.c,         a * t.b + b * t.d,         c * t.a + d * t.c,
            c * t.b + d * t.d,         tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

Affine Affine::inverted() const {
    double det = determinant();
    // A singular or non-finite transform comes back unchanged, with no signal to the caller.
    if (det == 0 || !std::isfinite(det)) return *this;
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Rect Affine::apply(const Rect& r) const {
    if (r.isEmpty()) return {};
    if (r.isInfinite()) return Rect::infinite();
    // All four corners are needed since a rotation can make any of them the extreme one: (0, 0, 4,
    // 2) turned by 90° becomes (-2, 0, 2, 4).
    Point p[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                  apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Point& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

namespace detail {

namespace {
// Converting an out-of-range double to int is undefined, so the limits are applied before the
// cast.
int clampCoord(double v) {
    if (!(v > -IRect::kLimit)) return -IRect::kLimit;  // also NaN
    if (v > IRect::kLimit) return IRect::kLimit;
    return static_cast<int>(v);
}
}  // namespace

IRect IRect::rounded(const Rect& r) {
    if (r.isEmpty()) return {};
    if (r.isInfinite()) return infinite();
    // Every edge uses the same floor(v + 0.5), so rectangles sharing an edge neither overlap nor
    // leave a gap. Edges 0.6 and 2.5 become 1 and 3; edges 0.6 and 0.8 both become 1, which leaves
    // nothing.
    IRect o{clampCoord(std::floor(r.minX() + 0.5)), clampCoord(std::floor(r.minY() + 0.5)),
            clampCoord(std::floor(r.maxX() + 0.5)), clampCoord(std::floor(r.maxY() + 0.5))};
    return o.empty() ? IRect{} : o;
}

IRect IRect::enclosing(const Rect& r) {
    if (r.isEmpty()) return {};
    if (r.isInfinite()) return infinite();
    // A hair of tolerance so that 1e-12 of floating-point noise does not add a pixel.
    constexpr double eps = 1e-9;
    IRect o{clampCoord(std::floor(r.minX() + eps)), clampCoord(std::floor(r.minY() + eps)),
            clampCoord(std::ceil(r.maxX() - eps)), clampCoord(std::ceil(r.maxY() - eps))};
    // A sliver thinner than the tolerance that starts on a whole edge ends up empty here.
    return o.empty() ? IRect{} : o;
}

IRect IRect::outset(int dx, int dy) const {
    if (empty()) return *this;
    auto grow = [](int v, int by) {
        // The sum is formed in 64 bits and then limited, so growing an infinite rectangle keeps
        // its edges at ±kLimit.
        long long n = static_cast<long long>(v) + by;
        return static_cast<int>(std::clamp<long long>(n, -kLimit, kLimit));
    };
    return {grow(x0, -dx), grow(y0, -dy), grow(x1, dx), grow(y1, dy)};
}

Rect IRect::toRect() const {
    if (empty()) return {};
    if (isInfinite()) return Rect::infinite();
    return {double(x0), double(y0), double(width()), double(height())};
}

}  // namespace detail
}  // namespace kelmo::pixel
