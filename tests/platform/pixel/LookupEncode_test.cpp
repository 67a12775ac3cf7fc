// The encodings into a lattice lookup's input, at every level this processor runs,
// against the double-precision curves: every float of 0..1 near where the curves
// change piece and at the octave edges the tables switch at, a fine sweep of the rest,
// and what lies outside 0..1.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "platform/pixel/ColorOps.h"
#include "platform/pixel/ColorSpace.h"
#include "platform/pixel/LookupEncode.h"
#include "PixelTestSupport.h"

namespace kelmo::pixel {
namespace {

using kernels::Level;

std::vector<float> unitRange() {
    std::vector<float> v;
    const std::uint32_t one = std::bit_cast<std::uint32_t>(1.0f);
    for (std::uint32_t bits = 0; bits <= one; bits += 397) v.push_back(std::bit_cast<float>(bits));
    std::vector<float> centres = {TransferCurve::kSRGBBreak, TransferCurve::kRec709Beta, 1.0f};
    for (int e = -10; e <= 0; ++e)
        for (int piece = 0; piece < 8; ++piece) centres.push_back(std::ldexp(1.0f + piece / 8.0f, e));
    for (float centre : centres) {
        const std::uint32_t c = std::bit_cast<std::uint32_t>(centre);
        for (std::uint32_t d = 0; d < 3000; ++d) {
            if (std::bit_cast<float>(c - d) >= 0) v.push_back(std::bit_cast<float>(c - d));
            if (std::bit_cast<float>(c + d) <= 1) v.push_back(std::bit_cast<float>(c + d));
        }
    }
    return v;
}

TEST(LookupEncode, CodesFollowTheCurveWithinUnitRangeAndClampOutside) {
    const std::vector<float> inside = unitRange();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> below = {-0.0f, -1e-30f, -0.003f, -0.5f, -1.0f, -16.0f, -1e30f, nan,
                                      -std::numeric_limits<float>::infinity()};
    const std::vector<float> above = {1.0000001f, 1.01f, 2.0f, 16.0f, 1e30f, std::numeric_limits<float>::infinity()};
    const TransferCurve curves[] = {ColorSpace::sRGB().transfer(), ColorSpace::rec709().transfer(),
                                    TransferCurve{TransferCurve::Kind::gamma, 2.2}, TransferCurve{}};
    for (Level level : {Level::v2, Level::v3, Level::v4}) {
        if (!kernels::runs(level)) continue;
        for (const TransferCurve& curve : curves) {
            std::vector<float> codes = inside;
            kernels::at::encodeForLookup(level, curve, codes.data(), codes.data(), codes.size());
            double worst = 0;
            float worstAt = 0;
            for (std::size_t i = 0; i < inside.size(); ++i) {
                const double want = std::min(curve.encode(inside[i]), 1.0);
                const double error = std::fabs(codes[i] - want);
                if (error > worst) worst = error, worstAt = inside[i];
                ASSERT_GE(codes[i], 0.0f);
                ASSERT_LE(codes[i], 1.0f);
            }
            // The shaper within 2·10^-7; the general float encoding it falls back on
            // within its own 10^-6 of a code.
            const bool shaped = level != Level::v2 && (curve.kind == TransferCurve::Kind::sRGB ||
                                                       curve.kind == TransferCurve::Kind::rec709);
            EXPECT_LE(worst, shaped ? 2e-7 : 1e-6) << kernels::levelName(level) << " curve " << int(curve.kind) << " at " << worstAt;
            // Into a plane of its own, in a run that ends in a short block: the same
            // codes, the linear values left as they were, nothing written past the run.
            const std::size_t n = inside.size() - inside.size() % 8 - 3;
            std::vector<float> copied(inside.size(), -1.0f);
            kernels::at::encodeForLookup(level, curve, inside.data(), copied.data(), n);
            EXPECT_TRUE(std::equal(codes.begin(), codes.begin() + n, copied.begin()))
                << kernels::levelName(level) << " curve " << int(curve.kind);
            EXPECT_EQ(copied[n], -1.0f);
            EXPECT_EQ(inside, unitRange());
            // Outside: the edge the lookup would clamp to (1 within the curve's own
            // accuracy), in a run whose length is not a whole number of blocks.
            std::vector<float> outside = below;
            outside.insert(outside.end(), above.begin(), above.end());
            kernels::at::encodeForLookup(level, curve, outside.data(), outside.data(), outside.size());
            for (std::size_t i = 0; i < outside.size(); ++i) {
                if (i < below.size())
                    EXPECT_EQ(outside[i], 0.0f) << kernels::levelName(level) << " " << int(curve.kind) << " " << i;
                else
                    EXPECT_NEAR(outside[i], 1.0f, 2e-7) << kernels::levelName(level) << " " << int(curve.kind) << " " << i;
            }
        }
    }
}

// Runs are encoded sixteen values at a time by the shortest way their values allow:
// inside the power piece, at or below 0, past the break with some at or above 1, or
// the whole way. Each value's code is the one it gets alone, whatever the values
// around it, at every level this processor runs.
TEST(LookupEncode, EachCodeIsTheSameWhateverTheValuesAroundIt) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::mt19937 random(9);
    auto between = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    const float edges[] = {0.0f, -0.0f, 1.0f, 1.0f - 0x1p-16f, 1.0f - 0x1p-17f, 1.0000001f, inf, -inf, nan, -nan,
                           1e-40f, -1e-40f, TransferCurve::kSRGBBreak, std::nextafter(TransferCurve::kSRGBBreak, 1.0f),
                           TransferCurve::kRec709Beta, std::nextafter(TransferCurve::kRec709Beta, 0.0f)};
    std::vector<float> values;
    for (int block = 0; block < 64; ++block)
        for (int k = 0; k < 16; ++k) {
            // One odd value in some blocks of each kind sends the block another way.
            const bool odd = block % 3 == 0 && k == block % 16;
            float v;
            switch (block % 4) {
            case 0: v = between(0.02f, 0.99f); break;
            case 1: v = k % 4 ? -between(0.0f, 2.0f) : (k % 8 ? -0.0f : -nan); break;
            case 2: v = k % 3 ? between(0.02f, 0.99f) : between(1.0f, 4.0f); break;
            default: v = between(-0.5f, 1.5f); break;
            }
            values.push_back(odd ? edges[(block / 3) % std::size(edges)] : v);
        }
    const TransferCurve curves[] = {ColorSpace::sRGB().transfer(), ColorSpace::rec709().transfer()};
    for (Level level : {Level::v2, Level::v3, Level::v4}) {
        if (!kernels::runs(level)) continue;
        for (const TransferCurve& curve : curves) {
            std::vector<float> codes(values.size());
            kernels::at::encodeForLookup(level, curve, values.data(), codes.data(), values.size());
            for (std::size_t i = 0; i < values.size(); ++i) {
                float alone = values[i];
                kernels::at::encodeForLookup(level, curve, &alone, &alone, 1);
                ASSERT_EQ(std::bit_cast<std::uint32_t>(codes[i]), std::bit_cast<std::uint32_t>(alone))
                    << kernels::levelName(level) << " curve " << int(curve.kind) << " value " << values[i] << " at " << i;
            }
        }
    }
}

TEST(LookupEncode, AsAStepItCancelsADecodingBeforeItButNotOneAfter) {
    const TransferCurve rec709 = ColorSpace::rec709().transfer();
    const std::vector<float> pixels = testing::noise(33, 3, false);  // colour in −0.5..2.5
    const Image source = testing::imageOf(pixels, 33, 3);
    // Codes decoded and encoded again for a lookup are the codes: the lookup clamps.
    EXPECT_TRUE(
        source.applying({ops::transferDecode(rec709), ops::transferEncodeForLookup(rec709)}).isSameRecipe(source));
    // Codes for a lookup decoded again are the picture clamped to 0..1.
    const std::vector<float> back = testing::render(
        source.applying({ops::transferEncodeForLookup(rec709), ops::transferDecode(rec709)}), source.extent());
    ASSERT_EQ(back.size(), pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const float want = i % 4 == 3 ? pixels[i] : std::clamp(pixels[i], 0.0f, 1.0f);
        ASSERT_NEAR(back[i], want, 1e-6f) << i;
    }
    // An integer source decoded through its table gives its stored codes instead.
    Bitmap bitmap(256, 1, PixelFormat::RGB16);
    for (int x = 0; x < 256; ++x)
        for (int k = 0; k < 3; ++k) bitmap.row<std::uint16_t>(0)[3 * x + k] = std::uint16_t(251 * x + 97 * k);
    const Image stored = Image::fromBitmap(bitmap, ColorSpace::rec709());
    const std::vector<float> codes =
        testing::render(stored.applying(ops::transferEncodeForLookup(rec709)), stored.extent());
    for (int x = 0; x < 256; ++x)
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(codes[4 * x + k], float((251 * x + 97 * k) / 65535.0)) << x << ", " << k;
}

}  // namespace
}  // namespace kelmo::pixel
