/*
 * Checks the arithmetic that turns a Framing and a source size into a crop size, a crop centre and
 * point mappings between source and frame, with no picture involved. cropSize and cropOffset fix
 * the crop rectangle in source pixels, and sourcePoint and cropPoint map fractions of the frame to
 * fractions of the source and back. Bad or extreme settings must be replaced or clamped, and an
 * unusable source gives a zero size or returns the point unchanged.
 */
#include "engine/develop/FramingGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelmo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Framing make(double aspect, double zoom, double angle, double cx = 0.5, double cy = 0.5) {
    return Framing{aspect, zoom, angle, cx, cy};
}

// W and H are the source size, and width and height are the expected crop.
struct SizeCase {
    const char* name;
    Framing framing;
    double W, H;
    double width, height;
};

TEST(FramingCropSize, Table) {
    // Sizes are rounded down to even numbers unless the framing is the identity. At 10 degrees the
    // turned crop must still fit the height: 3000 / (4/3 * sin 10 + cos 10) is about 2466.4, which
    // gives 2466, and the matching width of 3288.5 gives 3288.
    const SizeCase cases[] = {
        {"identity", Framing{}, 6000, 4000, 6000, 4000},
        {"identity keeps an odd size", Framing{}, 1921, 1081, 1921, 1081},
        {"largest square of an odd picture", make(1, 1, 0), 1921, 1081, 1080, 1080},
        {"16:9 on 4:3", make(16.0 / 9, 1, 0), 4000, 3000, 4000, 2250},
        {"zoom 2", make(0, 2, 0), 4000, 3000, 2000, 1500},
        {"zoom below 1 counts as 1", make(0, 0.5, 0), 4000, 3000, 4000, 3000},
        {"zoom capped at 5", make(0, 9, 0), 4000, 3000, 800, 600},
        {"non-finite zoom counts as 1", make(0, kInf, 0), 4000, 3000, 4000, 3000},
        {"angle 10", make(0, 1, 10), 4000, 3000, 3288, 2466},
        {"angle 30", make(0, 1, 30), 4000, 3000, 2608, 1956},
        {"angle 45 clamps to 30", make(0, 1, 45), 4000, 3000, 2608, 1956},
        {"angle -30", make(0, 1, -30), 4000, 3000, 2608, 1956},
        {"angle -45", make(0, 1, -45), 4000, 3000, 2608, 1956},
        {"NaN angle counts as 0", make(0, 1, kNaN), 4000, 3000, 4000, 3000},
        {"aspect 0.05 acts as 0.1", make(0.05, 1, 0), 4000, 3000, 300, 3000},
        {"aspect 50 acts as 10", make(50, 1, 0), 4000, 3000, 4000, 400},
        {"aspect -1 is the picture's", make(-1, 1, 0), 4000, 3000, 4000, 3000},
        {"1x1 identity", Framing{}, 1, 1, 1, 1},
        {"1x1 zoom 2: minimum 2 capped back to 1", make(0, 2, 0), 1, 1, 1, 1},
        {"zero width", Framing{}, 0, 3000, 0, 0},
        {"negative height", make(1, 2, 5), 4000, -3, 0, 0},
        {"infinite width", Framing{}, kInf, 3000, 0, 0},
        {"NaN height", Framing{}, 4000, kNaN, 0, 0},
    };
    for (const auto& c : cases) {
        const auto size = cropSize(c.framing, c.W, c.H);
        EXPECT_EQ(size.width, c.width) << c.name;
        EXPECT_EQ(size.height, c.height) << c.name;
    }
}

// Compared exactly, because a difference in the last bit could move a size on a rounding boundary
// to another even number.
TEST(FramingCropSize, BothAngleClampsUseTheSameCosine) {
    // Every caller must get the same size at either clamp, however the angle was stored.
    for (double a : {30.0, -30.0, 31.0, -90.0})
        EXPECT_EQ(effective(make(0, 1, a), 4000, 3000).cosine, 0.8660254037844387) << a;
}

TEST(FramingCropOffset, ClampsTheCentreInsideTheSource) {
    const double W = 4000, H = 3000;
    // Offsets are the crop's centre in source pixels. At zoom 2 the crop is 2000 by 1500, so x
    // must stay within 1000 to 3000 and y within 750 to 2250.
    EXPECT_EQ(cropOffset(make(0, 2, 0, 0, 0.5), W, H), (FramePoint{1000, 1500}));
    EXPECT_EQ(cropOffset(make(0, 2, 0, 2, 0.5), W, H), (FramePoint{3000, 1500}));
    EXPECT_EQ(cropOffset(make(0, 2, 0, 0.3, 0.6), W, H), (FramePoint{1200, 1800}));
    // A full-size crop without rotation is forced to the middle.
    EXPECT_EQ(cropOffset(make(0, 1, 0, 0.1, 0.9), W, H), (FramePoint{2000, 1500}));
    // A non-finite centre means the middle on that axis only.
    EXPECT_EQ(cropOffset(make(0, 2, 0, 0.1, kNaN), W, H), (FramePoint{1000, 1500}));
    EXPECT_EQ(cropOffset(make(0, 2, 0, kInf, 0.9), W, H), (FramePoint{2000, 2250}));
}

TEST(FramingCropOffset, RotatedCropKeepsItsBoundingBoxInside) {
    const double W = 4000, H = 3000;
    const Framing f = make(0, 2, 10, 0, 1);
    const auto size = cropSize(f, W, H);
    const double c = std::cos(10 * M_PI / 180), s = std::sin(10 * M_PI / 180);
    const auto o = cropOffset(f, W, H);
    // A turned crop needs half of its bounding box as the margin, not half of its own width. The
    // requested centre is the bottom left corner, so both axes end at their limit.
    EXPECT_DOUBLE_EQ(o.x, (size.height * s + size.width * c) / 2);
    EXPECT_DOUBLE_EQ(o.y, H - (size.width * s + size.height * c) / 2);
}

TEST(FramingPoints, IdentityMapsEveryPointToItself) {
    for (FramePoint p : {FramePoint{0, 0}, FramePoint{0.25, 0.8}, FramePoint{1, 1}}) {
        EXPECT_EQ(sourcePoint(Framing{}, p, 6000, 4000), p);
        EXPECT_EQ(cropPoint(Framing{}, p, 6000, 4000), p);
    }
}

TEST(FramingPoints, CentreOfTheFrameIsTheCropOffset) {
    const Framing f = make(1.5, 1.3, 7.5, 0.3, 0.6);
    const auto o = cropOffset(f, 4000, 3000);
    // The frame turns about the crop centre, so the angle has no effect on this one point.
    const auto p = sourcePoint(f, {0.5, 0.5}, 4000, 3000);
    EXPECT_DOUBLE_EQ(p.x, o.x / 4000);
    EXPECT_DOUBLE_EQ(p.y, o.y / 3000);
}

TEST(FramingPoints, RoundTripWithAngle) {
    const Framing f = make(1.5, 1.3, 7.5, 0.3, 0.6);
    // The crop is 2852 by 1902, and its centre moves from x = 1200 to about 1537.9 to keep the
    // corners inside. The point lies -855.6 and 380.4 pixels from that centre, and turning by 7.5
    // degrees puts it at about (739.3, 2288.8) in the source.
    const auto source = sourcePoint(f, {0.2, 0.7}, 4000, 3000);
    EXPECT_NEAR(source.x, 0.18483, 5e-6);
    EXPECT_NEAR(source.y, 0.76294, 5e-6);
    const auto back = cropPoint(f, source, 4000, 3000);
    EXPECT_NEAR(back.x, 0.2, 1e-12);
    EXPECT_NEAR(back.y, 0.7, 1e-12);
    // A positive angle turns the picture clockwise inside the frame, so the frame's
    // top edge, followed to the right, rises through the source.
    const auto left = sourcePoint(f, {0, 0}, 4000, 3000), right = sourcePoint(f, {1, 0}, 4000, 3000);
    EXPECT_LT(right.y, left.y);
}

TEST(FramingPoints, UnusableSourceReturnsTheInput) {
    const Framing f = make(1, 2, 5);
    const FramePoint p{0.3, 0.4};
    // Zero, NaN, negative and infinite sides are each tried, so a caller gets its own point back
    // instead of a division by a bad size.
    EXPECT_EQ(sourcePoint(f, p, 0, 3000), p);
    EXPECT_EQ(sourcePoint(f, p, kNaN, 3000), p);
    EXPECT_EQ(cropPoint(f, p, 4000, -1), p);
    EXPECT_EQ(cropPoint(f, p, kInf, 3000), p);
}

}  // namespace
}  // namespace kelmo
