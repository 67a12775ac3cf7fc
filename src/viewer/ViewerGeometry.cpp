/*
 * Works out where the image lies in the view for a given zoom, and how zooming and panning change
 * that zoom. Scale counts display pixels per image pixel, so lengths in the view are image pixels
 * times scale divided by the display scale. The anchor is the point of the image, from 0 to 1 on
 * each axis, that is wanted at the view's centre. `place` does the shared arithmetic; `zoom` and
 * `pan` compute a new anchor and pass it through `clampedZoom`, whose result is meant for the next
 * `make`.
 */
#include "viewer/ViewerGeometry.h"

#include <algorithm>
#include <cmath>

namespace kelmo {

double clamp01(double v) {
    // Written as a negated test so that a value that is not a number also becomes 0.
    if (!(v >= 0)) return 0;
    if (v >= 1) return 1;
    return v;
}

double roundHalfAway(double v) { return std::round(v); }

double clampViewerScale(double scale, double fitScale) {
    // The range runs from the smaller of 1 and fit to the larger of 8 and twice fit: a fit of 0.25
    // allows 0.25 to 8, a fit of 5 allows 1 to 10. The lower end is at most 1 and the upper at
    // least 8, so they cannot cross.
    return std::max(std::min(1.0, fitScale), std::min(scale, std::max(2 * fitScale, 8.0)));
}

double viewerAxisOffset(double anchor, double imageLength, double viewLength, double displayScale) {
    const double d = displayScale;
    const double slack = viewLength - imageLength;
    if (viewLength >= imageLength) {
        // An image that fits ignores the anchor and is centred, on a whole display pixel: a slack
        // of 51 gives 25.5 at display scale 2 but 26 at 1.
        const double centred = roundHalfAway(slack / 2 * d) / d;
        return std::min(slack, std::max(0.0, centred));
    }
    const double wanted = roundHalfAway((viewLength / 2 - anchor * imageLength) * d) / d;
    // The limits keep the image's edges from coming inside the view. With a view of 100 and an
    // image of 400, anchor 0.5 gives -150, anchor 0 gives 0 instead of 50, and anchor 1 gives -300
    // instead of -350.
    return std::min(0.0, std::max(slack, wanted));
}

namespace {

struct Placement {
    double fitScale, scale;
    ViewRect imageRect;
};

// The shared core of make and clampedZoom: sizes raised to 1, the fit scale, the
// scale put through its range and the image's rectangle for an anchor.
Placement place(ViewSize view, ViewSize pixels, double d, std::optional<double> wanted, ViewPoint anchor) {
    // Raising the sizes to at least 1 keeps the divisions here and in the callers away from zero.
    const double vw = std::max(view.width, 1.0), vh = std::max(view.height, 1.0);
    const double pw = std::max(pixels.width, 1.0), ph = std::max(pixels.height, 1.0);
    d = std::max(d, 1.0);
    // A 1000 × 800 view at display scale 2 and a 4000 × 2000 image give min(0.25, 0.4) × 2 = 0.5,
    // and the image is then 4000 × 0.5 / 2 = 1000 wide.
    const double fit = std::min(vw / pw, vh / ph) * d;
    const double scale = clampViewerScale(wanted.value_or(fit), fit);
    const double w = pw * scale / d, h = ph * scale / d;
    return {fit, scale, {viewerAxisOffset(anchor.x, w, vw, d), viewerAxisOffset(anchor.y, h, vh, d), w, h}};
}

}  // namespace

ViewerLayout ViewerLayout::make(ViewSize viewSize, ViewSize pixelSize, double displayScale, const ViewerZoom& zoom) {
    ViewerLayout layout;
    layout.bounds = {0, 0, std::max(viewSize.width, 1.0), std::max(viewSize.height, 1.0)};
    layout.pixelSize = {std::max(pixelSize.width, 1.0), std::max(pixelSize.height, 1.0)};
    layout.displayScale = std::max(displayScale, 1.0);
    auto placed = place(viewSize, pixelSize, displayScale, zoom.scale, zoom.anchor);
    layout.fitScale = placed.fitScale;
    layout.scale = placed.scale;
    layout.imageRect = placed.imageRect;
    return layout;
}

ViewerZoom ViewerLayout::clampedZoom(double s, double ax, double ay) const {
    auto placed = place(bounds.width > 0 ? ViewSize{bounds.width, bounds.height} : ViewSize{1, 1}, pixelSize,
                        displayScale, s, {ax, ay});
    const ViewRect& r = placed.imageRect;
    // The anchor is read back from the placed rectangle, so it names what is really at the centre.
    // In a view of 100 with an image of 400, a wanted anchor of 1 comes back as (50 + 300) / 400 =
    // 0.875, and a later pan starts from there with no hidden excess.
    return {placed.scale, {clamp01((bounds.midX() - r.x) / r.width), clamp01((bounds.midY() - r.y) / r.height)}};
}

ViewerZoom ViewerLayout::zoom(double s, ViewPoint p) const {
    // At or below the fit scale the zoom has no scale of its own, so it follows the view when that
    // is resized. The small margin absorbs rounding.
    if (!std::isfinite(s) || s <= fitScale + 0.00001) return ViewerZoom::fit();
    // Limited before the anchor is computed, since the formula needs the scale that will really be
    // used.
    const double s2 = std::min(s, std::max(2 * fitScale, 8.0));
    const ViewPoint u = unitPoint(p);
    // Keeps the image point under `p` in place. With the view's centre at 50, `p` at 80 over the
    // image's middle and a new width of 400, the anchor is 0.5 - 30 / 400 = 0.425, which puts the
    // image at -120 and its middle at 80 again.
    const double ax = u.x + (bounds.midX() - p.x) * displayScale / (pixelSize.width * s2);
    const double ay = u.y + (bounds.midY() - p.y) * displayScale / (pixelSize.height * s2);
    return clampedZoom(s2, ax, ay);
}

ViewerZoom ViewerLayout::pan(double dx, double dy) const {
    // The drag is subtracted because moving the image right brings a point further left to the
    // centre: with a width of 400 at -150 in a view of 100, a drag of 40 gives anchor 0.4 and
    // offset -110.
    const double ax = clamp01((bounds.midX() - dx - imageRect.x) / imageRect.width);
    const double ay = clamp01((bounds.midY() - dy - imageRect.y) / imageRect.height);
    return clampedZoom(scale, ax, ay);
}

ViewRect ViewerLayout::visibleRect() const {
    const double x0 = std::max(imageRect.minX(), bounds.minX()), x1 = std::min(imageRect.maxX(), bounds.maxX());
    const double y0 = std::max(imageRect.minY(), bounds.minY()), y1 = std::min(imageRect.maxY(), bounds.maxY());
    // Without an overlap the result is an empty rectangle, not one with negative sides.
    if (!(x1 > x0) || !(y1 > y0)) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

ViewRect ViewerLayout::visibleRegion() const {
    const ViewRect v = visibleRect();
    const double left = clamp01((v.minX() - imageRect.minX()) / imageRect.width);
    const double top = clamp01((v.minY() - imageRect.minY()) / imageRect.height);
    const double right = clamp01((v.maxX() - imageRect.minX()) / imageRect.width);
    const double bottom = clamp01((v.maxY() - imageRect.minY()) / imageRect.height);
    const double c = kViewerDetailCell;
    // The region grows outward to whole cells: with a cell of 100, pixels 130 to 270 become 100 to
    // 300. Small pans therefore often give an equal request, which the detail task does not render
    // again. The far edges stop at the image's size, so the last cell may be partial.
    const double x0 = std::floor(left * pixelSize.width / c) * c;
    const double y0 = std::floor(top * pixelSize.height / c) * c;
    const double x1 = std::min(std::ceil(right * pixelSize.width / c) * c, pixelSize.width);
    const double y1 = std::min(std::ceil(bottom * pixelSize.height / c) * c, pixelSize.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

bool ViewerLayout::overflows() const {
    // The margin keeps rounding in an image that just fits from counting as overflow.
    return imageRect.width > bounds.width + 0.01 || imageRect.height > bounds.height + 0.01;
}

ViewPoint ViewerLayout::unitPoint(ViewPoint p) const {
    // A point outside the image is moved to its nearest edge, so `viewPoint` undoes this only for
    // points within the image.
    return {clamp01((p.x - imageRect.minX()) / imageRect.width), clamp01((p.y - imageRect.minY()) / imageRect.height)};
}

ViewPoint ViewerLayout::viewPoint(ViewPoint unit) const {
    return {imageRect.minX() + unit.x * imageRect.width, imageRect.minY() + unit.y * imageRect.height};
}

}  // namespace kelmo
