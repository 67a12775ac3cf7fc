/*
 * Checks how exposure measurement turns pixels into a histogram, near-black and near-white
 * percentages, and an optional striped overlay. Bitmaps of known bytes go straight into the
 * measurement to pin its limits and colours. Images and a rendered preview then go through the
 * entry points that first reduce large pictures, so the overlay's size reveals the size that was
 * measured.
 */
#include "engine/meter/ExposureAnalysis.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kelmo {
namespace {

// Stores the four bytes exactly as given, without multiplying colour by alpha, so a caller can
// pair any level with any alpha.
pixel::Bitmap filled(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    pixel::Bitmap bitmap(w, h, pixel::PixelFormat::RGBA8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = bitmap.row<std::uint8_t>(y) + 4 * x;
            p[0] = r, p[1] = g, p[2] = b, p[3] = a;
        }
    return bitmap;
}

TEST(ExposureAnalysis, OneGreyLevelFillsOneBinWithoutStripes) {
    auto a = ExposureAnalysis::measureBitmap(filled(8, 8, 128, 128, 128, 255));
    // Bins are relative to the fullest one, not shares of the pixel count, so a single populated
    // bin reads exactly 1.
    EXPECT_DOUBLE_EQ(a.histogram[48], 1);
    for (int k = 0; k < 96; ++k)
        if (k != 48) EXPECT_EQ(a.histogram[k], 0) << k;
    EXPECT_EQ(a.nearBlack, 0);
    EXPECT_EQ(a.nearWhite, 0);
    EXPECT_FALSE(a.stripes);
}

TEST(ExposureAnalysis, ThresholdsAlphaAndStripeColours) {
    // The expected values are percentages of the picture. The first four rows bracket both limits:
    // 5 counts as black and 6 does not, 250 counts as white and 249 does not. The last row shows
    // that colour is divided by alpha before the test: 128 × 255 / 128 = 255, which is white.
    struct Case {
        std::uint8_t level, alpha;
        double black, white;
    } cases[] = {
        {5, 255, 100, 0}, {6, 255, 0, 0}, {249, 255, 0, 0}, {250, 255, 0, 100}, {128, 128, 0, 100},
    };
    for (const auto& c : cases) {
        auto a = ExposureAnalysis::measureBitmap(filled(4, 4, c.level, c.level, c.level, c.alpha));
        EXPECT_EQ(a.nearBlack, c.black) << int(c.level);
        EXPECT_EQ(a.nearWhite, c.white) << int(c.level);
    }
    // Same colour bytes as black, but with zero alpha they count towards neither the percentage
    // nor the stripes.
    auto transparent = ExposureAnalysis::measureBitmap(filled(4, 4, 0, 0, 0, 0));
    EXPECT_EQ(transparent.nearBlack, 0);
    EXPECT_FALSE(transparent.stripes);

    auto black = ExposureAnalysis::measureBitmap(filled(8, 8, 0, 0, 0, 255));
    ASSERT_TRUE(black.stripes);
    const auto* first = black.stripes->row<std::uint8_t>(0);  // x − y = 0: first colour
    EXPECT_EQ(std::vector<int>(first, first + 4), (std::vector<int>{41, 156, 204, 204}));
    const auto* second = black.stripes->row<std::uint8_t>(0) + 4 * 4;  // x − y = 4
    EXPECT_EQ(std::vector<int>(second, second + 4), (std::vector<int>{6, 35, 103, 204}));
    auto white = ExposureAnalysis::measureBitmap(filled(8, 8, 255, 255, 255, 255));
    const auto* w = white.stripes->row<std::uint8_t>(0);
    EXPECT_EQ(std::vector<int>(w, w + 4), (std::vector<int>{204, 48, 56, 204}));
}

TEST(ExposureAnalysis, MeasuresPicturesAtMost600PixelsLong) {
    auto big = pixel::Image::constant({0.2, 0.2, 0.2, 1}).cropped({0, 0, 4000, 3000});
    auto a = ExposureAnalysis::measure(big);
    EXPECT_FALSE(a.stripes);
    auto dark = ExposureAnalysis::measure(pixel::Image::constant({0, 0, 0, 1}).cropped({0, 0, 4000, 3000}));
    ASSERT_TRUE(dark.stripes);
    // The long side is held to 600 and the short side follows: 3000 × 600 / 4000 = 450.
    EXPECT_EQ(dark.stripes->width(), 600);
    EXPECT_EQ(dark.stripes->height(), 450);
    auto small = ExposureAnalysis::measure(pixel::Image::constant({0, 0, 0, 1}).cropped({0, 0, 500, 300}));
    EXPECT_EQ(small.stripes->width(), 500);
    EXPECT_EQ(ExposureAnalysis::measure(pixel::Image()).histogram[0], 0);
}

TEST(ExposureAnalysis, ARenderedPreviewIsMeasuredAtMost600PixelsLongAndLeftAsItWas) {
    // Left half black, right half mid grey, a white band along the top.
    pixel::Bitmap preview(1800, 1200, pixel::PixelFormat::RGBA8);
    for (int y = 0; y < 1200; ++y)
        for (int x = 0; x < 1800; ++x) {
            auto* p = preview.row<std::uint8_t>(y) + 4 * x;
            // White fills 300 of 1200 rows, 25%; black and grey halve the other 75%, 37.5% each.
            // Both edges, 300 and 900, are multiples of the reduction factor 3, so shrinking need
            // not blend across them.
            const std::uint8_t v = y < 300 ? 255 : x < 900 ? 0 : 128;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    // Needs pixels of its own: a copy sharing memory would change along with the preview and hide
    // a write.
    const pixel::Bitmap before = preview.clone();
    const auto a = ExposureAnalysis::measurePreview(preview);
    ASSERT_TRUE(a.stripes);
    EXPECT_EQ(a.stripes->width(), 600);
    EXPECT_EQ(a.stripes->height(), 400);
    EXPECT_NEAR(a.nearWhite, 25, 0.01);
    EXPECT_NEAR(a.nearBlack, 37.5, 0.01);
    EXPECT_EQ(a.histogram[48], 1);  // the grey, the fullest bin
    EXPECT_EQ(std::memcmp(before.data(), preview.data(), std::size_t(preview.rowBytes()) * 1200), 0)
        << "the studio's preview is shared with the views";
    // A small preview keeps its size and measures as its bitmap does.
    const pixel::Bitmap small = filled(500, 300, 250, 250, 250, 255);
    const auto own = ExposureAnalysis::measurePreview(small);
    ASSERT_TRUE(own.stripes);
    EXPECT_EQ(own.stripes->width(), 500);
    EXPECT_EQ(own.nearWhite, 100);
    EXPECT_EQ(small.row<std::uint8_t>(0)[0], 250);
    // An empty bitmap is accepted and yields no overlay.
    EXPECT_FALSE(ExposureAnalysis::measurePreview(pixel::Bitmap()).stripes);
}

}  // namespace
}  // namespace kelmo
