// The look tile's strength mix: in linear light, the ends exact.
#include "luts/TileBlend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace kelmo {
namespace {

pixel::Bitmap filled(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    pixel::Bitmap bitmap(w, h, pixel::PixelFormat::RGBA8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The offset starts from row(), so a stride wider than w × 4 bytes does no harm; each
            // RGBA8 pixel takes four bytes.
            std::uint8_t* p = bitmap.row<std::uint8_t>(y) + x * 4;
            p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
        }
    return bitmap;
}

const std::uint8_t* pixelAt(const pixel::Bitmap& bitmap, int x, int y) { return bitmap.row<std::uint8_t>(y) + x * 4; }

// The sRGB curves, decode and then encode, written out here so that the expected values do not
// come from the code under test.
double linear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double encoded(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

TEST(TileBlend, MixesInLinearLightNotInCodeValues) {
    const auto black = filled(5, 3, 0, 0, 0), white = filled(5, 3, 255, 255, 255);
    // Linear 0.5 encodes to 1.055 × 0.5^(1/2.4) − 0.055 ≈ 0.7354, and 255 times that is about
    // 187.5, which rounds to 188.
    const auto half = blendTileOverNeutral(black, white, 0.5);
    // Half of white's light is code value 188; a code-value mix would give 128.
    EXPECT_EQ(pixelAt(half, 4, 2)[0], 188);
    EXPECT_EQ(pixelAt(half, 0, 0)[3], 255);
}

TEST(TileBlend, EveryStrengthMatchesTheFormulaWithinOneCodeValue) {
    const auto neutral = filled(2, 2, 30, 120, 240), tile = filled(2, 2, 220, 60, 10);
    for (int step = 0; step <= 100; ++step) {
        const double s = step / 100.0;
        const auto mixed = blendTileOverNeutral(neutral, tile, s);
        const std::uint8_t n[3] = {30, 120, 240}, t[3] = {220, 60, 10};
        for (int c = 0; c < 3; ++c) {
            const double want = encoded(linear(n[c] / 255.0) * (1 - s) + linear(t[c] / 255.0) * s) * 255;
            // The wanted value stays unrounded, so the tolerance of 1 covers the rounding to a
            // byte and small errors in the mix.
            EXPECT_NEAR(pixelAt(mixed, 1, 1)[c], want, 1.0) << "strength " << s << " channel " << c;
        }
    }
}

TEST(TileBlend, EndsAndMismatchedSizes) {
    const auto neutral = filled(4, 4, 10, 20, 30), tile = filled(4, 4, 200, 100, 50);
    // The ends get no tolerance: a round trip through linear light must not shift a code value.
    EXPECT_EQ(pixelAt(blendTileOverNeutral(neutral, tile, 1), 3, 3)[0], 200);
    EXPECT_EQ(pixelAt(blendTileOverNeutral(neutral, tile, 0), 3, 3)[0], 10);
    // A tile of another size (a camera tile) is shown as it is.
    const auto other = filled(6, 4, 200, 100, 50);
    // At 0.3 a mix would put green between 20 and 100, so exactly 100 shows that the strength was
    // ignored.
    const auto shown = blendTileOverNeutral(neutral, other, 0.3);
    EXPECT_EQ(shown.width(), 6);
    EXPECT_EQ(pixelAt(shown, 5, 3)[1], 100);
}

}  // namespace
}  // namespace kelmo
