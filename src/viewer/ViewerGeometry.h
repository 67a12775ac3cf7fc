#pragma once
// The viewer's geometry without a window: how a picture of some pixel size sits in a
// view of some size in points at a zoom. Scales are device pixels per picture pixel,
// so 1 shows every picture pixel on one device pixel.
#include <optional>

namespace kelmo {

struct ViewerSize {
    double width = 0, height = 0;
    friend bool operator==(const ViewerSize&, const ViewerSize&) = default;
};
struct ViewerPoint {
    double x = 0, y = 0;
    friend bool operator==(const ViewerPoint&, const ViewerPoint&) = default;
};
struct ViewerRect {
    double x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const ViewerRect&, const ViewerRect&) = default;
};

// A scale (none: fit the view) and the picture point, in unit coordinates, that
// stays at the view's centre.
struct ViewerZoom {
    std::optional<double> scale;
    ViewerPoint anchor{0.5, 0.5};
    friend bool operator==(const ViewerZoom&, const ViewerZoom&) = default;
};

struct ViewerLayout {
    ViewerRect view;       // origin (0, 0), the view's size in points
    ViewerSize picture;    // pixels
    double displayScale = 1;
    double fit = 1;        // the scale that fits the picture in the view
    double scale = 1;      // the scale shown
    ViewerRect rect;       // the picture in view points
};

// The origin of the picture on one axis: centred where it fits; otherwise with the
// anchor at the view's centre, clamped so that no gap opens; snapped to device pixels.
double viewerAxisOffset(double anchor, double length, double viewLength, double displayScale);

// The layout of a picture at a zoom; while playing, always fitted and centred. The
// requested scale is limited to max(2 × fit, 8) and then raised to min(1, fit); sides
// under 1 (pixels or points) count as 1, a display scale under 1 as 1.
ViewerLayout viewerLayout(ViewerSize picture, ViewerSize view, double displayScale, const ViewerZoom& zoom,
                          bool playing);

}  // namespace kelmo
