#include "engine/meter/Meter.h"

#include "platform/pixel/Bitmap.h"

#include <gtest/gtest.h>

#include "support/Pictures.h"

#include <cmath>
#include <limits>
#include <vector>

namespace kelmo {
namespace {

constexpr int kSide = Engine::kMeterSide;

std::vector<float> uniform(float r, float g, float b) {
    std::vector<float> raster(kSide * kSide * 4);
    for (std::size_t i = 0; i < raster.size(); i += 4) {
        raster[i] = r;
        raster[i + 1] = g;
        raster[i + 2] = b;
        raster[i + 3] = 1;
    }
    return raster;
}

void paint(std::vector<float>& raster, int count, float r, float g, float b) {
    for (int i = 0; i < count; ++i) {
        raster[i * 4] = r;
        raster[i * 4 + 1] = g;
        raster[i * 4 + 2] = b;
    }
}

TEST(Meter, SortedPercentile) {
    const std::vector<double> four{1, 2, 3, 4};
    EXPECT_EQ(Engine::sortedPercentile(four, 0.5), 2);  // index 1.5 truncated
    EXPECT_EQ(Engine::sortedPercentile(four, 0), 1);
    EXPECT_EQ(Engine::sortedPercentile(four, 1), 4);
    EXPECT_EQ(Engine::sortedPercentile(four, 0.78), 3);
    EXPECT_EQ(Engine::sortedPercentile({}, 0.5), 0.15);
}

TEST(Meter, UniformGreyRasterMetersItsOwnLevel) {
    const Engine::Meter meter = Engine::meterRaster(uniform(0.18f, 0.18f, 0.18f));
    EXPECT_NEAR(meter.key, std::log2(0.18f), 1e-6);
    EXPECT_NEAR(meter.key, -2.474, 5e-4);
    EXPECT_EQ(meter.warmth, 0);
    EXPECT_EQ(meter.tint, 0);
    EXPECT_TRUE(meter.reliable);
}

TEST(Meter, NeutralPixelsDecideTheBalance) {
    // (0.4, 0.2, 0.2): luminance 0.24252, min 0.2 > 0.168: neutral, warmth 1, tint 0.5.
    const Engine::Meter warm = Engine::meterRaster(uniform(0.4f, 0.2f, 0.2f));
    EXPECT_NEAR(warm.warmth, 1, 1e-12);
    EXPECT_NEAR(warm.tint, 0.5, 1e-6);
    EXPECT_TRUE(warm.reliable);

    // Too bright or too dark everywhere: nothing is neutral.
    for (float level : {0.9f, 0.004f}) {
        const Engine::Meter meter = Engine::meterRaster(uniform(level, level, level));
        EXPECT_FALSE(meter.reliable) << level;
        EXPECT_EQ(meter.warmth, 0.15);
        EXPECT_EQ(meter.tint, 0.15);
    }
    // Saturated colour is not neutral either: min 0.1 ≤ 0.42 × 0.5.
    EXPECT_FALSE(Engine::meterRaster(uniform(0.5f, 0.1f, 0.1f)).reliable);

    // 240 neutral pixels are not enough, 241 are.
    for (int count : {240, 241}) {
        std::vector<float> raster = uniform(0.95f, 0.95f, 0.95f);
        paint(raster, count, 0.3f, 0.3f, 0.3f);
        EXPECT_EQ(Engine::meterRaster(raster).reliable, count == 241) << count;
    }
}

TEST(Meter, LuminanceFloorCentreWeightAndNonFinitePixels) {
    // Black pixels count as luminance 0.001 and pull the key down.
    std::vector<float> raster = uniform(0.18f, 0.18f, 0.18f);
    paint(raster, kSide * 60, 0, 0, 0);  // the first 60 rows black
    const Engine::Meter dark = Engine::meterRaster(raster);
    EXPECT_LT(dark.key, std::log2(0.18));
    EXPECT_GE(dark.key, std::log2(0.001) - 1e-9);

    // The centre counts twice. 1,000 bright pixels inside it (25 × 40) give 2,000 of
    // 7,835 entries, so the 78th percentile (index 6,110) is bright; counted once
    // they would be 1,000 of 6,400 and it (index 4,991) would be dark.
    std::vector<float> centred = uniform(0.01f, 0.01f, 0.01f);
    for (int y = 21; y <= 60; ++y)
        for (int x = 25; x <= 49; ++x)
            for (int c = 0; c < 3; ++c) centred[(y * kSide + x) * 4 + c] = 0.5f;
    const Engine::Meter weighted = Engine::meterRaster(centred);
    EXPECT_NEAR(weighted.key, 0.44 * std::log2(0.01f) + 0.56 * std::log2(0.5), 1e-6);

    // The same block moved off-centre (rows 0..39) counts once: the key stays dark.
    std::vector<float> corner = uniform(0.01f, 0.01f, 0.01f);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 25; ++x)
            for (int c = 0; c < 3; ++c) corner[(y * kSide + x) * 4 + c] = 0.5f;
    EXPECT_NEAR(Engine::meterRaster(corner).key, std::log2(0.01f), 1e-6);

    // Pixels whose luminance is not finite are left out entirely.
    std::vector<float> holes = uniform(0.18f, 0.18f, 0.18f);
    paint(holes, kSide * kSide - 100, std::numeric_limits<float>::quiet_NaN(), 0, 0);
    const Engine::Meter few = Engine::meterRaster(holes);
    EXPECT_NEAR(few.key, std::log2(0.18f), 1e-6);
    EXPECT_FALSE(few.reliable);

    const Engine::Meter none = Engine::meterRaster(uniform(INFINITY, 0, 0));
    EXPECT_NEAR(none.key, std::log2(0.15), 1e-12);  // −2.737
    EXPECT_EQ(none.warmth, 0.15);
    EXPECT_FALSE(none.reliable);
}

pixel::Image uniformPicture(int width, int height, float r, float g, float b) {
    return test::flatPicture(width, height, {r, g, b});
}

TEST(Meter, GreyPictureMetersItsOwnLevel) {
    // Linear grey 0.18 meters log2(0.18) = −2.474, neutral and reliable, whatever the
    // picture's size and aspect ratio.
    for (const auto& [w, h] : {std::pair{600, 400}, std::pair{80, 80}, std::pair{33, 250}}) {
        const Engine::Meter meter = Engine::meter(uniformPicture(w, h, 0.18f, 0.18f, 0.18f));
        EXPECT_NEAR(meter.key, std::log2(0.18), 1e-5) << w << "x" << h;
        EXPECT_NEAR(meter.warmth, 0, 1e-6);
        EXPECT_NEAR(meter.tint, 0, 1e-6);
        EXPECT_TRUE(meter.reliable);
    }
    const Engine::Meter warm = Engine::meter(uniformPicture(300, 200, 0.4f, 0.2f, 0.2f));
    EXPECT_NEAR(warm.warmth, 1, 1e-5);
    EXPECT_NEAR(warm.tint, 0.5, 1e-5);
}

TEST(Meter, PictureAwayFromTheOriginLeavesBlack) {
    // Moved right by three quarters of its width: after scaling, the raster's left 60
    // columns are uncovered and read as black (luminance 0.001), which holds both the
    // median and the 78th percentile.
    const pixel::Image moved = uniformPicture(400, 400, 0.18f, 0.18f, 0.18f).translated(300, 0);
    const Engine::Meter meter = Engine::meter(moved);
    EXPECT_LT(meter.key, std::log2(0.18) - 3);
    EXPECT_GE(meter.key, std::log2(0.001) - 1e-9);
    EXPECT_TRUE(meter.reliable);  // the covered half is still neutral
    EXPECT_NEAR(meter.warmth, 0, 1e-6);

    const Engine::Meter empty = Engine::meter(pixel::Image());
    EXPECT_NEAR(empty.key, std::log2(0.001), 1e-9);
    EXPECT_FALSE(empty.reliable);
}

}  // namespace
}  // namespace kelmo
