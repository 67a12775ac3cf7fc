// The canvas of one exported frame, composed by the player's composition: background,
// fit and fill, the bars over everything, and when a layer is drawn.
#include "engine/cubes/CubeApply.h"
#include "platform/pixel/RenderContext.h"
#include "timeline/player/LayerSamples.h"
#include "timeline/player/TimelineComposition.h"

#include <gtest/gtest.h>

namespace kelmo {
namespace {


// The crop gives the constant colour an extent of w × h at the origin, which the fitting needs.
// Components run from 0 to 1.
pixel::Image solid(double w, double h, double r, double g, double b) {
    return pixel::Image::constant({r, g, b, 1}).cropped({0, 0, w, h});
}

// Renders the area from the origin to 8-bit sRGB, so results compare as exact bytes.
pixel::Bitmap rendered(const pixel::Image& image, int w, int h) {
    return Engine::rasterContext().render(image, {0, 0, double(w), double(h)}, pixel::PixelFormat::RGBA8,
                                          pixel::ColorSpace::sRGB());
}

// Four bytes per pixel, with alpha left out. The position is not checked, so x and y must lie
// inside the bitmap.
std::array<int, 3> at(const pixel::Bitmap& b, int x, int y) {
    const std::uint8_t* p = b.row<std::uint8_t>(y) + 4 * x;
    return {p[0], p[1], p[2]};
}

TEST(CanvasComposition, TheBackgroundShowsBesideAFittedPictureAndFillCoversIt) {
    TimelinePlan plan;
    plan.cutCount = 1;
    plan.canvas.background = 0x336699;
    const pixel::Image white = solid(40, 30, 1, 1, 1);
    // 40 × 30 fits 64 × 36 at scale 1.2 as 48 × 36, leaving 8 background columns on each side:
    // columns 0 and 63 show the background and 32 the picture.
    const pixel::Bitmap fit = rendered(composeCanvas(plan, 0, white, 0, {}, 0, {64, 36}), 64, 36);
    EXPECT_EQ(at(fit, 0, 18), (std::array<int, 3>{0x33, 0x66, 0x99}));
    EXPECT_EQ(at(fit, 63, 18), (std::array<int, 3>{0x33, 0x66, 0x99}));
    EXPECT_EQ(at(fit, 32, 18), (std::array<int, 3>{255, 255, 255}));
    ClipMotion fill;
    fill.fill = true;
    plan.motions[0] = fill;
    // Filling takes the larger scale, 64 / 40 = 1.6, so the picture becomes 64 × 48 and is cut in
    // height.
    const pixel::Bitmap filled = rendered(composeCanvas(plan, 0, white, 0, {}, 0, {64, 36}), 64, 36);
    // Covered to the edges (the outermost pixels are the resampled picture's own edge).
    EXPECT_EQ(at(filled, 2, 18), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(at(filled, 61, 2), (std::array<int, 3>{255, 255, 255}));
}

TEST(CanvasComposition, BarsOfATenthAt1080AreOneHundredAndEightRowsOverEverything) {
    TimelinePlan plan;
    plan.cutCount = 1;
    plan.canvas.bars = 0.1;
    VideoLayer layer;
    layer.end = 10;
    plan.canvas.layers.push_back(layer);
    // Layer pictures are found by the layer's id, which its copy in the plan shares.
    const std::unordered_map<Uuid, pixel::Image> layers{{layer.id, solid(16, 1080, 1, 0, 0)}};
    // Bars take 0.1 × 1080 = 108 rows at each end: rows 0 to 107 and 972 to 1079. The red layer
    // covers the white cut, so red at 108 and 971 and black just outside show the order cut,
    // layer, bars.
    const pixel::Bitmap b = rendered(composeCanvas(plan, 0, solid(16, 1080, 1, 1, 1), 0, layers, 1, {16, 1080}), 16, 1080);
    const std::array<int, 3> black{0, 0, 0}, red{255, 0, 0};
    EXPECT_EQ(at(b, 8, 0), black);
    EXPECT_EQ(at(b, 8, 107), black);
    EXPECT_EQ(at(b, 8, 108), red);
    EXPECT_EQ(at(b, 8, 971), red);
    EXPECT_EQ(at(b, 8, 972), black);
    EXPECT_EQ(at(b, 8, 1079), black);
}

TEST(CanvasComposition, ALayerAtTwoSecondsForThreeIsDrawnFromTwoUpToFive) {
    VideoLayer layer;
    layer.offset = 2;
    layer.start = 1;
    layer.end = 4;
    const struct {
        double t;
        bool active;
    } cases[] = {{1.999999, false}, {1.9999999, true}, {2.0, true}, {4.999999, true}, {4.9999999, false}, {5.0, false}};
    for (const auto& c : cases) EXPECT_EQ(isLayerActive(layer, c.t), c.active) << c.t;
    // Source time is start + (t - offset), held within start and end: 1 + (3 - 2) = 2, while t = 9
    // would give 8 and t = 0 would give -1.
    EXPECT_EQ(layerSourceTime(layer, 3), 2);
    EXPECT_EQ(layerSourceTime(layer, 9), 4);  // held at the out point
    EXPECT_EQ(layerSourceTime(layer, 0), 1);

    TimelinePlan plan;
    plan.cutCount = 1;
    plan.canvas.layers.push_back(layer);
    const std::unordered_map<Uuid, pixel::Image> layers{{layer.id, solid(8, 8, 1, 0, 0)}};
    for (const double t : {1.5, 2.5, 5.0}) {
        const pixel::Bitmap b = rendered(composeCanvas(plan, 0, solid(8, 8, 0, 0, 1), 0, layers, t, {8, 8}), 8, 8);
        // Red is 255 only where the layer covers the blue cut, so the check demands the layer at
        // 2.5 s and its absence at the other two times.
        EXPECT_EQ(at(b, 4, 4)[0] == 255, t == 2.5) << t;
    }
}

}  // namespace
}  // namespace kelmo
