/*
 * Checks camera profiles from three sides: their names, their transfer curves and their gamut
 * matrices. In the curves, encode takes linear light to a 0..1 code value and decode goes back; in
 * the gamuts, forward leads from the camera's primaries to linear Rec.709 and inverse returns.
 * Fixed published numbers pin single points, while sweeps over allCameraProfiles() prove that the
 * two directions agree. A new profile is picked up by the sweeps by itself, but the expected
 * count, the order checks and the sample tables have to be extended by hand. Failures print the
 * raw name, since the loops cover many profiles in one test.
 */
#include "records/CameraProfile.h"

#include "engine/cameras/CameraCurves.h"
#include "engine/cameras/CameraGamut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace kelmo {
namespace {

TEST(CameraProfileNames, RawNamesReadBackInOrderAndAreCaseSensitive) {
    const auto& all = allCameraProfiles();
    // A fatal check, because the fixed index 10 below needs a list that long.
    ASSERT_EQ(all.size(), 22u);
    EXPECT_EQ(all.front(), CameraProfile::vLog);
    EXPECT_EQ(all[10], CameraProfile::logC3);
    EXPECT_EQ(all.back(), CameraProfile::dLog);
    std::set<std::string_view> seen;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Ties indexOf to the list position, so inserting or moving a profile shifts the index of
        // those after it and has to be done in both places.
        EXPECT_EQ(indexOf(all[i]), i);
        auto name = rawName(all[i]);
        // The set keeps views, not copies, so the characters behind rawName must stay valid for
        // the whole loop. A failed insert means that two profiles share a raw name, and reading
        // that name back could then return only one of them.
        EXPECT_TRUE(seen.insert(name).second) << name;
        EXPECT_EQ(cameraProfileFromRawName(name), all[i]) << name;
    }
    // Unknown text gives an empty optional and not some default profile, so callers have to handle
    // the case of no profile.
    EXPECT_EQ(cameraProfileFromRawName("VLOG"), std::nullopt);
    EXPECT_EQ(cameraProfileFromRawName("slog3"), std::nullopt);
    EXPECT_EQ(cameraProfileFromRawName(""), std::nullopt);
    EXPECT_EQ(cameraProfileFromRawName("rec709"), std::nullopt);
}

TEST(CameraProfileNames, DisplayMakerAndShortNames) {
    EXPECT_EQ(displayName(CameraProfile::logC3), "ARRI LogC3 / AWG3 (EI 800)");
    EXPECT_EQ(maker(CameraProfile::davinciIntermediate), "Blackmagic");
    struct Case {
        CameraProfile profile;
        const char* shortName;
    };
    const Case cases[] = {
        {CameraProfile::vLog, "V-Log"},
        {CameraProfile::sLog3Cine, "S-Log3 Cine"},
        {CameraProfile::sLog2, "S-Log2"},
        {CameraProfile::appleLog, "Apple Log"},
        {CameraProfile::appleLog2, "Apple Log 2"},
        {CameraProfile::fLog2C, "F-Log2 C"},
        {CameraProfile::nLog, "N-Log"},
        {CameraProfile::logC3, "LogC3"},
        {CameraProfile::redLog3G10, "Log3G10"},
        {CameraProfile::blackmagicGen5, "Film Gen 5"},
        {CameraProfile::davinciIntermediate, "DaVinci Intermediate"},
        {CameraProfile::canonLog2, "C-Log2 Cinema"},
        {CameraProfile::canonLog2BT709, "C-Log2 BT.709"},
        {CameraProfile::canonLog3BT2020, "C-Log3 BT.2020"},
        {CameraProfile::dLog, "D-Log"},
    };
    for (const auto& c : cases) EXPECT_EQ(shortName(c.profile), c.shortName) << rawName(c.profile);
}

TEST(CameraCurves, PublishedSampleValues) {
    // V-Log is a straight line near black: code 0 gives -0.125 / 5.6, about -0.0223, and code 0.1
    // further down gives -0.025 / 5.6 = -0.0044642857. Codes below 0.125 therefore decode to
    // negative light and are not clamped to zero.
    EXPECT_DOUBLE_EQ(decode(CameraProfile::vLog, 0.0), (0.0 - 0.125) / 5.6);
    EXPECT_DOUBLE_EQ(decode(CameraProfile::logC4, 0.0),
                     (std::exp(0.2959083926825863 / 0.09348003057847774) - 64.0) / 2231.8263090676883);
    // For Apple Log a code of zero or less ends at one constant floor. The value just under zero
    // guards the edge of that branch.
    for (double x : {0.0, -0.3, -5.0, 0.0 - 1e-12})
        for (auto p : {CameraProfile::appleLog, CameraProfile::appleLog2}) EXPECT_DOUBLE_EQ(decode(p, x), -0.05641088);

    // The tolerance scales with the expected value. A fixed 1e-7 would be loose for 0.0010776103,
    // where the scaled one allows only about 1e-10.
    auto nearRelative = [](double actual, double expected) {
        EXPECT_NEAR(actual, expected, std::fabs(expected) * 1e-7) << "expected " << expected;
    };
    nearRelative(decode(CameraProfile::vLog, 0.5), 0.3833489);
    nearRelative(decode(CameraProfile::vLog, 0.1), -0.0044642857);
    nearRelative(decode(CameraProfile::sLog3, 0.5), 0.41526339);
    nearRelative(decode(CameraProfile::sLog3, 0.1), 0.0010776103);
    nearRelative(decode(CameraProfile::sLog3Cine, 0.5), 0.41526339);
}

// Code values that the makers publish for an 18 % grey card (full-range 0..1).
TEST(CameraCurves, EighteenPercentGreyMatchesPublishedCodeValues) {
    struct Case {
        CameraProfile profile;
        double code;
        double tolerance;
    };
    const Case cases[] = {
        {CameraProfile::vLog, 0.4233, 0.0005},            // 433 of 1023
        {CameraProfile::sLog3, 420.0 / 1023.0, 0.0002},   // 420 of 1023
        {CameraProfile::sLog3Cine, 420.0 / 1023.0, 0.0002},
        {CameraProfile::sLog2, 347.0 / 1023.0, 0.001},    // 347 of 1023
        {CameraProfile::logC3, 0.391, 0.0005},            // EI 800
        {CameraProfile::logC4, 0.2784, 0.0005},
        {CameraProfile::redLog3G10, 1.0 / 3.0, 0.0002},
        {CameraProfile::canonLog3, 0.343, 0.001},
        {CameraProfile::fLog, 470.0 / 1023.0, 0.001},     // 470 of 1023
        {CameraProfile::nLog, 0.363, 0.001},
        {CameraProfile::davinciIntermediate, 0.336, 0.0005},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(encode(c.profile, 0.18), c.code, c.tolerance) << rawName(c.profile);
        // The code value needs only the precision of the published figure, but the way back has to
        // hit 0.18 to 1e-12, so a curve with a slightly wrong constant in one direction fails
        // here.
        EXPECT_NEAR(decode(c.profile, encode(c.profile, 0.18)), 0.18, 1e-12) << rawName(c.profile);
    }
}

// Linear values where each curve's two directions are exact inverses of each
// other. N-Log's published encoder switches branch at 0.328 linear while its
// decoder switches at code 452/1023 (0.3285 linear), so the few values between
// the two cuts do not come back exactly; they are checked separately.
bool insideNLogGap(double v) { return v >= 0.328 && v < std::exp((452.0 - 619.0) / 150.0); }

TEST(CameraCurves, EncodeThenDecodeReturnsLinearLight) {
    for (auto p : allCameraProfiles()) {
        for (int i = 0; i <= 4000; ++i) {
            // Steps evenly in the exponent, 1000 samples per decade: i = 2000 gives 0.1 and i =
            // 3000 gives 1. Even linear steps would leave the dark end, where curves switch
            // branch, almost untested.
            const double v = 0.001 * std::pow(10.0, i / 1000.0);  // 0.001 .. 10
            // Example: 0.3282 is past the encoder's cut, so it becomes 619 + 150 * ln(0.3282),
            // about 451.9 of 1023. That is under 452, so the decoder uses its other branch and
            // returns a slightly different value.
            if (p == CameraProfile::nLog && insideNLogGap(v)) continue;
            // Where the published branches meet, they join to within about 1e-7.
            EXPECT_NEAR(decode(p, encode(p, v)), v, 1e-6) << rawName(p) << " at " << v;
        }
    }
    // The gap itself stays within the width of the mismatch.
    EXPECT_NEAR(decode(CameraProfile::nLog, encode(CameraProfile::nLog, 0.3282)), 0.3282, 5e-4);
}

TEST(CameraCurves, DecodeThenEncodeReturnsCodeValues) {
    for (auto p : allCameraProfiles()) {
        for (int i = 0; i <= 1000; ++i) {
            // Starting from codes reaches what the linear sweep cannot: low codes that stand for
            // negative light, such as V-Log code 0. N-Log is not skipped; the samples nearest its
            // cut at 452/1023 (0.4418) are 0.441 and 0.442.
            const double x = i / 1000.0;
            EXPECT_NEAR(encode(p, decode(p, x)), x, 1e-6) << rawName(p) << " at code " << x;
        }
    }
}

TEST(CameraCurves, CanonCurvesKeepTheSignOfNegativeLight) {
    for (auto p : {CameraProfile::canonLog2, CameraProfile::canonLog3BT709}) {
        for (double v : {-0.001, -0.01, -0.1, -0.5}) {
            const double code = encode(p, v);
            // Negative light has to land below the code for black. A curve that clamped at zero
            // would give equal codes and lose the sign.
            EXPECT_LT(code, encode(p, 0.0)) << rawName(p);
            EXPECT_NEAR(decode(p, code), v, std::fabs(v) * 1e-9) << rawName(p) << " at " << v;
        }
    }
}

TEST(CameraGamut, Bt2020ForwardMatrix) {
    const CameraGamut::Matrix expected{{{1.66049100, -0.58764114, -0.07284986},
                                        {-0.12455047, 1.13289990, -0.00834942},
                                        {-0.01815076, -0.10057890, 1.11872966}}};
    for (auto p : {CameraProfile::appleLog, CameraProfile::fLog, CameraProfile::nLog, CameraProfile::canonLog2BT2020}) {
        // Profiles of several makers share the BT.2020 primaries and so must yield one matrix. The
        // expected values have eight decimals, and 5e-9 is half a unit of the last one.
        const auto& m = gamutMatrix(p).forward;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[r][c], expected[r][c], 5e-9) << rawName(p);
    }
}

TEST(CameraGamut, WhiteStaysWhiteAndMatricesAreInverse) {
    for (auto p : allCameraProfiles()) {
        const auto& g = gamutMatrix(p);
        // Equal channels must stay equal, which means that each matrix row sums to 1; otherwise
        // neutral greys would pick up a tint.
        const auto white = CameraGamut::apply(g.forward, {1, 1, 1});
        const auto back = CameraGamut::apply(g.inverse, {1, 1, 1});
        const auto product = CameraGamut::multiply(g.forward, g.inverse);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(white[i], 1.0, 1e-9) << rawName(p);
            EXPECT_NEAR(back[i], 1.0, 1e-9) << rawName(p);
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(product[i][j], i == j ? 1.0 : 0.0, 1e-12) << rawName(p);
        }
    }
    for (auto p : {CameraProfile::canonLog2BT709, CameraProfile::canonLog3BT709}) {
        // Compared exactly, without a tolerance: footage already in Rec.709 must pass through bit
        // for bit, so even rounding noise from a computed matrix would fail.
        EXPECT_EQ(gamutMatrix(p).forward, CameraGamut::identity());
        EXPECT_EQ(gamutMatrix(p).inverse, CameraGamut::identity());
    }
    // A wide gamut really is wider: its pure red lies outside Rec.709.
    const auto red = CameraGamut::apply(gamutMatrix(CameraProfile::vLog).forward, {1, 0, 0});
    // Results above 1 and below 0 are expected from the matrices, so code that uses them must not
    // assume a 0..1 range.
    EXPECT_GT(red[0], 1.0);
    EXPECT_LT(red[1], 0.0);
}

TEST(CameraGamut, Rec709PrimariesGiveTheStandardXyzMatrix) {
    const auto m = CameraGamut::primariesToXyz({{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}}}, {0.3127, 0.3290});
    // The middle row holds the luminance weights of red, green and blue.
    EXPECT_NEAR(m[1][0], 0.2126, 1e-4);
    EXPECT_NEAR(m[1][1], 0.7152, 1e-4);
    EXPECT_NEAR(m[1][2], 0.0722, 1e-4);
    // Row sums are the XYZ of white at Y = 1: 0.3127 / 0.3290 = 0.95046 for X and (1 - 0.3127 -
    // 0.3290) / 0.3290 = 1.08906 for Z. The tolerance leaves room for only a few rounding steps.
    EXPECT_NEAR(m[0][0] + m[0][1] + m[0][2], 0.9504559270516716, 1e-15);
    EXPECT_NEAR(m[2][0] + m[2][1] + m[2][2], 1.0890577507598784, 1e-15);
}

}  // namespace
}  // namespace kelmo
