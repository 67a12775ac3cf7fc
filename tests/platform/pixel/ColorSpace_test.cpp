#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/pixel/ColorSpace.h"
#include "platform/pixel/Half.h"
#include "platform/pixel/Kernels.h"

namespace kelmo::pixel {
namespace {

// Values from deep shadow to far above white, both signs.
std::vector<float> sweep() {
    std::vector<float> v;
    for (int e = -20; e <= 6; ++e)
        for (int k = 0; k < 64; ++k) {
            float x = std::ldexp(1.0f + k / 64.0f, e);
            v.push_back(x);
            v.push_back(-x);
        }
    for (float x : {0.0f, 0.0031308f, 0.04045f, 0.018053968f, 0.081242f, 1.0f}) v.push_back(x);
    return v;
}

// Distance in units in the last place of b.
float ulpDistance(float a, float b) {
    const float mag = std::fabs(b);
    const float ulp = std::nextafter(mag, INFINITY) - mag;
    return std::fabs(a - b) / ulp;
}

const std::vector<TransferCurve>& curves() {
    static const std::vector<TransferCurve> c = {
        {TransferCurve::Kind::sRGB}, {TransferCurve::Kind::rec709}, {TransferCurve::Kind::gamma, 2.2},
        {TransferCurve::Kind::gamma, 1.8}};
    return c;
}

TEST(TransferCurve, PixelLoopsRoundTripEveryCurveToFloatPrecisionOnBothSidesOfTheRange) {
    for (const TransferCurve& curve : curves()) {
        const std::vector<float> in = sweep();
        std::vector<float> v = in;
        // Code value → linear → code value: within one rounding.
        kernels::decode(curve, true, v.data(), v.size());
        kernels::encode(curve, true, v.data(), v.size());
        for (std::size_t i = 0; i < in.size(); ++i)
            ASSERT_LE(ulpDistance(v[i], in[i]), 1.0f) << "curve " << int(curve.kind) << " value " << in[i];
        // Linear → code value → linear: the float code value in the middle is coarser
        // than the linear value by the curve's slope (at most 1/0.45), nothing more.
        v = in;
        kernels::encode(curve, true, v.data(), v.size());
        kernels::decode(curve, true, v.data(), v.size());
        for (std::size_t i = 0; i < in.size(); ++i)
            ASSERT_LE(ulpDistance(v[i], in[i]), 2.5f) << "curve " << int(curve.kind) << " value " << in[i];
    }
}

TEST(TransferCurve, PixelLoopsAgreeWithTheReferenceFormulas) {
    for (const TransferCurve& curve : curves()) {
        const std::vector<float> in = sweep();
        std::vector<float> precise = in, fast = in;
        kernels::encode(curve, true, precise.data(), precise.size());
        kernels::encode(curve, false, fast.data(), fast.size());
        for (std::size_t i = 0; i < in.size(); ++i) {
            const float want = float(curve.encode(in[i]));
            EXPECT_LE(ulpDistance(precise[i], want), 1.0f) << in[i];
            EXPECT_LE(ulpDistance(fast[i], want), 8.0f) << in[i];
        }
        precise = in;
        kernels::decode(curve, true, precise.data(), precise.size());
        for (std::size_t i = 0; i < in.size(); ++i)
            EXPECT_LE(ulpDistance(precise[i], float(curve.decode(in[i]))), 1.0f) << in[i];
    }
}

TEST(TransferCurve, KnownValuesAndMirroring) {
    const TransferCurve srgb{TransferCurve::Kind::sRGB}, rec709{TransferCurve::Kind::rec709};
    EXPECT_NEAR(srgb.encode(0.18), 0.46135612950044164, 1e-12);
    EXPECT_NEAR(srgb.decode(0.5), 0.21404114048223255, 1e-12);
    EXPECT_DOUBLE_EQ(srgb.encode(0.001), 0.01292);
    // Continuous where the pieces meet.
    constexpr double k = TransferCurve::kSRGBBreak;
    EXPECT_NEAR(12.92 * k, 1.055 * std::pow(k, 1 / 2.4) - 0.055, 1e-15);
    EXPECT_NEAR(rec709.encode(1.0), 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(rec709.encode(0.01), 0.045);
    // The two pieces of the Rec.709 curve meet at β.
    constexpr double beta = TransferCurve::kRec709Beta, alpha = TransferCurve::kRec709Alpha;
    EXPECT_NEAR(4.5 * beta, alpha * std::pow(beta, 0.45) - (alpha - 1), 1e-12);
    EXPECT_NEAR(rec709.encode(0.18), 0.4088481, 1e-6);
    EXPECT_DOUBLE_EQ(srgb.encode(-0.18), -srgb.encode(0.18));
    EXPECT_GT(srgb.encode(2.0), 1.0);
}

TEST(ColorSpace, NamedSpacesAndTheirMatricesInvertEachOther) {
    EXPECT_TRUE(ColorSpace::extendedLinearSRGB().isWorkingSpace());
    EXPECT_FALSE(ColorSpace::linearSRGB().isWorkingSpace());
    EXPECT_FALSE(ColorSpace::linearSRGB() == ColorSpace::extendedLinearSRGB());
    EXPECT_TRUE(ColorSpace::rec709().hasWorkingPrimaries());
    EXPECT_EQ(ColorSpace::rec709().transfer().kind, TransferCurve::Kind::rec709);
    EXPECT_EQ(ColorSpace::displayP3().transfer().kind, TransferCurve::Kind::sRGB);
    for (const ColorSpace* s : {&ColorSpace::rec2020(), &ColorSpace::displayP3()}) {
        EXPECT_FALSE(s->hasWorkingPrimaries());
        const Matrix3& a = s->toWorking();
        const Matrix3& b = s->fromWorking();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                double v = 0;
                for (int k = 0; k < 3; ++k) v += a[i * 3 + k] * b[k * 3 + j];
                EXPECT_NEAR(v, i == j ? 1.0 : 0.0, 1e-12);
            }
        // White stays white; every row of a to-working matrix sums to 1.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i * 3] + a[i * 3 + 1] + a[i * 3 + 2], 1.0, 1e-9);
    }
    // Pure Rec.2020 green lies outside sRGB: it needs negative red and blue.
    const Matrix3& m = ColorSpace::rec2020().toWorking();
    EXPECT_LT(m[1], 0);
    EXPECT_NEAR(m[0], 1.6605, 1e-3);
}

TEST(ColorSpace, CustomSpacesCompareByContent) {
    const Chromaticities adobe{0.64, 0.33, 0.21, 0.71, 0.15, 0.06, 0.3127, 0.3290};
    ColorSpace a = ColorSpace::custom(adobe, {TransferCurve::Kind::gamma, 2.2}, "Adobe RGB");
    ColorSpace b = ColorSpace::custom(adobe, {TransferCurve::Kind::gamma, 2.2}, "Adobe RGB");
    ColorSpace c = ColorSpace::custom(adobe, {TransferCurve::Kind::gamma, 1.8}, "Adobe RGB");
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_EQ(a.id(), ColorSpace::Id::custom);
    // A D50 white is adapted: its white maps to working-space white.
    ColorSpace d50 = ColorSpace::custom({0.7347, 0.2653, 0.1596, 0.8404, 0.0366, 0.0001, 0.3457, 0.3585},
                                        {TransferCurve::Kind::gamma, 1.8});
    const Matrix3& m = d50.toWorking();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(m[i * 3] + m[i * 3 + 1] + m[i * 3 + 2], 1.0, 1e-6);
}

TEST(Half, EveryHalfSurvivesARoundTripThroughFloat) {
    for (std::uint32_t h = 0; h < 0x10000; ++h) {
        const float f = halfToFloat(std::uint16_t(h));
        if (std::isnan(f)) {
            EXPECT_TRUE(std::isnan(halfToFloat(floatToHalf(f))));
            continue;
        }
        ASSERT_EQ(floatToHalf(f), h) << std::hex << h;
    }
}

TEST(Half, FloatToHalfRoundsToNearestEvenAndSaturatesToInfinity) {
    EXPECT_EQ(halfToFloat(floatToHalf(1.0f)), 1.0f);
    EXPECT_EQ(halfToFloat(floatToHalf(0.1f)), 0.0999755859375f);
    // 1 + 2^-11 is exactly between 1 and the next half: ties go to the even one (1).
    EXPECT_EQ(floatToHalf(1.0f + std::ldexp(1.0f, -11)), 0x3c00);
    // 1 + 3·2^-11 is between 1+2^-10 (odd) and 1+2^-9 (even): rounds up to even.
    EXPECT_EQ(floatToHalf(1.0f + 3 * std::ldexp(1.0f, -11)), 0x3c02);
    EXPECT_EQ(floatToHalf(65504.0f), 0x7bff);
    EXPECT_EQ(floatToHalf(65519.0f), 0x7bff);
    EXPECT_EQ(floatToHalf(65520.0f), 0x7c00);
    EXPECT_EQ(floatToHalf(-1e10f), 0xfc00);
    EXPECT_EQ(floatToHalf(std::ldexp(1.0f, -24)), 0x0001);  // smallest subnormal
    EXPECT_EQ(floatToHalf(std::ldexp(1.0f, -26)), 0x0000);  // below half of it
    EXPECT_EQ(floatToHalf(-0.0f), 0x8000);
    // Every float agrees with rounding the exact value to the nearest half.
    for (std::uint32_t bits = 0x33000000; bits < 0x47800000; bits += 4099) {
        const float f = std::bit_cast<float>(bits);
        const std::uint16_t h = floatToHalf(f);
        if (h == 0 || h >= 0x7bff) continue;
        const double got = halfToFloat(h);
        const double below = halfToFloat(std::uint16_t(h - 1)), above = halfToFloat(std::uint16_t(h + 1));
        ASSERT_LE(std::fabs(got - f), std::fabs(below - f)) << f;
        ASSERT_LE(std::fabs(got - f), std::fabs(above - f)) << f;
    }
    std::vector<float> in = {0.5f, -2.0f, 1e-5f, 70000.0f};
    std::vector<std::uint16_t> halves(in.size());
    std::vector<float> back(in.size());
    floatsToHalves(in.data(), halves.data(), in.size());
    halvesToFloats(halves.data(), back.data(), in.size());
    EXPECT_EQ(back[0], 0.5f);
    EXPECT_EQ(back[1], -2.0f);
    EXPECT_NEAR(back[2], 1e-5f, 3e-8f);  // a subnormal half: steps of 6e-8
    EXPECT_TRUE(std::isinf(back[3]));
}

}  // namespace
}  // namespace kelmo::pixel
