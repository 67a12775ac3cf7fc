/*
 * Checks the colour matrices built from white points and primaries, against published figures and
 * against what must hold by construction: a white maps to its white, and a matrix times its
 * inverse is the identity. Matrices are nine numbers row by row, so entries 0, 4 and 8 (i % 4 ==
 * 0) are the diagonal.
 */
#include "platform/pixel/Chromaticity.h"

#include <gtest/gtest.h>

namespace kelmo::pixel {
namespace {

constexpr double kD50x = 0.3457, kD50y = 0.3585;

TEST(Bradford, AdaptsD65ToD50AsPublished) {
    // The whites as tabulated in XYZ, and the matrix published from them.
    const Vector3 d65{0.95047, 1, 1.08883}, d50{0.96422, 1, 0.82521};
    const Matrix3 m = bradfordAdaptation(d65, d50);
    const Matrix3 published{1.0478112, 0.0228866, -0.0501270, 0.0295424, 0.9904844,
                            -0.0170491, -0.0092345, 0.0150436, 0.7521316};
    // The tolerance follows the seven printed decimals; the mapped white below is held to 1e-12
    // because the adaptation is built to hit it.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], published[i], 1e-6) << i;
    const Vector3 white = apply(m, d65);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(white[i], d50[i], 1e-12) << i;
    // And back again.
    const Matrix3 round = multiply(bradfordAdaptation(d50, d65), m);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(round[i], i % 4 == 0 ? 1.0 : 0.0, 1e-12) << i;
}

TEST(Bradford, ConeRatiosOfTwoWhites) {
    const Vector3 d65 = xyzOf(Chromaticities::kD65x, Chromaticities::kD65y);
    EXPECT_EQ(bradfordConeRatios(d65, d65), (Vector3{1, 1, 1}));
    // Blackmagic Wide Gamut's white, a hair off D65.
    const Vector3 r = bradfordConeRatios(xyzOf(0.3127170, 0.3290312), d65);
    // The ratio is the second white over the first: Z is about 1.08906 for D65 and 1.08881 here,
    // giving roughly 1.0002 for the third cone.
    EXPECT_NEAR(r[0], 0.9999937470201516, 1e-15);
    EXPECT_NEAR(r[1], 0.9999810796360856, 1e-15);
    EXPECT_NEAR(r[2], 1.0002373991226767, 1e-15);
}

TEST(Chromaticities, RgbToXyzTakesWhiteToTheWhitePoint) {
    for (const Chromaticities& c : {Chromaticities::sRGB(), Chromaticities::rec2020(), Chromaticities::displayP3(),
                                    Chromaticities::adobeRGB(), Chromaticities{0.7347, 0.2653, 0.1596, 0.8404, 0.0366,
                                                                               0.0001, kD50x, kD50y}}) {
        const Matrix3 m = rgbToXYZ(c);
        // Full red, green and blue must add up to the white at Y = 1, whichever white the set
        // uses, D50 included.
        const Vector3 white = apply(m, {1, 1, 1}), expected = xyzOf(c.wx, c.wy);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(white[i], expected[i], 1e-12) << c.rx << " " << i;
        const Matrix3 round = multiply(inverse(m), m);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(round[i], i % 4 == 0 ? 1.0 : 0.0, 1e-12) << c.rx << " " << i;
    }
    // The luminance row of sRGB is the Rec. 709 luma weights.
    const Matrix3 srgb = rgbToXYZ(Chromaticities::sRGB());
    EXPECT_NEAR(srgb[3], 0.2126, 1e-4);
    EXPECT_NEAR(srgb[4], 0.7152, 1e-4);
    EXPECT_NEAR(srgb[5], 0.0722, 1e-4);
}

}  // namespace
}  // namespace kelmo::pixel
