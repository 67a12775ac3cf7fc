/*
 * Checks how a detail patch is sized, placed over a picture and compared, as plain arithmetic
 * without any rendering.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "inspector/DetailPatch.h"

namespace kelmo {
namespace {

TEST(DetailPatch, SizeFollowsTheDisplayScale) {
    // The base size is 472 × 346, multiplied by the scale.
    EXPECT_EQ(DetailPatch::sizeFor(2), (pixel::Size{944, 692}));
    EXPECT_EQ(DetailPatch::sizeFor(1), (pixel::Size{472, 346}));
    EXPECT_EQ(DetailPatch::sizeFor(1.25), (pixel::Size{590, 433}));  // 432.5 rounds away from zero
}

TEST(DetailPatch, Rectangles) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double cx, cy, w, h, W, H;
        pixel::Rect expected;
    };
    // The centre is given as fractions from the top-left, while the rectangle's y runs up from the
    // bottom: the top-left patch sits at y = 4000 - 692 = 3308. In the half-pixel case 500 - 471 /
    // 2 = 264.5 gives 265, and 500 - 345 / 2 = 327.5 gives 328. A patch larger than the picture
    // shrinks to it, and one that would cross an edge is moved back inside.
    const std::vector<Case> cases = {
        {"centre of 6000 × 4000", 0.5, 0.5, 944, 692, 6000, 4000, {2528, 1654, 944, 692}},
        {"small picture, whole", 0.5, 0.5, 944, 692, 800, 600, {0, 0, 800, 600}},
        {"top-left corner", 0, 0, 944, 692, 6000, 4000, {0, 4000 - 692, 944, 692}},
        {"bottom-right corner", 1, 1, 944, 692, 6000, 4000, {6000 - 944, 0, 944, 692}},
        {"NaN centre", nan, nan, 472, 346, 6000, 4000, {0, 0, 472, 346}},
        {"half pixel rounds away from zero", 0.5, 0.5, 471, 345, 1000, 1000, {265, 328, 471, 345}},
    };
    for (const Case& c : cases) {
        DetailPatch patch{c.cx, c.cy, c.w, c.h};
        const pixel::Rect r = patch.rect(c.W, c.H);
        EXPECT_EQ(r.x, c.expected.x) << c.name;
        EXPECT_EQ(r.y, c.expected.y) << c.name;
        EXPECT_EQ(r.width, c.expected.width) << c.name;
        EXPECT_EQ(r.height, c.expected.height) << c.name;
    }
    EXPECT_TRUE((DetailPatch{0.5, 0.5, 944, 692}).coversWhole(800, 600));
    EXPECT_FALSE((DetailPatch{0.5, 0.5, 944, 692}).coversWhole(6000, 4000));
}

TEST(DetailPatch, EqualOnlyWhenEveryFieldIs) {
    const DetailPatch a{0.5, 0.5, 944, 692, 30, 75, 0};
    DetailPatch b = a;
    EXPECT_EQ(a, b);
    b.temporalAmount = 1;
    EXPECT_NE(a, b);
    DetailPatch n = a;
    n.reduction = std::nan("");
    // NaN differs from itself, so a patch with a NaN field does not even equal itself.
    EXPECT_NE(n, n);
}

}  // namespace
}  // namespace kelmo
