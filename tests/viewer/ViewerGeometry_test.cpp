/*
 * Checks the arithmetic that places an image in the view: fit scale, clamping, zooming about a
 * point, panning, and the region of image pixels to render. Most cases build a layout, ask it for
 * a new zoom, and build a second layout from that zoom to see where the image lands. Rectangles
 * are in view points and regions in image pixels, with the display scale between them. An anchor
 * is the image position, as a fraction of its size, that the view tries to keep at its centre.
 */
#include "viewer/ViewerGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelmo {
namespace {

// The default tolerance allows for expected values written to two decimals, such as 533.33.
void expectRect(const ViewRect& r, double x, double y, double w, double h, double tol = 0.01) {
    EXPECT_NEAR(r.x, x, tol);
    EXPECT_NEAR(r.y, y, tol);
    EXPECT_NEAR(r.width, w, tol);
    EXPECT_NEAR(r.height, h, tol);
}

// At display scale 2 the view is 1600 by 1200 device pixels, so the fit scale is 1600 / 4000 =
// 0.4.
ViewerLayout large(const ViewerZoom& zoom = ViewerZoom::fit()) {
    return ViewerLayout::make({800, 600}, {4000, 3000}, 2, zoom);
}

TEST(ViewerGeometry, LargeImageFitsAtPointFourWithTheWholeRegionVisible) {
    auto layout = large();
    EXPECT_DOUBLE_EQ(layout.fitScale, 0.4);
    EXPECT_DOUBLE_EQ(layout.scale, 0.4);
    expectRect(layout.imageRect, 0, 0, 800, 600);
    // Ten and a half 384-pixel cells would reach past 4000, so the region is cut at the image's
    // edge.
    expectRect(layout.visibleRegion(), 0, 0, 4000, 3000);
    EXPECT_DOUBLE_EQ(clampViewerScale(0.1, layout.fitScale), 0.4);
    EXPECT_DOUBLE_EQ(clampViewerScale(20, layout.fitScale), 8);
}

TEST(ViewerGeometry, ActualPixelsAboutTheCentreShowsTheCentralCells) {
    auto fitted = large();
    auto zoom = fitted.zoom(1, {400, 300});
    ASSERT_TRUE(zoom.scale);
    EXPECT_DOUBLE_EQ(*zoom.scale, 1);
    EXPECT_DOUBLE_EQ(zoom.anchor.x, 0.5);
    EXPECT_DOUBLE_EQ(zoom.anchor.y, 0.5);
    auto zoomed = large(zoom);
    expectRect(zoomed.imageRect, -600, -450, 2000, 1500);
    // The view shows pixels 1200 to 2800 across and 900 to 2100 down. Rounded outward to 384-pixel
    // cells that is 1152 to 3072 and 768 to 2304.
    expectRect(zoomed.visibleRegion(), 1152, 768, 1920, 1536);
}

TEST(ViewerGeometry, ZoomKeepsThePointUnderThePointer) {
    auto zoom = large().zoom(1, {100, 100});
    // The pointer is over 0.125 of the width, which is 250 points into the 2000-point image at
    // scale 1. The left edge lands at 100 - 250 = -150, so the view's centre is at (400 + 150) /
    // 2000 = 0.275.
    EXPECT_NEAR(zoom.anchor.x, 0.275, 1e-9);
    EXPECT_NEAR(zoom.anchor.y, 0.3, 1e-9);
    auto unit = large(zoom).unitPoint({100, 100});
    EXPECT_NEAR(unit.x, 0.125, 1e-4);
    EXPECT_NEAR(unit.y, 0.16667, 1e-4);
}

TEST(ViewerGeometry, ClampedZoomAtTheCornerLeavesNoGap) {
    auto zoom = large().clampedZoom(1, 0, 0);
    // Half the view over the image size, 400 / 2000, is the smallest anchor that leaves no gap at
    // the left.
    EXPECT_DOUBLE_EQ(zoom.anchor.x, 0.2);
    EXPECT_DOUBLE_EQ(zoom.anchor.y, 0.2);
    expectRect(large(zoom).imageRect, 0, 0, 2000, 1500);
}

TEST(ViewerGeometry, SmallImageIsCentredOnWholePixelsAndMayShowActualPixels) {
    auto fitted = ViewerLayout::make({800, 600}, {300, 200}, 1, ViewerZoom::fit());
    EXPECT_NEAR(fitted.fitScale, 2.6667, 1e-4);
    // The width decides the fit, 800 / 300. The height is then 533.33, and the 33.33 left above it
    // is rounded to a whole pixel.
    expectRect(fitted.imageRect, 0, 33, 800, 533.33);
    auto actual = ViewerLayout::make({800, 600}, {300, 200}, 1, ViewerZoom{1.0, {0.5, 0.5}});
    EXPECT_DOUBLE_EQ(actual.scale, 1);
    expectRect(actual.imageRect, 250, 200, 300, 200);
    // Below 1 the range stops at actual pixels.
    auto tiny = ViewerLayout::make({800, 600}, {300, 200}, 1, ViewerZoom{0.5, {0.5, 0.5}});
    EXPECT_DOUBLE_EQ(tiny.scale, 1);
}

TEST(ViewerGeometry, AxisOffsetRoundsHalvesAwayFromZeroOnDevicePixels) {
    // Centring gives (800 - 699) / 2 = 50.5. That is half a pixel at display scale 1 but a whole
    // device pixel at 2, so it stays there.
    EXPECT_DOUBLE_EQ(viewerAxisOffset(0.5, 699, 800, 1), 51);
    EXPECT_DOUBLE_EQ(viewerAxisOffset(0.5, 699, 800, 2), 50.5);
    EXPECT_DOUBLE_EQ(roundHalfAway(-50.5), -51);
    // Overflowing: the edges never come inside the view.
    EXPECT_DOUBLE_EQ(viewerAxisOffset(0, 2000, 800, 1), 0);
    EXPECT_DOUBLE_EQ(viewerAxisOffset(1, 2000, 800, 1), -1200);
}

TEST(ViewerGeometry, ZoomAtOrBelowFitOrNotFiniteGivesFit) {
    auto layout = large();
    const double cases[] = {0.4, 0.40001, 0.2, -1, std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
    // Not finite gives fit rather than the upper limit, while a finite 50 is capped at 8. Scales a
    // hair above 0.4 also count as fit.
    for (double s : cases) EXPECT_TRUE(layout.zoom(s, {400, 300}).isFit()) << s;
    EXPECT_FALSE(layout.zoom(0.40002, {400, 300}).isFit());
    EXPECT_DOUBLE_EQ(*layout.zoom(50, {400, 300}).scale, 8);
}

TEST(ViewerGeometry, PanStopsAtTheEdgesAndKeepsAFittingAxisCentred) {
    auto zoomed = large(ViewerZoom{1.0, {0.5, 0.5}});
    auto far = large(zoomed.pan(5000, 5000));
    expectRect(far.imageRect, 0, 0, 2000, 1500);
    // The lowest offsets are 800 - 2000 and 600 - 1500, where the far edges meet the view's.
    auto other = large(zoomed.pan(-5000, -5000));
    expectRect(other.imageRect, -1200, -900, 2000, 1500);
    // A wide image zoomed so its height fits: vertical pans leave it centred.
    auto wide = ViewerLayout::make({800, 600}, {4000, 1000}, 1, ViewerZoom{0.4, {0.5, 0.5}});
    auto panned = ViewerLayout::make({800, 600}, {4000, 1000}, 1, wide.pan(0, 200));
    EXPECT_DOUBLE_EQ(panned.imageRect.y, wide.imageRect.y);
    // A pan at fit scale stores a present scale equal to fit.
    auto fitPan = large().pan(10, 10);
    ASSERT_TRUE(fitPan.scale);
    EXPECT_DOUBLE_EQ(*fitPan.scale, 0.4);
}

TEST(ViewerGeometry, RegionStaysOnItsCellsWhilePanningWithinOne) {
    auto zoomed = large(ViewerZoom{1.0, {0.5, 0.5}});
    auto nudged = large(zoomed.pan(2, 2));
    EXPECT_EQ(zoomed.visibleRegion(), nudged.visibleRegion());
    // 300 points are 600 pixels here, so the left of the view moves from pixel 1200 to 600 and the
    // region starts at 384 instead of 1152.
    auto moved = large(zoomed.pan(300, 0));
    EXPECT_NE(zoomed.visibleRegion(), moved.visibleRegion());
}

TEST(ViewerGeometry, DegenerateSizesAreRaisedToOne) {
    // Zero and negative sizes would otherwise end up as divisors in the scale.
    auto layout = ViewerLayout::make({0, -5}, {0, 0}, 0, ViewerZoom::fit());
    EXPECT_EQ(layout.bounds, (ViewRect{0, 0, 1, 1}));
    EXPECT_EQ(layout.pixelSize, (ViewSize{1, 1}));
    EXPECT_DOUBLE_EQ(layout.displayScale, 1);
    EXPECT_TRUE(std::isfinite(layout.scale));
    EXPECT_DOUBLE_EQ(clamp01(std::numeric_limits<double>::quiet_NaN()), 0);
}

}  // namespace
}  // namespace kelmo
