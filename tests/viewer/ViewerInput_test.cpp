/*
 * Checks the machine that turns mouse, scroll and magnify input into picks, split positions, zooms
 * and cursors. The machine acts on the state last given to update(), and a press fixes the kind of
 * drag until the release clears it. Its answers are proposals: a returned zoom takes effect only
 * when the caller builds a new layout and calls update() again. Several tests rely on this by
 * sending many inputs against one unchanged state.
 */
#include "viewer/ViewerInput.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelmo {
namespace {

// A 4000 × 3000 image in an 800 × 600 view at display scale 1 (fit 0.2).
ViewerInputState state(ViewerZoom zoom = ViewerZoom::fit()) {
    ViewerInputState s;
    s.layout = ViewerLayout::make({800, 600}, {4000, 3000}, 1, zoom);
    s.zoom = zoom;
    s.zoomable = true;
    return s;
}

// At scale 1 the image is 4000 by 3000 points, so it overflows the view on both axes and can be
// panned.
ViewerZoom zoomedIn() { return ViewerZoom{1.0, {0.5, 0.5}}; }

TEST(ViewerInput, PickReportsOnReleaseInsideOnly) {
    ViewerInputMachine m;
    auto s = state();
    s.picking = true;
    m.update(s);
    m.mouseDown({200, 150}, 1);
    EXPECT_EQ(m.mode(), ViewerInputMachine::Drag::pick);
    auto up = m.mouseUp({200, 150});
    ASSERT_TRUE(up.pick);
    // The pick is a fraction of the image: 200 / 800 and 150 / 600.
    EXPECT_DOUBLE_EQ(up.pick->x, 0.25);
    EXPECT_DOUBLE_EQ(up.pick->y, 0.25);
    EXPECT_FALSE(m.mode());
    EXPECT_FALSE(m.base());

    m.mouseDown({200, 150}, 1);
    // The fitted image ends at x 800, so this release is outside and the pick is given up.
    EXPECT_FALSE(m.mouseUp({900, 150}).pick);
    // A double click while picking neither picks at once nor zooms.
    auto twice = m.mouseDown({200, 150}, 2);
    EXPECT_FALSE(twice.zoom);
}

TEST(ViewerInput, DividerOnAFittedImageJumpsToTheClickAndStaysWithinItsRange) {
    ViewerInputMachine m;
    auto s = state();
    s.comparing = true;
    m.update(s);
    // No grab distance applies at fit: this press is 200 points from the divider and still takes
    // it.
    auto down = m.mouseDown({200, 300}, 1);
    ASSERT_TRUE(down.split);
    EXPECT_DOUBLE_EQ(*down.split, 0.25);
    struct Case {
        double x, split;
    } cases[] = {{400, 0.5}, {0, 0.03}, {10, 0.03}, {799, 0.97}, {5000, 0.97}, {-100, 0.03}};
    // The split is x / 800 held within 0.03 to 0.97, so 10 gives 0.0125 and is raised to 0.03. A
    // missing split becomes -1 and fails the comparison instead of throwing.
    for (auto c : cases) EXPECT_DOUBLE_EQ(m.mouseDragged({c.x, 300}).split.value_or(-1), c.split) << c.x;
    // Not a number has no place in the range and falls to the lower limit.
    EXPECT_DOUBLE_EQ(viewerSplit(std::nan(""), {0, 0, 100, 100}), 0.03);
    m.mouseUp({400, 300});
}

TEST(ViewerInput, DividerHandleStaysWholeInsideANarrowPicture) {
    // The handle is 31 points across: its centre keeps 15.5 points from either edge,
    // while the divider itself stays where the split puts it.
    struct Case {
        double split, width, handleX;
    } cases[] = {
        {0.5, 800, 400},      // a wide picture: on the divider
        {0.03, 800, 24},      // 24 points in is far enough
        {0.03, 300, 15.5},    // a narrow picture at the left limit: 9 points would cut it
        {0.97, 300, 284.5},   // and at the right limit
        {0.5, 300, 150},      // the middle of a narrow picture
        {0.03, 20, 10},       // narrower than the handle: centred
    };
    for (const auto& c : cases) {
        const double x = viewerDividerHandleX(c.split, c.width);
        EXPECT_DOUBLE_EQ(x, c.handleX) << c.split << " of " << c.width;
        // A 31-point handle cannot fit in the 20-point picture, so the edge checks are left out
        // there.
        if (c.width >= kDividerHandleDiameter) {
            EXPECT_GE(x - kDividerHandleDiameter / 2, 0) << c.split << " of " << c.width;
            EXPECT_LE(x + kDividerHandleDiameter / 2, c.width) << c.split << " of " << c.width;
        }
    }
}

TEST(ViewerInput, ZoomedInDividerGrabIsEighteenPointsElseAPan) {
    struct Case {
        double x;
        bool divider;
    } cases[] = {{400, true}, {417.9, true}, {382.1, true}, {418, false}, {300, false}};
    for (auto c : cases) {
        // A new machine for each case, as the press leaves a drag under way.
        ViewerInputMachine m;
        auto s = state(zoomedIn());
        s.comparing = true;
        m.update(s);
        // The divider is at 400 and the grab distance excludes its end: 417.9 takes the divider,
        // 418 is exactly 18 away and pans.
        auto down = m.mouseDown({c.x, 300}, 1);
        EXPECT_EQ(m.mode(), c.divider ? ViewerInputMachine::Drag::divider : ViewerInputMachine::Drag::pan) << c.x;
        EXPECT_EQ(down.cursor.has_value(), !c.divider) << c.x;
    }
}

TEST(ViewerInput, PanMeasuresFromTheLayoutOfThePress) {
    ViewerInputMachine m;
    auto s = state(zoomedIn());
    m.update(s);
    m.mouseDown({400, 300}, 1);
    auto first = m.mouseDragged({410, 300});
    ASSERT_TRUE(first.zoom);
    // The viewer updates the layout from the drag; the next drag still measures from the press.
    auto moved = s;
    moved.layout = ViewerLayout::make({800, 600}, {4000, 3000}, 1, *first.zoom);
    m.update(moved);
    auto second = m.mouseDragged({420, 300});
    // The pointer is 20 points from the press, so the pan is 20 from the first layout. Measured
    // from the updated one it would add up to 30.
    EXPECT_EQ(*second.zoom, s.layout.pan(20, 0));
    auto up = m.mouseUp({420, 300});
    EXPECT_EQ(up.cursor, ViewerCursor::openHand);
}

TEST(ViewerInput, WhileNotZoomableNothingZoomsButTheDividerMoves) {
    ViewerInputMachine m;
    auto s = state(zoomedIn());
    s.zoomable = false;
    s.comparing = true;
    m.update(s);
    EXPECT_FALSE(m.scroll({0, 1, false, false}, {400, 300}).zoom);
    EXPECT_FALSE(m.magnify(0.5, {400, 300}).zoom);
    EXPECT_FALSE(m.smartMagnify({400, 300}).zoom);
    EXPECT_FALSE(m.mouseDown({400, 300}, 2).zoom);
    m.mouseUp({400, 300});
    // This press is 300 points from the divider, where a zoomable image would start a pan.
    EXPECT_FALSE(m.mouseDown({100, 300}, 1).zoom);
    EXPECT_FALSE(m.mouseDragged({150, 300}).zoom);
    m.mouseUp({150, 300});
    m.mouseDown({400, 300}, 1);
    EXPECT_DOUBLE_EQ(m.mouseDragged({200, 300}).split.value_or(-1), 0.25);
}

TEST(ViewerInput, ScrollFactors) {
    ViewerInputMachine m;
    auto s = state(ViewerZoom{0.5, {0.5, 0.5}});
    m.update(s);
    const double base = s.layout.scale;
    // The scroll values are the horizontal and vertical amounts, whether it is a trackpad, and
    // whether Alt is held. There is no update() between the scrolls, so each factor is taken from
    // the same base.
    auto wheel = m.scroll({0, 1, false, false}, {400, 300});
    EXPECT_NEAR(*wheel.zoom->scale / base, 1.139, 0.001);
    auto alt = m.scroll({0, 10, true, true}, {400, 300});
    EXPECT_NEAR(*alt.zoom->scale / base, 1.083, 0.001);
    auto out = m.scroll({0, -1, false, false}, {400, 300});
    EXPECT_LT(*out.zoom->scale, base);
    // A trackpad without Alt pans an overflowing image 10 points down.
    auto pan = m.scroll({0, 10, true, false}, {400, 300});
    auto panned = ViewerLayout::make({800, 600}, {4000, 3000}, 1, *pan.zoom);
    EXPECT_NEAR(panned.imageRect.y - s.layout.imageRect.y, 10, 1e-9);
    // Outside the visible image the wheel does nothing.
    EXPECT_FALSE(m.scroll({0, 1, false, false}, {900, 300}).zoom);
}

TEST(ViewerInput, TrackpadScrollOnAFittedImageDoesNothing) {
    ViewerInputMachine m;
    m.update(state());
    // A fitted image does not overflow the view, so there is nothing to pan.
    EXPECT_FALSE(m.scroll({5, 10, true, false}, {400, 300}).zoom);
}

TEST(ViewerInput, DoubleClickShowsActualPixelsAboutThePointThenFits) {
    ViewerInputMachine m;
    m.update(state());
    auto in = m.mouseDown({400, 300}, 2);
    ASSERT_TRUE(in.zoom);
    EXPECT_DOUBLE_EQ(*in.zoom->scale, 1);
    EXPECT_DOUBLE_EQ(in.zoom->anchor.x, 0.5);
    m.mouseUp({400, 300});
    // Near the corner the edge wins.
    auto corner = m.mouseDown({1, 1}, 2);
    auto layout = ViewerLayout::make({800, 600}, {4000, 3000}, 1, *corner.zoom);
    // The clicked point is moved toward the centre, not kept under the pointer. It is 5 points
    // into the image at scale 1, which would put the left edge at 400 - 5 = 395, so it is held at
    // 0.
    EXPECT_DOUBLE_EQ(layout.imageRect.x, 0);
    EXPECT_DOUBLE_EQ(layout.imageRect.y, 0);
    m.mouseUp({1, 1});
    // Until this update the machine still saw a fitted image, which is why the corner click zoomed
    // in as well.
    m.update(state(*in.zoom));
    EXPECT_TRUE(m.mouseDown({400, 300}, 2).zoom->isFit());
    EXPECT_FALSE(m.mode());
}

TEST(ViewerInput, MagnifyToOrBelowFitEndsAtFit) {
    ViewerInputMachine m;
    m.update(state(ViewerZoom{0.3, {0.5, 0.5}}));
    // 0.3 × (1 - 0.5) = 0.15 is below the fit scale of 0.2; the next line gives 0.3 × 1.5 = 0.45.
    EXPECT_TRUE(m.magnify(-0.5, {400, 300}).zoom->isFit());
    EXPECT_NEAR(*m.magnify(0.5, {400, 300}).zoom->scale, 0.45, 1e-9);
}

TEST(ViewerInput, CursorsAndWhenTheyAreRecomputed) {
    ViewerInputMachine m;
    auto s = state(zoomedIn());
    s.comparing = true;
    // update() returns whether the cursors need recomputing: yes for the first state and for a
    // moved split, no for an equal state.
    EXPECT_TRUE(m.update(s));
    EXPECT_FALSE(m.update(s));
    EXPECT_EQ(m.cursorAt({400, 300}), ViewerCursor::resizeLeftRight);
    EXPECT_EQ(m.cursorAt({383, 300}), ViewerCursor::resizeLeftRight);
    EXPECT_EQ(m.cursorAt({420, 300}), ViewerCursor::openHand);
    s.split = 0.6;
    EXPECT_TRUE(m.update(s));
    s.picking = true;
    m.update(s);
    // The divider is now at 480, so without picking this point would show the open hand.
    EXPECT_EQ(m.cursorAt({400, 300}), ViewerCursor::crosshair);
    ViewerInputMachine fitted;
    fitted.update(state());
    EXPECT_EQ(fitted.cursorAt({400, 300}), ViewerCursor::arrow);
    // Without an input every handler does nothing; release still clears the drag.
    ViewerInputMachine empty;
    EXPECT_FALSE(empty.mouseDown({1, 1}, 1).zoom);
    EXPECT_FALSE(empty.scroll({0, 1, false, false}, {1, 1}).zoom);
    empty.mouseUp({1, 1});
    EXPECT_FALSE(empty.base());
}

}  // namespace
}  // namespace kelmo
