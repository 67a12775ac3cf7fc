#include "engine/develop/MaskApply.h"

#include <gtest/gtest.h>

#include "support/Pictures.h"

#include <array>
#include <cmath>
#include <functional>

namespace kelmo {
namespace {

using pixel::Bitmap;
using pixel::Image;
using pixel::Rect;
using RGB = std::array<float, 3>;

using test::flatPicture;
using test::renderLinear;

RGB at(const Bitmap& b, int x, int y) {
    const float* p = b.row<float>(y) + 4 * x;
    return {p[0], p[1], p[2]};
}

LocalMask mask(double cx, double cy, double radius, double feather) {
    LocalMask m;
    m.centerX = cx;
    m.centerY = cy;
    m.radius = radius;
    m.feather = feather;
    return m;
}

TEST(MaskCircle, ScalesWithTheRenderedPicture) {
    const LocalMask m = mask(0.25, 0.2, 0.3, 0.65);
    const MaskCircle full = maskCircle(m, {0, 0, 4000, 3000});
    EXPECT_EQ(full.center, (pixel::Point{1000, 2400}));
    EXPECT_NEAR(full.innerRadius, 315, 1e-9);
    EXPECT_NEAR(full.outerRadius, 900, 1e-9);
    const MaskCircle preview = maskCircle(m, {0, 0, 400, 300});
    EXPECT_NEAR(preview.innerRadius, 31.5, 1e-9);
    EXPECT_NEAR(preview.outerRadius, 90, 1e-9);
    // Relative to an extent that does not start at the origin.
    EXPECT_EQ(maskCircle(m, {100, -50, 400, 300}).center, (pixel::Point{200, 190}));
}

TEST(MaskCircle, ClampsEveryField) {
    const Rect e{0, 0, 1000, 500};
    struct Case {
        LocalMask m;
        double cx, cy, inner, outer;
    } cases[] = {
        {mask(0.5, 0.5, 0, 0.5), 500, 250, 2.5, 5},               // radius 0 acts as 0.01
        {mask(0.5, 0.5, 3, 0.5), 500, 250, 375, 750},             // radius 3 acts as 1.5
        {mask(0.5, 0.5, 0.4, 1), 500, 250, 0, 200},               // feather 1: soft from the centre
        {mask(0.5, 0.5, 0.4, 0), 500, 250, 198, 200},             // feather 0 acts as 0.01
        {mask(-1, 2, NAN, INFINITY), 0, 0, 52.5, 150},            // defaults 0.3 and 0.65
        {mask(NAN, INFINITY, 0.2, 0.5), 500, 250, 50, 100},       // a non-finite centre is the middle
    };
    for (const auto& c : cases) {
        const MaskCircle circle = maskCircle(c.m, e);
        EXPECT_NEAR(circle.center.x, c.cx, 1e-9);
        EXPECT_NEAR(circle.center.y, c.cy, 1e-9);
        EXPECT_NEAR(circle.innerRadius, c.inner, 1e-9);
        EXPECT_NEAR(circle.outerRadius, c.outer, 1e-9);
    }
    // Less than half a pixel: half a pixel.
    EXPECT_EQ(maskCircle(mask(0.5, 0.5, 0.01, 0.5), {0, 0, 20, 20}).outerRadius, 0.5);
}

TEST(MaskApply, NeutralMaskAndUnusablePicturesPassThrough) {
    const Image picture = flatPicture(20, 10, {0.2f, 0.2f, 0.2f});
    EXPECT_TRUE(applyMask(picture, mask(0.5, 0.5, 0.3, 0.65)).isSameRecipe(picture));
    LocalMask bright = mask(0.5, 0.5, 0.3, 0.65);
    bright.exposure = 1;
    const Image empty;
    EXPECT_TRUE(applyMask(empty, bright).isSameRecipe(empty));
    const Image endless = Image::constant({0.2, 0.2, 0.2, 1});
    EXPECT_TRUE(applyMask(endless, bright).isSameRecipe(endless));
    EXPECT_FALSE(applyMask(picture, bright).isSameRecipe(picture));
}

// A 200 × 100 grey picture with a circle of outer radius 30 and inner radius 15 at
// its centre (100, 50); pixel (x, y) from the top has its centre at distance d.
constexpr float kGrey = 0.25f;
double distance(int x, int y) { return std::hypot(x + 0.5 - 100, (100 - (y + 0.5)) - 50); }
double effect(int x, int y) { return std::clamp((30 - distance(x, y)) / 15, 0.0, 1.0); }

TEST(MaskApply, ExposureFallsOffLinearlyBetweenTheRadii) {
    LocalMask m = mask(0.5, 0.5, 0.3, 0.5);
    m.exposure = 1;
    const Image picture = flatPicture(200, 100, {kGrey, kGrey, kGrey});
    const Image out = applyMask(picture, m);
    EXPECT_EQ(out.extent(), picture.extent());
    const Bitmap b = renderLinear(out);
    for (int x : {100, 110, 114, 120, 125, 129, 131, 150, 199, 0}) {
        const double w = effect(x, 50);
        EXPECT_NEAR(at(b, x, 50)[1], kGrey * (1 + w), 1e-5) << x;
    }
    EXPECT_NEAR(at(b, 100, 50)[0], 0.5, 1e-6);
    EXPECT_NEAR(at(b, 10, 10)[2], kGrey, 1e-6);

    // Inverted: the outside one stop brighter, the inside unchanged.
    m.inverted = true;
    const Bitmap inv = renderLinear(applyMask(picture, m));
    EXPECT_NEAR(at(inv, 100, 50)[0], kGrey, 1e-6);
    EXPECT_NEAR(at(inv, 10, 10)[0], 2 * kGrey, 1e-6);
    EXPECT_NEAR(at(inv, 125, 50)[0], kGrey * (2 - effect(125, 50)), 1e-5);
}

TEST(MaskApply, ColourChangesInsideTheCircle) {
    const Image grey = flatPicture(200, 100, {kGrey, kGrey, kGrey});
    auto centre = [&](const LocalMask& m, const Image& picture) { return at(renderLinear(applyMask(picture, m)), 100, 50); };

    LocalMask strong = mask(0.5, 0.5, 0.3, 0.5);
    strong.exposure = 5;  // rendered as +3 EV
    EXPECT_NEAR(centre(strong, grey)[1], 8 * kGrey, 1e-5);

    LocalMask cool = mask(0.5, 0.5, 0.3, 0.5);
    cool.warmth = -100;
    const RGB c = centre(cool, grey);
    EXPECT_NEAR(c[0], 0.5 * kGrey, 1e-6);
    EXPECT_NEAR(c[1], kGrey, 1e-6);
    EXPECT_NEAR(c[2], 2 * kGrey, 1e-6);

    LocalMask vivid = mask(0.5, 0.5, 0.3, 0.5);
    vivid.saturation = 50;
    const RGB colour{0.5f, 0.2f, 0.1f};
    const double y = 0.2126 * colour[0] + 0.7152 * colour[1] + 0.0722 * colour[2];
    const RGB s = centre(vivid, flatPicture(200, 100, colour));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(s[k], y + 1.5 * (colour[k] - y), 1e-5) << k;
    vivid.saturation = -100;
    const RGB g = centre(vivid, flatPicture(200, 100, colour));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(g[k], y, 1e-5) << k;
}

TEST(MaskApplyAll, TrackedMasksMoveAndFadeWithTheirTrack) {
    const Image grey = flatPicture(200, 100, {kGrey, kGrey, kGrey});
    LocalMask m = mask(0.5, 0.5, 0.3, 0.5);
    m.exposure = 1;
    MaskTrack track;
    track.samples = {{1.0, 0.25, 0.5, 1}, {1.5, 0.25, 0.5, 1}, {2.0, 0.25, 0.5, 1}, {3.0, 0.25, 0.5, 1}};
    track.start = 0;
    track.end = 5;
    track.lostBefore = true;
    track.anchor = 2.0;
    m.track = track;

    // Before the track's start and where its subject was lost: nothing changes.
    EXPECT_TRUE(applyMasks(grey, {m}, -1).isSameRecipe(grey));
    EXPECT_TRUE(applyMasks(grey, {m}, 0.5).isSameRecipe(grey));
    EXPECT_TRUE(applyMasks(grey, {m}, 5).isSameRecipe(grey));

    // Full effect, centred on the track's pose (x 0.25 → pixel 50) instead of the stored centre.
    const Bitmap full = renderLinear(applyMasks(grey, {m}, 2.5));
    EXPECT_NEAR(at(full, 50, 50)[0], 2 * kGrey, 1e-6);
    EXPECT_NEAR(at(full, 100, 50)[0], kGrey, 1e-6);

    // Half way up the fade-in ramp: half the exposure.
    const Bitmap half = renderLinear(applyMasks(grey, {m}, 1.06));
    EXPECT_NEAR(at(half, 50, 50)[0], kGrey * std::sqrt(2.0), 1e-5);

    // Masks stack in list order; an untracked one ignores the time.
    LocalMask second = mask(0.5, 0.5, 0.3, 0.5);
    second.exposure = 1;
    const Bitmap both = renderLinear(applyMasks(grey, {m, second, second}, 2.5));
    EXPECT_NEAR(at(both, 100, 50)[0], 4 * kGrey, 1e-5);
    EXPECT_NEAR(at(both, 50, 50)[0], 2 * kGrey, 1e-5);
    EXPECT_TRUE(applyMasks(grey, {}, 1).isSameRecipe(grey));
}

}  // namespace
}  // namespace kelmo
