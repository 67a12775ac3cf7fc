/*
 * Checks where TimelineCanvas::compositeLayer puts a picture and how it mixes it with the canvas
 * it is given. The canvas is passed by reference and replaced by the combined image, so tests read
 * either its extent, for geometry, or its rendered pixels, for colour. Poses measure x and y as
 * fractions of the canvas with y running down, while image space has y running up.
 */
#include "timeline/model/TimelineCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/pixel/Image.h"
#include "platform/pixel/RenderContext.h"

namespace kelmo {
namespace {

using pixel::Image;
using pixel::Rect;

Image patch(double w, double h, pixel::Color color) { return Image::constant(color).cropped({0, 0, w, h}); }

// Returns four floats per pixel, row after row. Only 4 × width values are taken from each row, so
// any padding in the bitmap is left out and pixel (column, row) starts at 4 × (row × width +
// column).
std::vector<float> renderAt(const Image& image, const Rect& r) {
    const pixel::Bitmap out = pixel::RenderContext::shared().render(image, r, pixel::PixelFormat::RGBAf,
                                                                   pixel::ColorSpace::extendedLinearSRGB());
    std::vector<float> v;
    for (int y = 0; y < out.height(); ++y) v.insert(v.end(), out.row<float>(y), out.row<float>(y) + 4 * out.width());
    return v;
}

ClipMotion staticMotion(LayerPose pose, bool fill = false, LayerBlend blend = LayerBlend::normal) {
    ClipMotion m;
    m.pose = pose;
    m.fill = fill;
    m.blend = blend;
    return m;
}

// The rectangle a picture lands on when composited onto the empty canvas.
Rect placedRect(const Image& picture, const ClipMotion& motion, double w, double h) {
    Image canvas;
    // Composited onto an empty image, so the resulting extent comes from the layer alone after
    // cutting to the canvas. Fractional edges widen to whole pixels: 656.25 to 1,263.75 becomes
    // 656 to 1,264.
    TimelineCanvas::compositeLayer(picture, motion, canvas, 0, w, h, {0, 0, w, h});
    return canvas.extent();
}

TEST(TimelineCanvasCompositing, FitUsesTheSmallerScaleAndFillTheLarger) {
    const Image wide = patch(1920, 1080, {1, 1, 1, 1});
    // 1,920 × 1,080 fitted to 1,080 × 1,920: ×0.5625, so 1,080 × 607.5 centred.
    EXPECT_EQ(placedRect(wide, staticMotion({}), 1080, 1920), (Rect{0, 656, 1080, 608}));
    // Filled: ×1,920 ÷ 1,080, wider than the canvas, cut to it.
    EXPECT_EQ(placedRect(wide, staticMotion({}, true), 1080, 1920), (Rect{0, 0, 1080, 1920}));
    // Half the pose scale on top of the fill: 1,706.7 × 960 centred, cut at the sides.
    LayerPose half;
    half.scale = 0.5;
    EXPECT_EQ(placedRect(wide, staticMotion(half, true), 1080, 1920), (Rect{0, 480, 1080, 960}));
    // The canvas's own aspect covers it exactly.
    EXPECT_EQ(placedRect(wide, staticMotion({}), 960, 540), (Rect{0, 0, 960, 540}));
}

TEST(TimelineCanvasCompositing, NothingToDrawLeavesTheCanvasAsItWas) {
    const Image canvas0 = patch(100, 50, {0.2, 0.3, 0.4, 1});
    const Image picture = patch(100, 50, {1, 0, 0, 1});
    LayerPose offRight;
    // An x of 3 puts the centre at 300 on a canvas 100 wide, too far right for any part of the
    // picture to show.
    offRight.x = 3;
    LayerPose transparent;
    transparent.opacity = 0;
    LayerPose negative;
    negative.opacity = -0.5;
    LayerPose notANumber;
    // NaN compares false with everything, so a check for opacity at or below 0 would not catch it
    // by itself.
    notANumber.opacity = std::nan("");
    struct Case {
        const char* name;
        Image picture;
        LayerPose pose;
    };
    const Case cases[] = {{"off the canvas", picture, offRight},    {"opacity 0", picture, transparent},
                          {"negative opacity", picture, negative}, {"NaN opacity", picture, notANumber},
                          {"empty picture", Image(), LayerPose{}}};
    for (const Case& c : cases) {
        Image canvas = canvas0;
        TimelineCanvas::compositeLayer(c.picture, staticMotion(c.pose), canvas, 0, 100, 50, {0, 0, 100, 50});
        // Compares how the images are built, not their pixels: the canvas must be left alone, not
        // merely composited with something invisible.
        EXPECT_TRUE(canvas.isSameRecipe(canvas0)) << c.name;
    }
}

TEST(TimelineCanvasCompositing, OpacityScalesEveryPremultipliedChannel) {
    const pixel::Color under{0.2, 0.4, 0.6, 1};
    const pixel::Color over{1, 0.5, 0, 1};
    for (double opacity : {1.0, 0.5, 0.25}) {
        Image canvas = patch(8, 8, under);
        LayerPose pose;
        pose.opacity = opacity;
        TimelineCanvas::compositeLayer(patch(8, 8, over), staticMotion(pose), canvas, 0, 8, 8, {0, 0, 8, 8});
        // Pixel 27 of the 8 × 8 result is column 3 in row 3, away from the edges. At opacity 0.25
        // its red is 1 × 0.25 + 0.2 × 0.75 = 0.4, and alpha stays 1 over the opaque canvas.
        const std::vector<float> px = renderAt(canvas, {0, 0, 8, 8});
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(px[std::size_t(4 * 27 + c)], over[std::size_t(c)] * opacity + under[std::size_t(c)] * (1 - opacity),
                        1.0 / 255)
                << opacity << " channel " << c;
    }
}

TEST(TimelineCanvasCompositing, YZeroPutsTheCentreOnTheTopEdgeAndOneOnTheBottom) {
    const Image picture = patch(100, 100, {1, 1, 1, 1});
    LayerPose top;
    top.y = 0;
    top.scale = 0.2;
    // 20 × 20 centred at (50, 100) in y-up picture space: only its lower half shows.
    EXPECT_EQ(placedRect(picture, staticMotion(top), 100, 100), (Rect{40, 90, 20, 10}));
    // Moving y from 0 to 1 puts the centre at image height 0, so the upper half remains, at the
    // bottom of the canvas.
    LayerPose bottom = top;
    bottom.y = 1;
    EXPECT_EQ(placedRect(picture, staticMotion(bottom), 100, 100), (Rect{40, 0, 20, 10}));
}

TEST(TimelineCanvasCompositing, RotationTurnsClockwiseOnScreen) {
    // A 40 × 10 bar turned by 90° stands upright; its top-left quarter (red) ends up
    // at the top right when turned clockwise.
    Image bar = patch(20, 5, {1, 0, 0, 1}).translated(0, 5).composited(patch(40, 10, {0, 0, 1, 1}));
    LayerPose pose;
    pose.rotation = 90;
    pose.scale = 0.4;  // fitted ×2.5 to 100 × 100, so the pose brings it back to 1
    // The upright bar covers x 45 to 55 and y 30 to 70. Clockwise, its left half goes to the top
    // and its top half to the right, so x 52 is red and x 46 blue. Turned the other way, red would
    // be at the bottom left and both samples would be blue.
    Image canvas = patch(100, 100, {0, 0, 0, 1});
    TimelineCanvas::compositeLayer(bar, staticMotion(pose), canvas, 0, 100, 100, {0, 0, 100, 100});
    // Screen top-right of the upright bar: x 52.5, y 67.5 in y-up space.
    const std::vector<float> redCorner = renderAt(canvas, {52, 67, 1, 1});
    const std::vector<float> otherCorner = renderAt(canvas, {46, 67, 1, 1});
    EXPECT_NEAR(redCorner[0], 1, 1.0 / 255);
    EXPECT_NEAR(otherCorner[0], 0, 1.0 / 255);
    EXPECT_NEAR(otherCorner[2], 1, 1.0 / 255);
}

TEST(TimelineCanvasCompositing, ExtentIsTheUnionAfterNormalAndTheClipAfterOtherModes) {
    LayerPose small;
    small.scale = 0.5;
    small.x = 0.25;
    // Reaches from −100 to 200, beyond the 100 × 100 clip on both sides. Normal blending must keep
    // these outer parts, while the other modes cut the result to the clip.
    const Image wider = patch(300, 100, {0, 0, 0, 1}).translated(-100, 0);
    for (LayerBlend blend : allLayerBlends()) {
        Image canvas = wider;
        TimelineCanvas::compositeLayer(patch(100, 100, {1, 1, 1, 1}), staticMotion(small, false, blend), canvas, 0,
                                       100, 100, {0, 0, 100, 100});
        const Rect expected = blend == LayerBlend::normal ? Rect{-100, 0, 300, 100} : Rect{0, 0, 100, 100};
        EXPECT_EQ(canvas.extent(), expected) << rawValue(blend);
    }
}

TEST(TimelineCanvasCompositing, BlendsOnSolidPatchesFollowTheirFormulas) {
    using Formula = std::function<double(double, double)>;  // (layer, background)
    struct Case {
        LayerBlend blend;
        Formula f;
    };
    // Overlay switches on the background. With 0.25 below, 0.8 gives 2 × 0.8 × 0.25 = 0.4; with
    // 0.7 below, 0.3 gives 1 − 2 × 0.7 × 0.3 = 0.58. At exactly 0.5 both branches return the
    // layer's own value. Add reaches 0.8 + 0.25 = 1.05 and must not be clamped, which the float
    // render in an extended colour space can show.
    const Case cases[] = {
        {LayerBlend::screen, [](double a, double b) { return a + b - a * b; }},
        {LayerBlend::multiply, [](double a, double b) { return a * b; }},
        {LayerBlend::overlay, [](double a, double b) { return b <= 0.5 ? 2 * a * b : 1 - 2 * (1 - a) * (1 - b); }},
        {LayerBlend::lighten, [](double a, double b) { return std::max(a, b); }},
        {LayerBlend::darken, [](double a, double b) { return std::min(a, b); }},
        {LayerBlend::add, [](double a, double b) { return a + b; }},
    };
    // Both colours are opaque, so the formulas apply without any weighting by alpha.
    const pixel::Color layer{0.8, 0.3, 0.55, 1};
    const pixel::Color background{0.25, 0.7, 0.5, 1};
    for (const Case& c : cases) {
        Image canvas = patch(16, 16, background);
        TimelineCanvas::compositeLayer(patch(16, 16, layer), staticMotion({}, false, c.blend), canvas, 0, 16, 16,
                                       {0, 0, 16, 16});
        const std::vector<float> px = renderAt(canvas, {0, 0, 16, 16});
        for (std::size_t i = 0; i < px.size(); i += 4)
            for (std::size_t ch = 0; ch < 3; ++ch)
                ASSERT_NEAR(px[i + ch], c.f(layer[ch], background[ch]), 1.0 / 255)
                    << rawValue(c.blend) << " pixel " << i / 4 << " channel " << ch;
    }
}

TEST(TimelineCanvasCompositing, TheMotionsPoseAtTheTimeIsUsed) {
    ClipMotion moving = staticMotion({});
    LayerPose left;
    left.x = 0.25;
    left.scale = 0.5;
    LayerPose right = left;
    right.x = 0.75;
    moving.keys = {{0, left}, {2, right}};
    Image canvas;
    // Time 2 selects the right-hand key: a 50 × 50 picture centred at (75, 50), so it starts at x
    // 50. The left key would give x 0, and the static pose would fill the canvas.
    TimelineCanvas::compositeLayer(patch(100, 100, {1, 1, 1, 1}), moving, canvas, 2, 100, 100, {0, 0, 100, 100});
    EXPECT_EQ(canvas.extent(), (Rect{50, 25, 50, 50}));
}

}  // namespace
}  // namespace kelmo
