/*
 * Checks the zoom arithmetic by itself: the next step up or down, the toggle, the fixed
 * percentages and the label. Each test builds a layout for a chosen fit and scale and compares the
 * returned zoom, where an empty scale means fit. The layout gives the scale in effect, while the
 * stored zoom tells fit apart from an explicit scale of the same size.
 */
#include "viewer/ViewerZoomSteps.h"

#include <gtest/gtest.h>

namespace kelmo {
namespace {

using namespace ViewerZoomSteps;

// An 800 × 600 view at display scale 1 whose image fits at `fit`.
ViewerLayout layoutAt(double fit, std::optional<double> scale) {
    ViewSize pixels{800 / fit, 600 / fit};
    return ViewerLayout::make({800, 600}, pixels, 1, ViewerZoom{scale, {0.5, 0.5}});
}

// A step that would land at or below the fit becomes fit: at fit 0.75, going down from 1 reaches
// 0.75 and so returns fit. A scale of 1.0005 counts as 1, otherwise zooming out would move to 1
// and seem to do nothing.
TEST(ViewerZoomSteps, StepTable) {
    struct Case {
        double fit, scale, out, in;  // out 0: fit
    } cases[] = {
        {0.4, 1, 0.75, 1.5},  {0.4, 1.0005, 0.75, 1.5}, {0.75, 1, 0, 1.5},  {0.6, 0.75, 0, 1},
        {0.2, 0.25, 0, 0.5},  {0.1, 0.125, 0, 0.25},    {0.4, 6, 4, 8},     {0.4, 3, 2, 4},
    };
    for (const auto& c : cases) {
        auto layout = layoutAt(c.fit, c.scale);
        // Confirms that the layout took the scale over unchanged; a clamped one would test another
        // row than the table says.
        ASSERT_NEAR(layout.scale, c.scale, 1e-9);
        auto out = zoomOut(layout);
        if (c.out == 0)
            EXPECT_TRUE(out.isFit()) << c.fit << " " << c.scale;
        else
            EXPECT_DOUBLE_EQ(out.scale.value_or(-1), c.out) << c.fit << " " << c.scale;
        // A missing scale turns into -1, which matches no row, so an unexpected fit fails the
        // check instead of reading an empty optional.
        EXPECT_DOUBLE_EQ(zoomIn(layout).scale.value_or(-1), c.in) << c.fit << " " << c.scale;
    }
}

TEST(ViewerZoomSteps, FittedAtPointFourZoomsInToHalfAboutTheCentre) {
    auto layout = layoutAt(0.4, std::nullopt);
    auto in = zoomIn(layout);
    EXPECT_DOUBLE_EQ(*in.scale, 0.5);
    EXPECT_DOUBLE_EQ(in.anchor.x, 0.5);
    EXPECT_FALSE(canZoomOut(ViewerZoom::fit()));
    EXPECT_EQ(percentageText(layout, ViewerZoom::fit()), "Fit");
}

TEST(ViewerZoomSteps, AtEightOrMoreZoomInIsDisabledAndTheLabelStillCounts) {
    // A 40 × 30 image fits at 20: the range reaches 40.
    auto layout = ViewerLayout::make({800, 600}, {40, 30}, 1, ViewerZoom{10.0, {0.5, 0.5}});
    // The scale is not cut to the top step of 8, so the label can read 1000% while zooming in is
    // off.
    EXPECT_DOUBLE_EQ(layout.scale, 10);
    EXPECT_FALSE(canZoomIn(layout));
    EXPECT_EQ(percentageText(layout, ViewerZoom{10.0, {0.5, 0.5}}), "1000%");
    EXPECT_TRUE(canZoomIn(layoutAt(0.4, 7.99)));
}

TEST(ViewerZoomSteps, MenuEntriesBelowFitAreDisabledExceptActualPixels) {
    auto layout = layoutAt(0.6, std::nullopt);
    EXPECT_FALSE(isPercentEnabled(layout, 50));
    for (int p : {100, 200, 400, 800}) EXPECT_TRUE(isPercentEnabled(layout, p)) << p;
    // The fit is the smaller of 800 / 300 and 600 / 200, about 2.67. Both entries lie below it,
    // but 100% stays available.
    auto small = ViewerLayout::make({800, 600}, {300, 200}, 1, ViewerZoom::fit());
    EXPECT_TRUE(isPercentEnabled(small, 100));
    EXPECT_FALSE(isPercentEnabled(small, 200));
}

TEST(ViewerZoomSteps, ToggleGoesToActualPixelsAndBack) {
    auto fitted = layoutAt(0.4, std::nullopt);
    auto actual = toggle(fitted, ViewerZoom::fit());
    EXPECT_DOUBLE_EQ(*actual.scale, 1);
    EXPECT_TRUE(toggle(layoutAt(0.4, 1), actual).isFit());
    EXPECT_EQ(percent(fitted, 100), actual);
    EXPECT_DOUBLE_EQ(*percent(fitted, 200).scale, 2);
    // A small image: actual pixels are smaller than fitted.
    auto small = ViewerLayout::make({800, 600}, {300, 200}, 1, ViewerZoom::fit());
    EXPECT_DOUBLE_EQ(*toggle(small, ViewerZoom::fit()).scale, 1);
}

TEST(ViewerZoomSteps, LabelShowsFitOnlyForTheStoredFitZoom) {
    auto layout = layoutAt(0.4, std::nullopt);
    // Panning keeps the scale of 0.4 but stores it explicitly, so the label changes from “Fit” to
    // “40%”.
    auto panned = layout.pan(5, 5);
    EXPECT_EQ(percentageText(ViewerLayout::make({800, 600}, layout.pixelSize, 1, panned), panned), "40%");
    // 2.125 is exact in binary, so 212.5 is a true tie, and it rounds up.
    EXPECT_EQ(percentageText(layoutAt(0.4, 2.125), ViewerZoom{2.125, {0.5, 0.5}}), "213%");
}

}  // namespace
}  // namespace kelmo
