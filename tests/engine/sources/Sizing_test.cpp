/*
 * Checks the size arithmetic for pictures and movies, and the scaling of pictures that goes with
 * it. The long-edge rule is tried on bare numbers first and then on pictures, whose extents must
 * follow the same numbers. Most pictures are endless constants cropped to a rectangle, which gives
 * an extent without a pixel buffer; the edge check needs real samples and renders a small ramp.
 * Movie sizes have a table of their own because their sides must also be even.
 */
#include "engine/sources/Sizing.h"
#include "platform/pixel/RenderContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace kelmo {
namespace {

using Engine::PixelSize;

TEST(Sizing, FitLongEdge) {
    EXPECT_EQ(Engine::fitLongEdgeSize(6000, 4000, 1280), (PixelSize{1280, 853}));  // floor of 853.33
    EXPECT_EQ(Engine::fitLongEdgeSize(4000, 6000, 1280), (PixelSize{853, 1280}));
    EXPECT_EQ(Engine::fitLongEdgeSize(1000, 800, 1280), (PixelSize{1000, 800}));   // never enlarges
    EXPECT_EQ(Engine::fitLongEdgeScale(1000, 800, 1280), 1);
    EXPECT_EQ(Engine::fitLongEdgeSize(1280, 720, 1280), (PixelSize{1280, 720}));
    EXPECT_EQ(Engine::fitLongEdgeSize(1281, 721, 1280), (PixelSize{1280, 720}));
    // The short side is rounded down, so a product landing just under 260 would give 259; a square
    // picture has to stay square.
    EXPECT_EQ(Engine::fitLongEdgeSize(1001, 1001, 260), (PixelSize{260, 260}));
    // A quotient that is not a number keeps the picture as it is.
    EXPECT_EQ(Engine::fitLongEdgeScale(0, 0, 0), 1);
    // Comparisons with NaN are false, so the cap at 1 has to be written in a way that ends at 1
    // for NaN as well.
    EXPECT_EQ(Engine::fitLongEdgeScale(100, 50, std::numeric_limits<double>::quiet_NaN()), 1);
    EXPECT_EQ(Engine::fitLongEdgeScale(0, 0, 900), 1);  // infinite quotient: at most 1
    EXPECT_DOUBLE_EQ(Engine::fitLongEdgeScale(6000, 4000, 1280), 1280.0 / 6000);
}

TEST(Sizing, FitLongEdgeOfAPicture) {
    const auto picture = [](double w, double h) {
        return pixel::Image::constant({0.5, 0.5, 0.5, 1}).cropped({0, 0, w, h});
    };
    const pixel::Image large = picture(6000, 4000);
    const pixel::Image fitted = Engine::fitLongEdge(large, 1280);
    EXPECT_EQ(fitted.extent(), (pixel::Rect{0, 0, 1280, 853}));
    const pixel::Image small = picture(1000, 800);
    // The same recipe means that no scaling step was added to a picture that already fits.
    EXPECT_TRUE(Engine::fitLongEdge(small, 1280).isSameRecipe(small));
    EXPECT_EQ(Engine::fitLongEdge(picture(333, 999), 100).extent(), (pixel::Rect{0, 0, 33, 100}));
}

TEST(Sizing, ResizeMapsTheExtentExactlyOntoTheSize) {
    const auto picture = [](pixel::Rect extent) {
        return pixel::Image::constant({0.5, 0.25, 0.125, 1}).cropped(extent);
    };
    const pixel::Image at = picture({0, 0, 100, 50});
    EXPECT_TRUE(Engine::resizeImage(at, 100, 50).isSameRecipe(at));
    EXPECT_EQ(Engine::resizeImage(at, 50, 25).extent(), (pixel::Rect{0, 0, 50, 25}));
    EXPECT_EQ(Engine::resizeImage(at, 80, 10).extent(), (pixel::Rect{0, 0, 80, 10}));  // the scales may differ
    // The size already matches, but the origin does not: returning the picture unchanged on size
    // alone would leave it at (10, 10).
    EXPECT_EQ(Engine::resizeImage(picture({10, 10, 100, 50}), 100, 50).extent(), (pixel::Rect{0, 0, 100, 50}));

    // The edges keep their colour: the picture is clamped before it is scaled.
    std::vector<float> ramp(7 * 3 * 4);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) {
            // Red rises with x and blue with y, while green and alpha are constant, so any dip in
            // those two at the border comes from scaling.
            float* p = &ramp[(std::size_t(y) * 7 + x) * 4];
            p[0] = float(x) / 6;
            p[1] = 0.5f;
            p[2] = float(y) / 2;
            p[3] = 1;
        }
    // The picture shares ownership of the samples, which keeps them alive until it is rendered. A
    // row is 7 pixels of 16 bytes.
    const auto owner = std::make_shared<std::vector<float>>(ramp);
    const pixel::Image source = pixel::Image::fromBuffer(owner, owner->data(), 7, 3, 7 * 16, pixel::PixelFormat::RGBAf,
                                                         std::nullopt).translated(5, -2);
    const pixel::Image shrunk = Engine::resizeImage(source, 3, 2);
    const pixel::Bitmap out = pixel::RenderContext::shared().render(
        shrunk, shrunk.extent(), pixel::PixelFormat::RGBAf, pixel::ColorSpace::extendedLinearSRGB());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_NEAR(out.row<float>(y)[4 * x + 1], 0.5, 1e-4);
            EXPECT_NEAR(out.row<float>(y)[4 * x + 3], 1, 1e-4);  // opaque to the edge
        }
    EXPECT_LT(out.row<float>(0)[0], out.row<float>(0)[8]);  // left to right still rises
}

TEST(Sizing, MovieSize) {
    const struct {
        // An empty edge sets no limit of its own, while share caps the long side at 1,920. For
        // 3,840 x 2,160 at 1,281 the scaled height is about 720.6, and rounding down to even gives
        // 1,280 x 720. Zero, negative, NaN or infinite sides give {0, 0}, not the minimum of 2.
        std::optional<int> edge;
        bool share;
        double w, h;
        PixelSize expected;
    } cases[] = {
        {std::nullopt, true, 3840, 2160, {1920, 1080}},
        {1281, false, 3840, 2160, {1280, 720}},        // 1,281 made even
        {std::nullopt, false, 1919, 1081, {1918, 1080}},
        {std::nullopt, false, 1, 1, {2, 2}},
        {4000, true, 3840, 2160, {1920, 1080}},        // Share MP4 is capped at 1,920
        {1281, true, 3840, 2160, {1280, 720}},
        {7680, false, 3840, 2160, {3840, 2160}},       // never enlarged
        {std::nullopt, false, 3840, 2160, {3840, 2160}},
        {std::nullopt, true, 1280, 720, {1280, 720}},
        {1280, false, 1080, 1920, {720, 1280}},        // portrait
        {1280, false, 1001, 999, {1000, 998}},        // odd sides made even downwards
        {std::nullopt, false, 1999, 3, {1998, 2}},     // odd sides round down to even
        {1000, false, 4000, 3, {1000, 2}},             // never below 2
        {std::nullopt, false, 0, 1080, {0, 0}},
        {std::nullopt, false, -5, 1080, {0, 0}},
        {std::nullopt, false, std::nan(""), 1080, {0, 0}},
        {std::nullopt, false, INFINITY, 1080, {0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Engine::movieSize(c.edge, c.share, c.w, c.h), c.expected)
            << c.w << "x" << c.h << " edge " << c.edge.value_or(-1) << " share " << c.share;
    }
}

}  // namespace
}  // namespace kelmo
