#pragma once
// The viewer's zoom state and its geometry for one view update. View coordinates are
// points with the origin at the viewer's top left and y growing downward; image
// pixels and unit image coordinates (0 to 1) also count from the image's top left.
// A scale is device pixels per image pixel (1 = actual pixels); the display scale is
// device pixels per point, never below 1. Rectangles reuse the picture geometry's
// plain Rect, read here with y growing downward. Pure arithmetic, no allocation.
#include <optional>

#include "platform/pixel/Geometry.h"

namespace kelmo {

using ViewRect = pixel::Rect;
using ViewPoint = pixel::Point;
using ViewSize = pixel::Size;

// 0 below 0 or for a value that is not a number, 1 at 1 or more, else the value.
double clamp01(double v);
// Nearest whole number, halves away from zero.
double roundHalfAway(double v);

// What the user chose: fit (no scale) or a scale with the image point placed at the
// view's centre as far as the edges allow.
struct ViewerZoom {
    std::optional<double> scale;
    ViewPoint anchor{0.5, 0.5};

    static ViewerZoom fit() { return {}; }
    bool isFit() const { return *this == fit(); }
    friend bool operator==(const ViewerZoom&, const ViewerZoom&) = default;
};

// The image's origin along one axis relative to the view's, in points: centred on a
// device pixel where the image fits, otherwise the anchor at the centre with no gap at
// either edge.
double viewerAxisOffset(double anchor, double imageLength, double viewLength, double displayScale);

// Where the image lands for one view size. Built once per update, never changed.
struct ViewerLayout {
    ViewRect bounds;
    ViewSize pixelSize;
    double displayScale = 1;
    double fitScale = 1;
    double scale = 1;
    ViewRect imageRect;

    static ViewerLayout make(ViewSize viewSize, ViewSize pixelSize, double displayScale, const ViewerZoom& zoom);

    // The zoom at scale `s` (put through the scale range) that shows the unit image
    // point (ax, ay) at the view's centre, as far as the edges allow.
    ViewerZoom clampedZoom(double s, double ax, double ay) const;
    // The zoom at scale `s` that keeps the image point under `point` in place; the fit
    // zoom at or below fit, or for a scale that is not finite.
    ViewerZoom zoom(double s, ViewPoint point) const;
    // The zoom at the current scale with the image moved by (dx, dy) points.
    ViewerZoom pan(double dx, double dy) const;
    // The visible part of the image in image pixels, widened outward to whole
    // 384-pixel cells so that it stays unchanged while the user pans within a cell.
    ViewRect visibleRegion() const;

    // The image's rectangle cut to the view.
    ViewRect visibleRect() const;
    // The image is larger than the view along some axis.
    bool overflows() const;
    // The unit image point under a view point, each coordinate clamped to 0..1.
    ViewPoint unitPoint(ViewPoint p) const;
    // The view point that shows a unit image point.
    ViewPoint viewPoint(ViewPoint unit) const;

    friend bool operator==(const ViewerLayout&, const ViewerLayout&) = default;
};

// The smallest and largest scales allowed for a layout whose fit scale is `fitScale`.
double clampViewerScale(double scale, double fitScale);

inline constexpr double kViewerDetailCell = 384;

}  // namespace kelmo
