#include "engine/develop/FramingApply.h"

#include "engine/develop/FramingGeometry.h"

#include <gtest/gtest.h>

#include "support/Pictures.h"

#include <cmath>
#include <functional>

namespace kelmo {
namespace {

using pixel::Bitmap;
using pixel::Image;
using pixel::Rect;

// A float picture filled by f(x, y, channel), x and y counted from the top left.
Image picture(int w, int h, const std::function<float(int, int, int)>& f) {
    return test::picture(w, h, [&](int x, int y) { return test::Rgba{f(x, y, 0), f(x, y, 1), f(x, y, 2), 1}; });
}

using test::at;
using test::renderLinear;

TEST(FramingApply, PassesThroughWhatItNeedNotChange) {
    const Image source = picture(60, 40, [](int x, int, int) { return x * 0.01f; });
    EXPECT_TRUE(applyFraming(source, Framing{}).isSameRecipe(source));
    // The picture's own aspect stated explicitly is still the identity.
    EXPECT_TRUE(applyFraming(source, Framing{1.5, 1, 0, 0.3, 0.7}).isSameRecipe(source));
    const Image empty;
    EXPECT_TRUE(applyFraming(empty, Framing{1, 2, 10, 0.5, 0.5}).isSameRecipe(empty));
    const Image endless = Image::constant({0.2, 0.3, 0.4, 1});
    EXPECT_TRUE(applyFraming(endless, Framing{1, 2, 10, 0.5, 0.5}).isSameRecipe(endless));
}

TEST(FramingApply, CropsTheRightPixelsWithTheOriginAtZero) {
    // Each pixel holds its own coordinates.
    const Image source = picture(40, 30, [](int x, int y, int c) { return c == 0 ? float(x) : c == 1 ? float(y) : 0; });
    const Framing zoom2{0, 2, 0, 0.5, 0.5};
    ASSERT_EQ(cropSize(zoom2, 40, 30), (Engine::PixelSize{20, 14}));
    for (const Image& input : {source, source.translated(100, -50)}) {
        const Image out = applyFraming(input, zoom2);
        EXPECT_EQ(out.extent(), (Rect{0, 0, 20, 14}));
        const Bitmap b = renderLinear(out);
        // Crop centre (20, 15) from the top left: the crop starts at column 10, row 8.
        EXPECT_EQ(at(b, 0, 0, 0), 10);
        EXPECT_EQ(at(b, 0, 0, 1), 8);
        EXPECT_EQ(at(b, 19, 13, 0), 29);
        EXPECT_EQ(at(b, 19, 13, 1), 21);
    }
    // Centre pushed to the left edge: the crop touches column 0.
    const Bitmap left = renderLinear(applyFraming(source, Framing{0, 2, 0, 0, 0.5}));
    EXPECT_EQ(at(left, 0, 0, 0), 0);
}

TEST(FramingApply, StraightenTurnsClockwiseWhereCropPointSays) {
    // A soft bright spot above the centre of a dark square picture.
    const int side = 200;
    const double sx = 100, sy = 40;
    const Image source = picture(side, side, [&](int x, int y, int c) {
        const double dx = x + 0.5 - sx, dy = y + 0.5 - sy;
        return c == 3 ? 1.0f : float(std::exp(-(dx * dx + dy * dy) / (2 * 3.0 * 3.0)));
    });
    const Framing turn{0, 1, 20, 0.5, 0.5};
    const Image out = applyFraming(source, turn);
    const auto size = cropSize(turn, side, side);
    ASSERT_EQ(out.extent(), (Rect{0, 0, size.width, size.height}));
    const Bitmap b = renderLinear(out);
    double sum = 0, mx = 0, my = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const double v = at(b, x, y, 0);
            sum += v;
            mx += v * (x + 0.5);
            my += v * (y + 0.5);
        }
    ASSERT_GT(sum, 1);
    const FramePoint expected = cropPoint(turn, {sx / side, sy / side}, side, side);
    EXPECT_NEAR(mx / sum, expected.x * size.width, 0.3);
    EXPECT_NEAR(my / sum, expected.y * size.height, 0.3);
    // Clockwise: the spot above the centre moved to the right.
    EXPECT_GT(mx / sum, size.width / 2 + 15);
}

TEST(FramingApply, EdgesExtendInsteadOfTurningTransparent) {
    const Image flat = picture(300, 200, [](int, int, int c) { return c == 0 ? 0.6f : 0.2f; });
    for (double angle : {30.0, -12.5}) {
        const Image out = applyFraming(flat, Framing{2.5, 1, angle, 0.1, 0.9});
        const Bitmap b = renderLinear(out);
        for (int y : {0, b.height() - 1})
            for (int x : {0, b.width() - 1}) {
                EXPECT_NEAR(at(b, x, y, 0), 0.6f, 1e-6) << angle;
                EXPECT_NEAR(at(b, x, y, 3), 1.0f, 1e-6) << angle;
            }
    }
}

}  // namespace
}  // namespace kelmo
