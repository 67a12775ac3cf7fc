#include <gtest/gtest.h>

#include <cmath>

#include "platform/pixel/ColorOps.h"
#include "PixelTestSupport.h"

namespace kelmo::pixel {
namespace {

using testing::imageOf;
using testing::noise;
using testing::render;

// One straight colour, opaque, as a 1 × 1 picture; the rendered pixel back.
std::array<float, 4> through(const std::vector<PixelOpPtr>& steps, std::array<float, 4> c) {
    const Image image = imageOf({c[0], c[1], c[2], c[3]}, 1, 1).applying(steps);
    const std::vector<float> v = render(image, {0, 0, 1, 1});
    return {v[0], v[1], v[2], v[3]};
}

TEST(ColorOps, ColorMatrixFollowsTheFilterDefinition) {
    // The "Honey" look's matrix: (0.5, 0.5, 0.5) becomes (0.573, 0.5105, 0.413).
    auto honey = ops::colorMatrix({1.14, 0, 0, 0}, {0, 1.015, 0, 0}, {0, 0, 0.82, 0}, {0, 0, 0, 1},
                                  {0.003, 0.003, 0.003, 0});
    auto out = through({honey}, {0.5f, 0.5f, 0.5f, 1});
    EXPECT_NEAR(out[0], 0.573f, 1e-6f);
    EXPECT_NEAR(out[1], 0.5105f, 1e-6f);
    EXPECT_NEAR(out[2], 0.413f, 1e-6f);
    EXPECT_EQ(out[3], 1.0f);
    // Full 4 × 4: each output is the dot product with (r, g, b, a) plus bias.
    auto mixAll = ops::colorMatrix({0, 1, 0, 0}, {0.5, 0, 0.5, 0}, {0, 0, 0, 2}, {0, 0, 0, 0.5}, {0.1, 0, 0, 0});
    out = through({mixAll}, {0.2f, 0.4f, 0.6f, 1});
    EXPECT_NEAR(out[0], 0.5f * 0.5f, 1e-6f);  // (0.4 + 0.1) straight, times the new alpha 0.5
    EXPECT_NEAR(out[1], 0.4f * 0.5f, 1e-6f);
    EXPECT_NEAR(out[2], 2.0f * 0.5f, 1e-6f);
    EXPECT_NEAR(out[3], 0.5f, 1e-6f);
    // Opacity as the timeline uses it: only alpha scaled, colour premultiplied by it.
    out = through({ops::colorMatrix({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0.25})}, {0.8f, 0.4f, 0.2f, 1});
    EXPECT_NEAR(out[0], 0.2f, 1e-6f);
    EXPECT_NEAR(out[3], 0.25f, 1e-6f);
}

TEST(ColorOps, DevelopStepsKeepExtendedValues) {
    // Exposure doubles; warm gains from the develop chain; values above 1 and below 0
    // go through with their meaning.
    auto out = through({ops::exposureAdjust(1)}, {2.0f, -0.25f, 0.5f, 1});
    EXPECT_FLOAT_EQ(out[0], 4.0f);
    EXPECT_FLOAT_EQ(out[1], -0.5f);
    EXPECT_FLOAT_EQ(out[2], 1.0f);
    // Contrast 170 as gamma 2 then gain 1/0.18 keeps 0.18 and sends 1 to 5.555…
    auto contrast = std::vector<PixelOpPtr>{ops::gammaAdjust(2), ops::colorMatrix({1 / 0.18, 0, 0, 0},
                                                                                  {0, 1 / 0.18, 0, 0},
                                                                                  {0, 0, 1 / 0.18, 0})};
    out = through(contrast, {0.18f, 1.0f, -0.5f, 1});
    EXPECT_NEAR(out[0], 0.18f, 1e-6f);
    EXPECT_NEAR(out[1], 5.5555556f, 1e-5f);
    EXPECT_NEAR(out[2], -0.25f / 0.18f, 1e-5f);  // mirrored power
    out = through({ops::gammaAdjust(0.5)}, {4.0f, 0.25f, 9.0f, 1});
    EXPECT_NEAR(out[0], 2.0f, 2e-6f);
    EXPECT_NEAR(out[1], 0.5f, 1e-6f);
    EXPECT_NEAR(out[2], 3.0f, 3e-6f);
    // Saturation mixes with Rec.709 luminance: 0 gives grey, 2 doubles the distance.
    const float y = 0.2126f * 0.9f + 0.7152f * 0.3f + 0.0722f * 0.1f;
    out = through({ops::colorControls(0)}, {0.9f, 0.3f, 0.1f, 1});
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[c], y, 1e-6f);
    out = through({ops::colorControls(2)}, {0.9f, 0.3f, 0.1f, 1});
    EXPECT_NEAR(out[0], y + 2 * (0.9f - y), 1e-6f);
    EXPECT_NEAR(out[2], y + 2 * (0.1f - y), 1e-6f);  // below 0: kept
    // Brightness adds, contrast scales around one half.
    out = through({ops::colorControls(1, 0.1, 2)}, {0.5f, 0.3f, 0.9f, 1});
    EXPECT_NEAR(out[0], (0.6f - 0.5f) * 2 + 0.5f, 1e-6f);
    EXPECT_NEAR(out[1], (0.4f - 0.5f) * 2 + 0.5f, 1e-6f);
    // Clamp limits each channel.
    out = through({ops::colorClamp({0, 0, 0, 0}, {1, 0.5, 1, 1})}, {1.5f, 0.7f, -0.2f, 1});
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 0.5f);
    EXPECT_FLOAT_EQ(out[2], 0.0f);
}

TEST(ColorOps, HighlightShadowAdjustIsNeutralAtDefaultsAndMonotonicOverItsRange) {
    EXPECT_TRUE(ops::highlightShadowAdjust(1, 0)->isIdentity());
    EXPECT_FALSE(ops::highlightShadowAdjust(0, 0)->isIdentity());  // highlights −100 still runs
    for (double h : {0.0, 0.5, 1.0, 2.0})
        for (double s : {-1.0, -0.3, 0.0, 0.6, 1.0}) {
            float previous = -1;
            for (int i = 0; i <= 200; ++i) {
                const float v = i / 100.0f;  // 0 … 2
                auto out = through({ops::highlightShadowAdjust(h, s)}, {v, v, v, 1});
                EXPECT_NEAR(out[0], out[1], 1e-5f * std::max(1.0f, out[0]));
                EXPECT_GE(out[0], previous) << "h " << h << " s " << s << " v " << v;
                previous = out[0];
                if (v >= 1) EXPECT_NEAR(out[0], v, 1e-5f);  // white and above untouched
            }
        }
    // Shadows lift dark tones, a highlight amount below 1 pulls bright ones down, and
    // the colour's proportions stay.
    auto lifted = through({ops::highlightShadowAdjust(1, 1)}, {0.04f, 0.02f, 0.01f, 1});
    EXPECT_GT(lifted[0], 0.04f);
    EXPECT_NEAR(lifted[0] / lifted[2], 4.0f, 1e-4f);
    auto pulled = through({ops::highlightShadowAdjust(0, 0)}, {0.5f, 0.5f, 0.5f, 1});
    EXPECT_LT(pulled[0], 0.45f);
    // Negative luminance passes unchanged.
    auto negative = through({ops::highlightShadowAdjust(0, 1)}, {-0.2f, -0.1f, 0.05f, 1});
    EXPECT_FLOAT_EQ(negative[0], -0.2f);
}

TEST(ColorOps, TemperatureAndTintIsNeutralForEqualWhitesAndWarmsTowardALowerTarget) {
    auto same = through({ops::temperatureAndTint(5000, 10, 5000, 10)}, {0.3f, 0.5f, 0.7f, 1});
    EXPECT_NEAR(same[0], 0.3f, 1e-5f);
    EXPECT_NEAR(same[2], 0.7f, 1e-5f);
    auto warm = through({ops::temperatureAndTint(6500, 0, 4000, 0)}, {0.5f, 0.5f, 0.5f, 1});
    EXPECT_GT(warm[0], warm[2]);
    auto magenta = through({ops::temperatureAndTint(6500, 0, 6500, 30)}, {0.5f, 0.5f, 0.5f, 1});
    EXPECT_LT(magenta[1], magenta[0]);
    EXPECT_LT(magenta[1], magenta[2]);
}

TEST(ColorOps, ChainsFuseNeighboursAndDropNeutralSteps) {
    const Image source = imageOf(noise(5, 3, false), 5, 3);
    // Neutral steps add nothing: the very same recipe comes back.
    EXPECT_TRUE(source.applying({ops::exposureAdjust(0), ops::gammaAdjust(1), ops::colorControls(1),
                                 ops::highlightShadowAdjust(1, 0)})
                    .isSameRecipe(source));
    // A curve and its inverse cancel.
    const TransferCurve srgb{TransferCurve::Kind::sRGB};
    EXPECT_TRUE(source.applying({ops::transferEncode(srgb), ops::transferDecode(srgb)}).isSameRecipe(source));
    EXPECT_TRUE(source.convertedFromWorking(ColorSpace::rec2020())
                    .convertedToWorking(ColorSpace::rec2020())
                    .isSameRecipe(source));
    // Two matrices become one: the result equals the product.
    auto m1 = ops::colorMatrix({1, 0.2, 0, 0}, {0, 1, 0, 0}, {0.1, 0, 1, 0}, {0, 0, 0, 1}, {0.01, 0, 0, 0});
    auto m2 = ops::colorControls(0.5);
    auto* fused = dynamic_cast<const ColorMatrixOp*>(m1->fusedWith(*m2).get());
    ASSERT_NE(fused, nullptr);
    auto a = through({m1, m2}, {0.3f, 0.6f, 0.9f, 1});
    auto direct = through({m1->fusedWith(*m2)}, {0.3f, 0.6f, 0.9f, 1});
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a[c], direct[c], 1e-6f);
    // Gammas multiply.
    auto g = through({ops::gammaAdjust(2), ops::gammaAdjust(1.5)}, {0.5f, 2.0f, 0.1f, 1});
    EXPECT_NEAR(g[0], std::pow(0.5f, 3.0f), 1e-6f);
    EXPECT_NEAR(g[1], 8.0f, 1e-5f);
}

}  // namespace
}  // namespace kelmo::pixel
