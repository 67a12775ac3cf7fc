// RAW files of several kinds through Engine::loadSource and the embedded-preview path:
// Bayer mosaics of each colour layout, 16-bit and packed 12-bit with a black level, a
// demosaiced "linear raw" DNG, each with or without a camera preview. Each develops
// at full size and as a preview (at half size where the sensor allows), keeps its
// colours, and gives its preview; sensors beyond the size limits are refused with
// the open message.
#include "engine/sources/RawDevelop.h"
#include "engine/sources/SourceLoading.h"

#include "platform/core/Problem.h"
#include "platform/pixel/Fit.h"
#include "platform/pixel/RenderContext.h"
#include "support/BoxWriter.h"
#include "support/FailureText.h"
#include "support/SourceChecks.h"
#include "support/SyntheticDng.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace kelmo {
namespace {

using Engine::loadSource;
using namespace test;  // the shared test helpers

// The mean linear colour of the middle half of one quarter-sized block of a picture
// (the patches of the default scene: grey above, red lower left, blue lower right).
std::array<double, 3> patchMean(const pixel::Image& image, double fx, double fy) {
    const pixel::Bitmap b = renderLinear(image);
    const int cx = int(fx * b.width()), cy = int(fy * b.height());
    const int rx = std::max(1, b.width() / 8), ry = std::max(1, b.height() / 8);
    std::array<double, 3> sum{};
    int n = 0;
    for (int y = cy - ry; y < cy + ry; ++y)
        for (int x = cx - rx; x < cx + rx; ++x, ++n)
            for (int k = 0; k < 3; ++k) sum[k] += b.row<float>(y)[4 * x + k];
    for (double& v : sum) v /= n;
    return sum;
}

void expectPatches(const pixel::Image& image, double tolerance) {
    const auto grey = patchMean(image, 0.5, 0.25), red = patchMean(image, 0.25, 0.75), blue = patchMean(image, 0.75, 0.75);
    const std::array<double, 3> g = {0.18, 0.18, 0.18}, r = {0.50, 0.08, 0.04}, b = {0.05, 0.10, 0.45};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(grey[k], g[k], tolerance) << "grey " << k;
        EXPECT_NEAR(red[k], r[k], tolerance) << "red " << k;
        EXPECT_NEAR(blue[k], b[k], tolerance) << "blue " << k;
    }
}

struct RawKind {
    const char* name;
    SyntheticDngOptions options;
    bool bayer;  // a regular mosaic, developed at half size for small enough previews
};

RawKind kind(const char* name, const std::function<void(SyntheticDngOptions&)>& change, bool bayer = true) {
    SyntheticDngOptions options;
    options.width = 96;
    options.height = 64;
    change(options);
    return {name, options, bayer};
}

class RawKinds : public ::testing::TestWithParam<RawKind> {};

TEST_P(RawKinds, DevelopAtFullAndHalfSizeAndGiveTheirPreview) {
    const RawKind& k = GetParam();
    ScratchFolder folder;
    const std::string name = std::string(k.name) + ".dng";
    test::writeSyntheticDng(folder.pathOf(name), k.options);
    const Url url = folder.urlOf(name);

    // Full size: AHD demosaicing, the lazy 16-bit picture.
    const Source full = loadSource(frameOf(url), 0, 0);
    EXPECT_EQ(full.size, (pixel::Point{96, 64}));
    EXPECT_EQ(full.image.extent(), (pixel::Rect{0, 0, 96, 64}));
    expectPatches(full.image, 0.03);

    // A preview whose doubled long edge still fits the sensor: half size for a mosaic,
    // full size for a sensor without one. Either way the full-scale size is reported.
    const RawDevelopment half = developRaw(url, 40);
    EXPECT_EQ(half.reductionFactor, k.bayer ? 2 : 1);
    EXPECT_EQ(half.bitmap.width, k.bayer ? 48 : 96);
    EXPECT_EQ(half.width, 96);
    EXPECT_EQ(half.height, 64);
    // One that does not: developed at full size with linear demosaicing.
    EXPECT_EQ(developRaw(url, 60).reductionFactor, 1);

    for (double edge : {40.0, 60.0, 1800.0}) {
        SCOPED_TRACE(edge);
        const Source preview = loadSource(frameOf(url), edge, 0);
        EXPECT_EQ(preview.size, (pixel::Point{96, 64}));
        const double w = std::min(edge, 96.0);
        EXPECT_EQ(preview.image.extent(), (pixel::Rect{0, 0, w, std::floor(w * 64 / 96)}));
        expectPatches(preview.image, 0.03);
    }

    // The camera's JPEG preview, as the filmstrip shows it while the development
    // runs; a preview stored as a plain bitmap is not used.
    const std::optional<RawBitmap8> thumb = rawThumbnail(url, 20);
    if (k.options.preview != DngPreview::jpeg) {
        EXPECT_FALSE(thumb);
        return;
    }
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->width, 20);
    EXPECT_EQ(thumb->height, 15);  // the preview's own 32 × 24 proportions
    const std::uint8_t* red = thumb->pixel(4, 12);
    EXPECT_GT(red[0], 150);
    EXPECT_LT(red[2], 100);
    const std::uint8_t* blue = thumb->pixel(16, 12);
    EXPECT_GT(blue[2], 150);
    EXPECT_LT(blue[0], 100);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RawKinds,
    ::testing::Values(kind("rggb_jpeg_preview", [](SyntheticDngOptions& o) { o.preview = DngPreview::jpeg; }),
                      kind("bggr_rgb_preview",
                           [](SyntheticDngOptions& o) {
                               o.cfa = test::CfaLayout::bggr;
                               o.preview = DngPreview::rgb8;
                           }),
                      kind("grbg_12bit_black",
                           [](SyntheticDngOptions& o) {
                               o.cfa = test::CfaLayout::grbg;
                               o.bitsPerSample = 12;
                               o.blackLevel = 256;
                               o.whiteLevel = 4095;
                               o.preview = DngPreview::jpeg;
                           }),
                      kind("gbrg", [](SyntheticDngOptions& o) { o.cfa = test::CfaLayout::gbrg; }),
                      kind("linear_raw",
                           [](SyntheticDngOptions& o) {
                               o.linearRaw = true;
                               o.preview = DngPreview::jpeg;
                           },
                           false)),
    [](const ::testing::TestParamInfo<RawKind>& info) { return info.param.name; });

// A preview is LibRaw's development fitted to the long edge, read in linear light:
// the picture that fitting the development's sRGB-encoded bitmap gives, to within
// the tone curve's rounding, upright for every orientation, at half size and at full
// size.
TEST(RawPreview, IsTheDevelopmentFittedInLinearLight) {
    SyntheticDngOptions options;
    options.width = 96;
    options.height = 64;
    options.scene = [](int x, int y) {
        if (x > 80) return test::LinearRgb{0.97, 0.9, 0.02};  // bright and saturated
        if (y < 6) return test::LinearRgb{0.002, 0.004, 0.001};  // deep shadow
        return test::texturedScene(7 * x, 11 * y);
    };
    for (int orientation : {1, 3, 6, 8}) {
        options.orientation = orientation;
        ScratchFolder folder;
        test::writeSyntheticDng(folder.pathOf("scene.dng"), options);
        const Url url = folder.urlOf("scene.dng");
        for (double edge : {40.0, 23.0, 60.0}) {
            SCOPED_TRACE(::testing::Message() << "orientation " << orientation << " edge " << edge);
            const RawDevelopment development = developRaw(url, edge);
            const auto owner = std::make_shared<const RawBitmap16>(development.bitmap);
            const pixel::Image encoded = pixel::Image::fromBuffer(
                owner, owner->samples.data(), owner->width, owner->height, std::ptrdiff_t(owner->width) * 8,
                pixel::PixelFormat::RGBA16, pixel::ColorSpace::sRGB(), pixel::Alpha::straight);
            const pixel::Bitmap expected = renderLinear(pixel::fitLongEdge(encoded, edge));

            const Source preview = loadSource(frameOf(url), edge, 0);
            EXPECT_EQ(preview.size, (pixel::Point{development.width, development.height}));
            const pixel::Bitmap got = renderLinear(preview.image);
            ASSERT_EQ(got.width(), expected.width());
            ASSERT_EQ(got.height(), expected.height());
            for (int y = 0; y < got.height(); ++y)
                for (int i = 0; i < 4 * got.width(); ++i) {
                    const float a = got.row<float>(y)[i], b = expected.row<float>(y)[i];
                    // Half-float rounding, and the tone curve's own rounding spread by
                    // the filter: at most a 16-bit step where the filter rings.
                    ASSERT_NEAR(a, b, 1e-3 * std::fabs(b) + 1.0 / 65535) << "row " << y << " value " << i;
                }
        }
    }
}

// Sensors beyond the size limits are refused by their header, before anything is
// unpacked: one of 300,000,000 pixels with the open message, as loading words a
// sensor it will not decode. One wider than LibRaw itself opens (it stops at 64,000
// pixels a side) is refused by LibRaw's opening step, with LibRaw's sentence.
TEST(RawLimits, OversizedSensorsAreRefusedWithTheirSentences) {
    ScratchFolder folder;
    test::writeHugeDngHeader(folder.pathOf("many.dng"), 20000, 15000);
    test::writeHugeDngHeader(folder.pathOf("wide.dng"), 70000, 1000);
    for (double edge : {0.0, 1800.0}) {
        SCOPED_TRACE(edge);
        EXPECT_EQ(messageOf([&] { loadSource(frameOf(folder.urlOf("many.dng")), edge, 0); }), openMessage("many.dng"));
        EXPECT_EQ(messageOf([&] { loadSource(frameOf(folder.urlOf("wide.dng")), edge, 0); }),
                  "Couldn\u2019t develop wide.dng. Check your camera\u2019s RAW mode or convert a copy to DNG or 16-bit "
                  "TIFF.");
    }
    EXPECT_EQ(tryDevelopRaw(folder.urlOf("many.dng"), 0).failure, RawFailure::tooLarge);
    EXPECT_FALSE(rawThumbnail(folder.urlOf("many.dng"), 152));
    EXPECT_FALSE(rawThumbnail(folder.urlOf("wide.dng"), 152));
}

}  // namespace
}  // namespace kelmo
