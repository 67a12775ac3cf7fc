#include "engine/develop/NoiseReduction.h"

#include "platform/pixel/RenderContext.h"

#include <gtest/gtest.h>

#include "support/Pictures.h"

#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace kelmo {
namespace {

using pixel::Bitmap;
using pixel::ColorSpace;
using pixel::Image;
using pixel::PixelFormat;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Straight RGBA floats from f(x, y, channel), x and y from the top left.
Image picture(int w, int h, const std::function<float(int, int, int)>& f) {
    return test::picture(
        w, h, [&](int x, int y) { return test::Rgba{f(x, y, 0), f(x, y, 1), f(x, y, 2), f(x, y, 3)}; },
        pixel::Alpha::straight);
}

using test::at;
using test::renderLinear;

// Mid grey with independent Gaussian noise on every channel, the same every run.
Image noisy(int w, int h, double sigma) {
    std::mt19937 random(20240611);
    std::normal_distribution<float> noise(0, float(sigma));
    return test::picture(w, h, [&](int, int) {
        test::Rgba p;
        for (int c = 0; c < 3; ++c) p[c] = 0.3f + noise(random);
        p[3] = 1;
        return p;
    });
}

// Variance of the luma and of the chroma (red minus luma) over a bitmap.
struct Spread {
    double luma, chroma;
};
Spread spread(const Bitmap& b) {
    double sl = 0, sl2 = 0, sc = 0, sc2 = 0;
    const double n = double(b.width()) * b.height();
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const double r = at(b, x, y, 0), g = at(b, x, y, 1), bl = at(b, x, y, 2);
            const double l = 0.2126 * r + 0.7152 * g + 0.0722 * bl, c = r - l;
            sl += l, sl2 += l * l, sc += c, sc2 += c * c;
        }
    return {sl2 / n - (sl / n) * (sl / n), sc2 / n - (sc / n) * (sc / n)};
}

TEST(DenoisePlan, WorkedValues) {
    struct Case {
        double reduction, detail;
        double median;  // 0: no median stage; ≥ 1: the median replaces the picture
        double level, secondLevel, secondAmount, F, R, final;
    } cases[] = {
        {10, 75, 0, 0.0064163, 0, 0, 0.11875, 1.2, 0.155},
        {30, 75, 0, 0.0113463, 0, 0, 0.35625, 2.0, 0.465},
        {50, 45, 0.18143, 0.0291038, 0, 0, 0.64625, 3.1, 0.775},
        {85, 45, 0.97518, 0.0690654, 0.0414393, 0.35434, 0.96, 7.91, 1},
        {100, 50, 1, 0.08835, 0.05301, 0.63, 0.96, 10.9, 1},
        {100, 0, 1, 0.1302, 0.07812, 1, 0.96, 11.9, 1},
    };
    for (const auto& c : cases) {
        const auto p = denoisePlan(c.reduction, c.detail);
        ASSERT_TRUE(p);
        const auto rel = [](double v) { return std::fabs(v) * 5e-5; };
        if (c.median == 0)
            EXPECT_FALSE(p->medianAmount) << c.reduction;
        else if (c.median >= 1)
            EXPECT_GE(*p->medianAmount, 1) << c.reduction;
        else
            EXPECT_NEAR(*p->medianAmount, c.median, rel(c.median)) << c.reduction;
        EXPECT_NEAR(p->noiseLevel, c.level, rel(c.level)) << c.reduction;
        if (c.secondLevel == 0) {
            EXPECT_FALSE(p->secondLevel);
            EXPECT_FALSE(p->secondAmount);
        } else {
            EXPECT_NEAR(*p->secondLevel, c.secondLevel, rel(c.secondLevel)) << c.reduction;
            EXPECT_NEAR(*p->secondAmount, c.secondAmount, rel(c.secondAmount)) << c.reduction;
        }
        EXPECT_NEAR(p->chromaShare, c.F, 1e-9) << c.reduction;
        EXPECT_NEAR(p->chromaRadius, c.R, 1e-9) << c.reduction;
        EXPECT_NEAR(p->finalAmount, c.final, 1e-9) << c.reduction;
    }
    // Reduction 100, detail 0: the second pass is mixed in just under fully.
    EXPECT_LT(*denoisePlan(100, 0)->secondAmount, 1);
}

TEST(DenoisePlan, ThresholdsAndClamps) {
    EXPECT_FALSE(denoisePlan(42, 50)->medianAmount);
    EXPECT_NEAR(*denoisePlan(43, 50)->medianAmount, 0.02202, 5e-6);
    EXPECT_FALSE(denoisePlan(68, 50)->secondLevel);
    EXPECT_TRUE(denoisePlan(69, 50)->secondLevel);
    // The median replaces the picture from n = 0.77 at detail 0, n ≈ 0.8741 at 50, never at 100.
    EXPECT_NEAR(*denoisePlan(77, 0)->medianAmount, 1, 1e-12);
    EXPECT_LT(*denoisePlan(87, 50)->medianAmount, 1);
    EXPECT_GT(*denoisePlan(87.5, 50)->medianAmount, 1);
    EXPECT_NEAR(*denoisePlan(100, 100)->medianAmount, 0.8976, 5e-5);
    // The mix reaches the full result from reduction 64.52 on.
    EXPECT_LT(denoisePlan(64.5, 50)->finalAmount, 1);
    EXPECT_EQ(denoisePlan(64.52, 50)->finalAmount, 1);

    const auto at100 = denoisePlan(100, 50);
    const auto at150 = denoisePlan(150, 50);
    EXPECT_EQ(at150->strength, at100->strength);
    EXPECT_EQ(at150->noiseLevel, at100->noiseLevel);
    for (double d : {kNaN, kInf, -kInf}) EXPECT_EQ(denoisePlan(60, d)->detail, 0.5);
    EXPECT_EQ(denoisePlan(60, -20)->detail, 0);
    EXPECT_EQ(denoisePlan(60, 250)->detail, 1);
    EXPECT_LE(denoisePlan(1000, 0)->chromaShare, 0.96);
    for (double r : {0.0, -5.0, kNaN, kInf, -kInf}) EXPECT_FALSE(denoisePlan(r, 50)) << r;
}

TEST(SpatialDenoise, NothingToDoReturnsTheInputItself) {
    const Image input = noisy(16, 16, 0.02);
    for (double r : {0.0, -5.0, kNaN, kInf}) EXPECT_TRUE(spatialDenoise(input, r, 50).isSameRecipe(input)) << r;
    const Image empty;
    EXPECT_TRUE(spatialDenoise(empty, 50, 50).isSameRecipe(empty));
    const Image endless = Image::constant({0.3, 0.3, 0.3, 1});
    EXPECT_TRUE(spatialDenoise(endless, 50, 50).isSameRecipe(endless));
}

TEST(SpatialDenoise, FlatPictureStaysFlat) {
    const Image flat = picture(64, 48, [](int, int, int c) { return c == 0 ? 0.3f : c == 1 ? 0.25f : c == 2 ? 0.2f : 1; });
    for (double r : {10.0, 50.0, 85.0, 100.0}) {
        const Image out = spatialDenoise(flat, r, 45);
        EXPECT_EQ(out.extent(), flat.extent());
        const Bitmap b = renderLinear(out);
        float worst = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                worst = std::max({worst, std::fabs(at(b, x, y, 0) - 0.3f), std::fabs(at(b, x, y, 1) - 0.25f),
                                  std::fabs(at(b, x, y, 2) - 0.2f), std::fabs(at(b, x, y, 3) - 1)});
        EXPECT_LT(worst, 1e-5) << r;
    }
}

TEST(SpatialDenoise, ReducesNoiseMoreAsTheAmountGrows) {
    const Image input = noisy(256, 256, 0.02);
    const Spread before = spread(renderLinear(input));
    Spread previous = before;
    // Measured shares left (luma, chroma): 10 → 0.996, 0.874; 30 → 0.948, 0.488;
    // 50 → 0.484, 0.110; 100 → 0.047, 0.0018. The bounds leave some room around them.
    struct Step {
        double reduction;
        double maxLuma, maxChroma;  // highest share of the input's variance left
    } steps[] = {{10, 0.999, 0.9}, {30, 0.97, 0.55}, {50, 0.6, 0.15}, {100, 0.07, 0.004}};
    for (const auto& s : steps) {
        const Spread after = spread(renderLinear(spatialDenoise(input, s.reduction, 50)));
        EXPECT_LT(after.luma, s.maxLuma * before.luma) << s.reduction;
        EXPECT_LT(after.chroma, s.maxChroma * before.chroma) << s.reduction;
        EXPECT_LT(after.luma, previous.luma) << s.reduction;
        EXPECT_LT(after.chroma, previous.chroma) << s.reduction;
        previous = after;
    }
    // More retained detail leaves more noise.
    const Spread keep = spread(renderLinear(spatialDenoise(input, 60, 100)));
    const Spread smooth = spread(renderLinear(spatialDenoise(input, 60, 0)));
    EXPECT_GT(keep.luma, smooth.luma);
}

TEST(SpatialDenoise, KeepsAStrongEdge) {
    // A grey step far above the noise levels: smoothing must not blur it.
    const Image step = picture(64, 32, [](int x, int, int c) { return c == 3 ? 1.0f : x < 32 ? 0.2f : 0.7f; });
    const Bitmap b = renderLinear(spatialDenoise(step, 100, 50));
    for (int y : {0, 16, 31}) {
        EXPECT_NEAR(at(b, 31, y, 1), 0.2f, 1e-4) << y;
        EXPECT_NEAR(at(b, 32, y, 1), 0.7f, 1e-4) << y;
    }
}

TEST(SpatialDenoise, TileCutsDoNotShow) {
    // Rendering a part of the picture cuts the tiles elsewhere; every pixel must come
    // out the same, so each stage saw all the neighbours it reaches.
    const Image input = noisy(300, 260, 0.03);
    for (double r : {30.0, 100.0}) {
        const Image out = spatialDenoise(input, r, 20);
        const Bitmap whole = renderLinear(out);
        const pixel::Rect part{37, 61, 200, 150};
        const Bitmap piece =
            pixel::RenderContext::shared().render(out, part, PixelFormat::RGBAf, ColorSpace::extendedLinearSRGB());
        float worst = 0;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x)
                for (int c = 0; c < 4; ++c)
                    // Rows of the part count from its top: picture row 61 + 150 − 1 − y from the bottom.
                    worst = std::max(worst, std::fabs(at(piece, x, y, c) - at(whole, 37 + x, 260 - 61 - 150 + y, c)));
        EXPECT_LT(worst, 1e-6) << r;
    }
}

TEST(SpatialDenoise, SameAt150AsAt100) {
    const Image input = noisy(48, 40, 0.03);
    const Bitmap a = renderLinear(spatialDenoise(input, 100, 30)), b = renderLinear(spatialDenoise(input, 150, 30));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x)
            for (int c = 0; c < 4; ++c) ASSERT_EQ(at(a, x, y, c), at(b, x, y, c));
}

TEST(SpatialDenoise, KeepsTheInputsExtentAndAlpha) {
    // Left half opaque grey, right half transparent; the whole picture moved off the origin.
    const Image half = picture(40, 20, [](int x, int, int c) { return x < 20 ? (c == 3 ? 1.0f : 0.3f) : 0.0f; });
    const Image moved = half.translated(7, -3);
    const Image out = spatialDenoise(moved, 80, 50);
    EXPECT_EQ(out.extent(), moved.extent());
    const Bitmap b = renderLinear(out);
    for (int y : {0, 10, 19}) {
        EXPECT_NEAR(at(b, 2, y, 3), 1, 1e-6);
        EXPECT_NEAR(at(b, 2, y, 0), 0.3f, 1e-4);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(at(b, 30, y, c), 0) << c;
    }
    // Half-transparent everywhere: alpha stays 0.5 and the colour is kept under it.
    const Image veil = picture(24, 24, [](int, int, int c) { return c == 3 ? 0.5f : 0.3f; });
    const Bitmap v = renderLinear(spatialDenoise(veil, 100, 50));
    EXPECT_NEAR(at(v, 12, 12, 3), 0.5f, 1e-6);
    EXPECT_NEAR(at(v, 12, 12, 0), 0.15f, 1e-5);  // premultiplied

    // A picture without an alpha channel comes out as the same picture with alpha 1.
    const int w = 40, h = 30;
    Bitmap rgb(w, h, PixelFormat::RGBf), rgba(w, h, PixelFormat::RGBAf);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(0.1f, 0.6f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                const float v = c == 3 ? 1.0f : value(random);
                if (c < 3) rgb.row<float>(y)[3 * x + c] = v;
                rgba.row<float>(y)[4 * x + c] = v;
            }
    const Bitmap plain = renderLinear(spatialDenoise(Image::fromBitmap(rgb, std::nullopt), 90, 40));
    const Bitmap withAlpha = renderLinear(spatialDenoise(Image::fromBitmap(rgba, std::nullopt), 90, 40));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) ASSERT_NEAR(at(plain, x, y, c), at(withAlpha, x, y, c), 1e-6) << x << "," << y;
}

// The filter as a chain of the separate platform filters, stage by stage: the
// recipe the one-pass stages must agree with.
Image denoisedBySeparateFilters(const Image& image, double reduction, double retainedDetail) {
    const auto plan = denoisePlan(reduction, retainedDetail);
    const pixel::Rect extent = image.extent();
    const Image prepared = image.unpremultiplyingAlpha().settingAlphaOne(extent).clampedToExtent();
    const Image base = plan->medianAmount ? dissolveImage(prepared, prepared.median(), *plan->medianAmount) : prepared;
    const Image first = base.noiseReduced(plan->noiseLevel, 0);
    const Image smoothed =
        plan->secondLevel ? dissolveImage(first, first.noiseReduced(*plan->secondLevel, 0), *plan->secondAmount)
                          : first;
    const double F = plan->chromaShare;
    const Image combined = mixWithLuma(smoothed, 1 - F, F)
                               .blended(pixel::BlendMode::add, mixWithLuma(smoothed.blurred(plan->chromaRadius), F, -F));
    const Image solid = dissolveImage(prepared, combined, plan->finalAmount).settingAlphaOne(extent);
    return image.isOpaque() ? solid : solid.blendedWithAlphaMask(Image::clear(), image).cropped(extent);
}

TEST(SpatialDenoise, AgreesWithTheSeparateFilters) {
    // Colour noise over a gradient and an edge, off the origin; every stage in and out:
    // a median mixed in or replacing the picture, a second pass mixed in or not, the
    // final mix below and at 1.
    const Image input = test::picture(97, 83, [](int x, int y) {
        const std::uint32_t h = std::uint32_t(x * 73856093) ^ std::uint32_t(y * 19349663);
        const float noise = float(h % 1000) / 1000.0f - 0.5f;
        const float base = (x < 50 ? 0.15f : 0.55f) + 0.002f * float(y);
        return test::Rgba{base + 0.06f * noise, base - 0.03f * noise, base + 0.09f * noise * noise, 1};
    }).translated(-11, 5);
    struct Case {
        double reduction, detail;
    } cases[] = {{10, 75}, {30, 50}, {50, 45}, {64, 0}, {69, 100}, {85, 45}, {100, 0}};
    // Read row by row, and (resampled first) tile by tile.
    const Image resampled = input.scaled(0.8, 0.8);
    for (const auto& c : cases)
        for (const Image& picture : {input, resampled}) {
        const Bitmap ours = renderLinear(spatialDenoise(picture, c.reduction, c.detail));
        const Bitmap theirs = renderLinear(denoisedBySeparateFilters(picture, c.reduction, c.detail));
        ASSERT_EQ(ours.width(), theirs.width());
        ASSERT_EQ(ours.height(), theirs.height());
        float worst = 0;
        for (int y = 0; y < ours.height(); ++y)
            for (int x = 0; x < ours.width(); ++x)
                for (int ch = 0; ch < 4; ++ch) worst = std::max(worst, std::fabs(at(ours, x, y, ch) - at(theirs, x, y, ch)));
        EXPECT_LT(worst, 1e-6) << c.reduction << " / " << c.detail;
        }
}

TEST(NoiseReductionMixes, LumaSplitAndDissolve) {
    const Image colour = picture(4, 4, [](int, int, int c) { return c == 0 ? 0.6f : c == 1 ? 0.3f : c == 2 ? 0.1f : 1; });
    const double y = 0.2126 * 0.6 + 0.7152 * 0.3 + 0.0722 * 0.1;
    const Bitmap luma = renderLinear(mixWithLuma(colour, 0.25, 0.75));
    const Bitmap chroma = renderLinear(mixWithLuma(colour, 0.75, -0.75));
    const float rgb[3] = {0.6f, 0.3f, 0.1f};
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(at(luma, 1, 1, c), 0.25 * rgb[c] + 0.75 * y, 1e-6);
        EXPECT_NEAR(at(chroma, 1, 1, c), 0.75 * (rgb[c] - y), 1e-6);
    }
    EXPECT_EQ(at(luma, 1, 1, 3), 1);
    EXPECT_EQ(at(chroma, 1, 1, 3), 1);

    const Image grey = picture(4, 4, [](int, int, int c) { return c == 3 ? 1.0f : 0.2f; });
    EXPECT_TRUE(dissolveImage(grey, colour, 0).isSameRecipe(grey));
    EXPECT_TRUE(dissolveImage(grey, colour, -1).isSameRecipe(grey));
    EXPECT_TRUE(dissolveImage(grey, colour, 1).isSameRecipe(colour));
    EXPECT_TRUE(dissolveImage(grey, colour, 3).isSameRecipe(colour));
    EXPECT_NEAR(at(renderLinear(dissolveImage(grey, colour, 0.25)), 0, 0, 0), 0.75 * 0.2 + 0.25 * 0.6, 1e-6);
}

}  // namespace
}  // namespace kelmo
