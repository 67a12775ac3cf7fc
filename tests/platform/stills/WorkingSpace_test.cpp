/*
 * Checks the conversion of still pixels to linear light with sRGB primaries, and that a standard
 * profile's bytes do not depend on when it is made. The helpers build ICC profiles in memory with
 * lcms2 and attach their serialized bytes to small pixel buffers; toWorkingSpace converts these,
 * and the floats are compared with values worked out here or with a second conversion. One case
 * goes through a PNG on disk and decodeStill first, so the embedded profile has to survive
 * decoding too.
 */
#include "platform/stills/WorkingSpace.h"

#include "platform/stills/StillFile.h"
#include "platform/stills/StandardProfiles.h"
#include "platform/stills/StillFixtures.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace kelmo {
namespace {

using namespace kelmo::test;
using namespace kelmo::testing;

// Takes ownership of the profile and closes it, so a caller can pass a freshly created handle
// inline. The first save, with a null buffer, only reports the size needed; the second fills a
// buffer of that size.
std::vector<std::uint8_t> saveProfile(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<std::uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

cmsToneCurve* srgbCurve() {
    // lcms2's parametric type 4 takes gamma, a, b, c and d: (a·x + b)^gamma from d upwards and c·x
    // below it, the same curve as srgbDecode.
    const cmsFloat64Number p[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(nullptr, 4, p);
}

std::vector<std::uint8_t> rgbProfile(cmsCIExyYTRIPLE primaries) {
    const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    cmsToneCurve* curve = srgbCurve();
    cmsToneCurve* curves[3] = {curve, curve, curve};
    auto bytes = saveProfile(cmsCreateRGBProfile(&d65, &primaries, curves));
    cmsFreeToneCurve(curve);
    return bytes;
}

std::vector<std::uint8_t> displayP3() { return rgbProfile({{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}}); }
std::vector<std::uint8_t> srgb() { return saveProfile(cmsCreate_sRGBProfile()); }

// Meant for values of zero or more; for a negative sample the caller negates the result for its
// magnitude. 10 / 255 ≈ 0.039 takes the straight part and gives about 0.003, 128 / 255 takes the
// power and gives about 0.216.
double srgbDecode(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

StillPixels pixels8(const std::vector<std::uint8_t>& rgba, std::vector<std::uint8_t> icc = {}) {
    StillPixels p = StillPixels::allocate(static_cast<int>(rgba.size() / 4), 1, PixelLayout::rgba8);
    p.as<std::uint8_t>().assign(rgba.begin(), rgba.end());
    p.icc = std::move(icc);
    return p;
}

// The loop indexes both lists with one counter, so the sizes are asserted first. A failed
// assertion leaves only this helper; the calling test goes on.
void expectNear(const std::vector<float>& actual, const std::vector<double>& expected, double tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "sample " << i;
}

TEST(WorkingSpace, WithoutAProfileValuesAreSrgb) {
    const StillPixels linear = toWorkingSpace(pixels8({0, 128, 255, 128, 10, 200, 30, 255}));
    EXPECT_EQ(linear.layout(), PixelLayout::rgbaFloat);
    EXPECT_EQ(linear.colour, StillColour::extendedLinearSRGB);
    EXPECT_TRUE(linear.icc.empty());
    // Alpha is scaled but not decoded: 128 stays 0.502 as alpha and becomes about 0.216 as green.
    // Nor are the colours multiplied by it.
    expectNear(samplesOf<float>(linear),
               {0, srgbDecode(128 / 255.0), 1, 128 / 255.0, srgbDecode(10 / 255.0), srgbDecode(200 / 255.0),
                srgbDecode(30 / 255.0), 1},
               1e-6);

    StillPixels deep = StillPixels::allocate(1, 1, PixelLayout::rgba16);
    deep.as<std::uint16_t>() = {0, 32768, 65535, 16384};
    expectNear(samplesOf<float>(toWorkingSpace(deep)), {0, srgbDecode(32768 / 65535.0), 1, 16384 / 65535.0}, 1e-6);

    // Float samples beyond 0...1 follow the curve mirrored below zero.
    StillPixels floats = StillPixels::allocate(1, 1, PixelLayout::rgbaFloat);
    // 1.5 has to go through the power part of the curve, to about 2.54, instead of being clamped
    // to 1.
    floats.as<float>() = {-0.5f, 1.5f, 0.25f, 1.0f};
    expectNear(samplesOf<float>(toWorkingSpace(floats)), {-srgbDecode(0.5), srgbDecode(1.5), srgbDecode(0.25), 1}, 1e-5);
}

// Display P3's pure green and red lie outside sRGB: in the working space they keep
// their colour as negative components, never clipped to 0.
TEST(WorkingSpace, DisplayP3KeepsColoursOutsideSrgb) {
    ScratchFolder folder;
    writeBytes(folder.pathOf("p3.png"), pngBytes({2, 1, 8, 3, {0, 255, 0, 255, 0, 0}, displayP3(), {}}));
    const StillPixels decoded = decodeStill(Url::fromFilePath(folder.pathOf("p3.png")));
    ASSERT_FALSE(decoded.icc.empty());
    const StillPixels linear = toWorkingSpace(decoded);
    // The P3-to-sRGB matrix applied to (0, 1, 0) and (1, 0, 0).
    expectNear(samplesOf<float>(linear), {-0.2247, 1.0419, -0.0786, 1, 1.2249, -0.0420, -0.0197, 1}, 0.003);

    // 16-bit and float pixels take the same road.
    StillPixels deep = StillPixels::allocate(1, 1, PixelLayout::rgba16);
    deep.as<std::uint16_t>() = {0, 65535, 0, 65535};
    deep.icc = displayP3();
    expectNear(samplesOf<float>(toWorkingSpace(deep)), {-0.2247, 1.0419, -0.0786, 1}, 0.003);
    StillPixels floats = StillPixels::allocate(1, 1, PixelLayout::rgbaFloat);
    floats.as<float>() = {1, 0, 0, 0.5f};
    floats.icc = displayP3();
    expectNear(samplesOf<float>(toWorkingSpace(floats)), {1.2249, -0.0420, -0.0197, 0.5}, 0.003);
}

TEST(WorkingSpace, AnSrgbProfileMatchesNoProfile) {
    // Red and alpha run through every byte value upwards and green downwards, while blue covers 0
    // to 127: v = 200 gives 200, 55, 100, 200.
    std::vector<std::uint8_t> ramp;
    for (int v = 0; v < 256; ++v) ramp.insert(ramp.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(255 - v),
                                                            static_cast<std::uint8_t>(v / 2), static_cast<std::uint8_t>(v)});
    // as() refers to storage inside the pixel object, here a temporary, so the samples are copied
    // before the statement ends.
    const auto plain = toWorkingSpace(pixels8(ramp)).as<float>();
    const auto tagged = toWorkingSpace(pixels8(ramp, srgb())).as<float>();
    ASSERT_EQ(plain.size(), tagged.size());
    for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_NEAR(plain[i], tagged[i], 2e-4) << i;
}

TEST(WorkingSpace, GreyProfilesAndUnusableProfiles) {
    // A linear grey profile: the grey value is the light, on every channel.
    const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    const auto grey = saveProfile(cmsCreateGrayProfile(&d65, linear));
    cmsFreeToneCurve(linear);
    expectNear(samplesOf<float>(toWorkingSpace(pixels8({128, 128, 128, 255}, grey))), {128 / 255.0, 128 / 255.0, 128 / 255.0, 1},
               0.002);

    // Broken bytes, and a profile of Lab values, count as no profile (sRGB).
    const std::vector<double> asSrgb = {srgbDecode(200 / 255.0), srgbDecode(100 / 255.0), 0, 1};
    expectNear(samplesOf<float>(toWorkingSpace(pixels8({200, 100, 0, 255}, {1, 2, 3, 4, 5}))), asSrgb, 1e-6);
    // These bytes are a well-formed profile, unlike the five above, so its colour space has to
    // rule it out.
    expectNear(samplesOf<float>(toWorkingSpace(pixels8({200, 100, 0, 255}, saveProfile(cmsCreateLab4Profile(nullptr))))),
               asSrgb, 1e-6);
}

// A picture larger than one band of rows converts every row the same way.
TEST(WorkingSpace, WholePicturesConvertRowByRow) {
    StillPixels picture = StillPixels::allocate(301, 97, PixelLayout::rgba8);
    auto& s = picture.as<std::uint8_t>();
    // 37 shares no factor with 256, so the values repeat only after 256 samples, or 64 pixels. A
    // row holds 1204 samples, not a multiple of 256, so neighbouring rows differ and a mix-up of
    // rows would show.
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>((i * 37) % 256);
    picture.icc = displayP3();
    const StillPixels converted = toWorkingSpace(picture);
    ASSERT_EQ(converted.width, 301);
    ASSERT_EQ(converted.height, 97);
    // Each pixel equals the same pixel converted on its own.
    const auto& all = converted.as<float>();
    for (std::size_t pixel : {std::size_t{0}, std::size_t{300}, std::size_t{301 * 50 + 7}, picture.pixelCount() - 1}) {
        const StillPixels one = pixels8(std::vector<std::uint8_t>(s.begin() + pixel * 4, s.begin() + pixel * 4 + 4), picture.icc);
        const auto single = toWorkingSpace(one).as<float>();
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(all[pixel * 4 + c], single[c]) << pixel;
    }
    // Converting twice must not apply the curve twice: a picture already in the working space
    // comes back equal.
    EXPECT_EQ(toWorkingSpace(converted), converted);
}

}  // namespace
}  // namespace kelmo

TEST(StandardProfiles, AProfileIsTheSameBytesWhenMadeLater) {
    // lcms2 stamps the time of writing; exports must not differ by the second they ran.
    const auto first = kelmo::standardProfile(kelmo::StandardProfile::sRGB);
    // An ICC header records its date to the second, so 1100 ms puts the two calls in different
    // seconds whatever moment the first one fell on.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const auto later = kelmo::standardProfile(kelmo::StandardProfile::sRGB);
    // The ICC header alone takes 128 bytes. Without this check two empty results would also
    // compare as equal.
    ASSERT_GE(first.size(), 128u);
    EXPECT_EQ(first, later);
    cmsHPROFILE profile = cmsOpenProfileFromMem(later.data(), static_cast<cmsUInt32Number>(later.size()));
    ASSERT_NE(profile, nullptr);
    EXPECT_TRUE(cmsIsMatrixShaper(profile));
    cmsCloseProfile(profile);
}
