#pragma once
// Points, sizes, rectangles and affine transforms of picture space. Picture space has its
// origin at the bottom left and y growing upwards; a bitmap's first row is the top
// row of the rectangle it shows. Transforms follow the usual 2-D graphics
// convention: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kelmo::pixel {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// A width and a height in pixels.
struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle of picture space. Infinite extents (a picture clamped to its edges, a
// gradient) are one fixed huge rectangle, so intersections with finite ones work.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    static constexpr double kInfiniteOrigin = -1.0e300 / 2;
    static constexpr double kInfiniteSize = 1.0e300;
    static Rect infinite() { return {kInfiniteOrigin, kInfiniteOrigin, kInfiniteSize, kInfiniteSize}; }

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    bool isInfinite() const { return width >= kInfiniteSize / 2 || height >= kInfiniteSize / 2; }
    // Empty when it covers no area, or when a side is not a number.
    bool isEmpty() const { return !(width > 0) || !(height > 0); }

    Rect intersection(const Rect& o) const;
    Rect united(const Rect& o) const;
    // The smallest rectangle with whole-pixel edges that contains this one.
    Rect integral() const;
    Rect insetBy(double dx, double dy) const;
    bool contains(Point p) const { return p.x >= x && p.x < maxX() && p.y >= y && p.y < maxY(); }

    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine identity() { return {}; }
    static Affine translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Counter-clockwise by `radians` in picture space (y up).
    static Affine rotation(double radians);

    // This transform followed by `then`.
    Affine concatenating(const Affine& then) const;
    // `translation/scale/rotation` applied first, then this transform (the order of
    // the familiar translate-by, scale-by and rotate-by helpers).
    Affine translatedBy(double x, double y) const { return translation(x, y).concatenating(*this); }
    Affine scaledBy(double sx, double sy) const { return scale(sx, sy).concatenating(*this); }
    Affine rotatedBy(double radians) const { return rotation(radians).concatenating(*this); }
    Affine inverted() const;

    double determinant() const { return a * d - b * c; }
    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The bounding box of the transformed rectangle; an infinite one stays infinite.
    Rect apply(const Rect& r) const;

    friend bool operator==(const Affine&, const Affine&) = default;
};

namespace detail {

// Whole-pixel rectangle [x0, x1) × [y0, y1) used inside the renderer. Coordinates are
// limited to ±kLimit, which stands for infinity.
struct IRect {
    static constexpr int kLimit = 1 << 29;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    static IRect infinite() { return {-kLimit, -kLimit, kLimit, kLimit}; }
    // Edges rounded to the nearest whole pixel: a pixel belongs to the rectangle when
    // its centre lies inside it.
    static IRect rounded(const Rect& r);
    // The smallest whole-pixel rectangle containing r.
    static IRect enclosing(const Rect& r);

    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    bool isInfinite() const { return x0 <= -kLimit || y0 <= -kLimit || x1 >= kLimit || y1 >= kLimit; }
    std::int64_t area() const { return empty() ? 0 : std::int64_t(width()) * height(); }
    IRect intersect(const IRect& o) const {
        IRect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
        return r.empty() ? IRect{} : r;
    }
    IRect unite(const IRect& o) const {
        if (empty()) return o;
        if (o.empty()) return *this;
        return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
    IRect outset(int dx, int dy) const;
    bool contains(const IRect& o) const { return o.x0 >= x0 && o.y0 >= y0 && o.x1 <= x1 && o.y1 <= y1; }
    Rect toRect() const;
    friend bool operator==(const IRect&, const IRect&) = default;
};

}  // namespace detail
}  // namespace kelmo::pixel
