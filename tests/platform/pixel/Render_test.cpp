#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

#include "platform/pixel/ColorOps.h"
#include "platform/pixel/Node.h"
#include "platform/pixel/Nodes.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/pixel/RowArrival.h"
#include "support/HeldPicture.h"
#include "PixelTestSupport.h"

namespace kelmo::pixel {
namespace {

using testing::at;
using testing::CountingOp;
using testing::imageOf;
using testing::noise;
using testing::render;
using testing::renderInPieces;

void expectNear(const std::vector<float>& a, const std::vector<float>& b, float tolerance) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(a[i], b[i], tolerance * std::max(1.0f, std::fabs(b[i]))) << "at float " << i;
}

// ---- Sources and outputs ------------------------------------------------------------

TEST(Render, BufferRowsRunTopDownAndPictureSpaceRunsUp) {
    // Top row red, bottom row blue.
    const Image image = imageOf({1, 0, 0, 1, 0, 0, 1, 1}, 1, 2);
    EXPECT_EQ(image.extent(), (Rect{0, 0, 1, 2}));
    const std::vector<float> all = render(image, image.extent());
    EXPECT_EQ(all[0], 1.0f);  // first output row is the top
    EXPECT_EQ(all[6], 1.0f);
    const std::vector<float> top = render(image.cropped({0, 1, 1, 1}), {0, 1, 1, 1});
    EXPECT_EQ(top[0], 1.0f);
    EXPECT_EQ(top[2], 0.0f);
    // Outside the extent: transparent black.
    const std::vector<float> beside = render(image, {1, 0, 2, 2});
    for (float v : beside) EXPECT_EQ(v, 0.0f);
}

TEST(Render, IntegerSourcesAreDecodedFromTheirColourSpace) {
    // 8-bit sRGB, no alpha: code 128 is linear 0.2158605.
    const std::uint8_t rgb[] = {128, 0, 255};
    auto keep = std::make_shared<std::vector<std::uint8_t>>(rgb, rgb + 3);
    Image image = Image::fromBuffer(keep, keep->data(), 1, 1, 3, PixelFormat::RGB8, ColorSpace::sRGB());
    ASSERT_TRUE(image.colorSpace().has_value());
    EXPECT_TRUE(*image.colorSpace() == ColorSpace::sRGB());
    std::vector<float> v = render(image, {0, 0, 1, 1});
    EXPECT_NEAR(v[0], 0.2158605f, 1e-6f);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_NEAR(v[2], 1.0f, 1e-6f);
    EXPECT_EQ(v[3], 1.0f);
    // Straight alpha is premultiplied after decoding; BGRA swaps red and blue.
    const std::uint8_t bgra[] = {0, 0, 255, 128};
    auto keep2 = std::make_shared<std::vector<std::uint8_t>>(bgra, bgra + 4);
    image = Image::fromBuffer(keep2, keep2->data(), 1, 1, 4, PixelFormat::BGRA8, ColorSpace::sRGB(), Alpha::straight);
    v = render(image, {0, 0, 1, 1});
    EXPECT_NEAR(v[0], 128 / 255.0f, 1e-6f);
    EXPECT_NEAR(v[3], 128 / 255.0f, 1e-6f);
    // Premultiplied 8-bit: the colour is divided by alpha before decoding.
    const std::uint8_t pre[] = {64, 64, 64, 128};
    auto keep3 = std::make_shared<std::vector<std::uint8_t>>(pre, pre + 4);
    image = Image::fromBuffer(keep3, keep3->data(), 1, 1, 4, PixelFormat::RGBA8, ColorSpace::sRGB());
    v = render(image, {0, 0, 1, 1});
    const double straight = TransferCurve{TransferCurve::Kind::sRGB}.decode(64.0 / 128.0);
    EXPECT_NEAR(v[0], straight * 128 / 255.0, 1e-6);
    // 16-bit Rec.709 and wide-gamut sources.
    Bitmap b16(1, 1, PixelFormat::RGB16);
    b16.row<std::uint16_t>(0)[0] = 65535;
    b16.row<std::uint16_t>(0)[1] = 32768;
    b16.row<std::uint16_t>(0)[2] = 0;
    v = render(Image::fromBitmap(b16, ColorSpace::rec709()), {0, 0, 1, 1});
    EXPECT_NEAR(v[0], 1.0f, 1e-6f);
    EXPECT_NEAR(v[1], TransferCurve{TransferCurve::Kind::rec709}.decode(32768 / 65535.0), 1e-6);
    Bitmap p3(1, 1, PixelFormat::RGBAf);
    float* px = p3.row<float>(0);
    px[0] = 1, px[1] = 0, px[2] = 0, px[3] = 1;
    v = render(Image::fromBitmap(p3, ColorSpace::displayP3()), {0, 0, 1, 1});
    EXPECT_GT(v[0], 1.0f);  // P3 red lies outside sRGB
    EXPECT_LT(v[1], 0.0f);
}

// A picture as it is, as a streamed picture whose rows have all arrived, as a
// deferred one, and deferred over streamed.
std::vector<std::pair<const char*, std::function<Image(const Image&)>>> wrappers(int w, int h) {
    auto streamed = [w, h](const Image& picture) {
        auto arrival = std::make_shared<RowArrival>(w, h);
        arrival->begin(picture);
        arrival->end();
        return Image::streamed(arrival, picture.colorSpace());
    };
    auto deferred = [w, h](const Image& picture) {
        return Image::deferred(w, h, picture.colorSpace(), [picture] { return picture; });
    };
    return {{"as it is", [](const Image& i) { return i; }},
            {"streamed", streamed},
            {"deferred", deferred},
            {"deferred and streamed", [=](const Image& i) { return deferred(streamed(i)); }}};
}

TEST(Render, CodesEncodedAgainInTheirOwnCurveAreReadAsTheyAreStored) {
    // A step that reads an integer source in its own curve (a cube, a look) gets the
    // stored codes themselves, exactly, whether the colour was decoded through the table
    // (straight or no alpha) or is decoded in the chain (premultiplied).
    struct Case {
        const char* name;
        PixelFormat format;
        ColorSpace space;
        Alpha alpha;
    };
    const Case cases[] = {
        {"16-bit sRGB", PixelFormat::RGB16, ColorSpace::sRGB(), Alpha::straight},
        {"16-bit Rec.709 with straight alpha", PixelFormat::RGBA16, ColorSpace::rec709(), Alpha::straight},
        {"8-bit sRGB with premultiplied alpha", PixelFormat::RGBA8, ColorSpace::sRGB(), Alpha::premultiplied},
    };
    const int w = 64, h = 3;
    for (const Case& c : cases) {
        Bitmap bitmap(w, h, c.format);
        const bool sixteen = c.format != PixelFormat::RGBA8;
        const int channels = c.format == PixelFormat::RGB16 ? 3 : 4;
        const double max = sixteen ? 65535 : 255;
        std::vector<double> codes;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < channels; ++k) {
                    // Every channel its own code; alpha 1 (the codes stay straight).
                    const double code = k == 3 ? max : std::fmod(97.0 * (x + w * y) + 31.0 * k, max + 1);
                    if (sixteen)
                        bitmap.row<std::uint16_t>(y)[x * channels + k] = std::uint16_t(code);
                    else
                        bitmap.row<std::uint8_t>(y)[x * channels + k] = std::uint8_t(code);
                    if (k < 3) codes.push_back(code / max);
                }
        const Image stored = Image::fromBitmap(bitmap, c.space, c.alpha);
        for (const auto& [how, wrapped] : wrappers(w, h)) {
            const Image source = wrapped(stored);
            const Image encoded = source.applying(ops::transferEncode(c.space.transfer(), false));
            const std::vector<float> v = render(encoded, source.extent());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int k = 0; k < 3; ++k)
                        ASSERT_EQ(v[(std::size_t(y) * w + x) * 4 + k], float(codes[(std::size_t(y) * w + x) * 3 + k]))
                            << c.name << ", " << how << ", at " << x << ", " << y;
            // Steps after the encoding still run, on the codes.
            const std::vector<float> further =
                render(source.applying({ops::transferEncode(c.space.transfer(), false), ops::gammaAdjust(2)}),
                       source.extent());
            for (std::size_t i = 0; i < further.size(); i += 4)
                ASSERT_NEAR(further[i], v[i] * v[i], 1e-6) << c.name << ", " << how;
        }
    }
    // Pictures without such codes (floats, translucent) are encoded as the step does it.
    const std::vector<float> pixels = noise(w, h, true, 3);
    const Image floats = imageOf(pixels, w, h);
    const PixelOpPtr encode = ops::transferEncode(TransferCurve{TransferCurve::Kind::sRGB}, false);
    const std::vector<float> want = render(floats.applying(encode), floats.extent());
    for (const auto& [how, wrapped] : wrappers(w, h))
        expectNear(render(wrapped(floats).applying(encode), floats.extent()), want, 1e-6f);
}

TEST(Render, OutputFormatsEncodeAndPremultiply) {
    // Linear 0.2140411 is sRGB 0.5, which is 128 in 8 bits.
    const Image grey = imageOf({0.21404114f, 0.21404114f, 0.21404114f, 1, 1.5f, -0.25f, 0.0f, 1}, 2, 1);
    Bitmap display = RenderContext::shared().render(grey, grey.extent(), PixelFormat::RGBA8, ColorSpace::sRGB());
    const std::uint8_t* d = display.row<std::uint8_t>(0);
    EXPECT_EQ(d[0], 128);
    EXPECT_EQ(d[3], 255);
    EXPECT_EQ(d[4], 255);  // clamped
    EXPECT_EQ(d[5], 0);
    // Half floats keep values outside 0..1.
    Bitmap half = RenderContext::shared().render(grey, grey.extent(), PixelFormat::RGBAh,
                                                 ColorSpace::extendedLinearSRGB());
    const Image back = Image::fromBitmap(half, std::nullopt);
    std::vector<float> v = render(back, back.extent());
    EXPECT_NEAR(v[4], 1.5f, 1e-3f);
    EXPECT_NEAR(v[5], -0.25f, 1e-3f);
    // 16-bit sRGB.
    Bitmap deep = RenderContext::shared().render(grey, grey.extent(), PixelFormat::RGBA16, ColorSpace::sRGB());
    EXPECT_EQ(deep.row<std::uint16_t>(0)[0], 32768);
    // A half-transparent pixel: the colour is encoded straight, then multiplied by alpha.
    const Image glass = imageOf({0.5f * 0.21404114f, 0, 0, 0.5f}, 1, 1);
    display = RenderContext::shared().render(glass, glass.extent(), PixelFormat::RGBA8, ColorSpace::sRGB());
    EXPECT_EQ(display.row<std::uint8_t>(0)[0], 64);
    EXPECT_EQ(display.row<std::uint8_t>(0)[3], 128);
    // Float output in another space: a precise round trip.
    const std::vector<float> src = noise(7, 5, true);
    const Image image = imageOf(src, 7, 5);
    Bitmap encoded = RenderContext::shared().render(image, image.extent(), PixelFormat::RGBAf, ColorSpace::rec2020());
    const std::vector<float> round = render(Image::fromBitmap(encoded, ColorSpace::rec2020()), image.extent());
    expectNear(round, src, 2e-6f);
}

// ---- Colour chains ---------------------------------------------------------------------

std::vector<PixelOpPtr> developLikeSteps() {
    return {ops::colorMatrix({1.3, 0, 0, 0}, {0, 1.1, 0, 0}, {0, 0, 0.8, 0}),
            ops::highlightShadowAdjust(0.6, 0.3),
            ops::gammaAdjust(1.4),
            ops::colorMatrix({0.9, 0, 0, 0}, {0, 0.9, 0, 0}, {0, 0, 0.9, 0}, {0, 0, 0, 1}, {0.01, 0, 0, 0}),
            ops::colorControls(1.3),
            ops::transferEncode({TransferCurve::Kind::rec709}),
            ops::colorClamp({-1, -1, -1, 0}, {3, 3, 3, 1}),
            ops::transferDecode({TransferCurve::Kind::rec709})};
}

TEST(Render, AFusedChainEqualsRunningEveryStepOnItsOwn) {
    for (bool varyAlpha : {false, true}) {
        const int w = 1100, h = 9;  // rows longer than one run of pixels
        const std::vector<float> src = noise(w, h, varyAlpha);
        const Image source = imageOf(src, w, h);
        const std::vector<float> fused = render(source.applying(developLikeSteps()), source.extent());
        // Step by step: each result rendered to memory and read back as a new picture.
        std::vector<float> v = src;
        for (const PixelOpPtr& step : developLikeSteps()) v = render(imageOf(v, w, h).applying(step), source.extent());
        expectNear(fused, v, 2e-5f);
    }
}

// A step that makes the picture translucent (alpha times `k`, colour kept), or leaves
// alpha alone and scales colour by `k`.
class ScaleOp final : public PixelOp {
public:
    ScaleOp(float k, bool alpha) : k_(k), alpha_(alpha) {}
    void apply(const PixelSpan& px) const override {
        for (std::size_t i = 0; i < px.count; ++i) {
            if (alpha_) px.a[i] *= k_;
            else px.r[i] *= k_, px.g[i] *= k_, px.b[i] *= k_;
        }
    }
    bool writesAlpha() const override { return alpha_; }

private:
    float k_;
    bool alpha_;
};

// A chain looks at a run's alpha once when its steps leave alpha alone; a step that
// changes alpha turns an opaque run translucent, and the result is premultiplied by
// the new alpha all the same.
TEST(Render, AChainPremultipliesByTheAlphaItsStepsLeave) {
    const int w = 600, h = 2;  // one run opaque, the other translucent, in every row
    std::vector<float> src(4 * std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* p = &src[4 * (std::size_t(y) * w + x)];
            const float a = x < 512 ? 1.0f : 0.5f;
            p[0] = 0.4f * a, p[1] = 0.2f * a, p[2] = 0.8f * a, p[3] = a;
        }
    const Image source = imageOf(src, w, h);
    for (bool alpha : {false, true}) {
        const std::vector<float> v = render(source.applying(std::make_shared<ScaleOp>(0.5f, alpha)), source.extent());
        for (int x : {0, 511, 512, 599}) {
            const float a = (x < 512 ? 1.0f : 0.5f) * (alpha ? 0.5f : 1.0f), k = alpha ? 1.0f : 0.5f;
            const float* p = &v[4 * std::size_t(x)];
            EXPECT_NEAR(p[0], 0.4f * k * a, 1e-6f) << x << (alpha ? " alpha" : " colour");
            EXPECT_NEAR(p[2], 0.8f * k * a, 1e-6f) << x;
            EXPECT_FLOAT_EQ(p[3], a) << x;
        }
    }
}

TEST(Render, ValuesOutsideTheUnitRangeSurviveConversions) {
    const std::vector<float> src = {-0.5f, 2.0f, 10.0f, 1, 0.001f, -3.0f, 1.0f, 1};
    const Image source = imageOf(src, 2, 1);
    for (const ColorSpace* space : {&ColorSpace::sRGB(), &ColorSpace::rec709(), &ColorSpace::rec2020(),
                                    &ColorSpace::displayP3()}) {
        // Rendered in between so the two conversions cannot cancel.
        Bitmap mid = RenderContext::shared().render(source.convertedFromWorking(*space), source.extent(),
                                                    PixelFormat::RGBAf, ColorSpace::extendedLinearSRGB());
        const std::vector<float> back =
            render(Image::fromBitmap(mid, std::nullopt).convertedToWorking(*space), source.extent());
        expectNear(back, src, 3e-6f);
    }
}

// ---- Extents ---------------------------------------------------------------------------

TEST(Render, ExtentsOfCropsTransformsAndBlurs) {
    const Image image = imageOf(noise(40, 30, false), 40, 30);
    EXPECT_EQ(image.cropped({10.4, 5.6, 20.2, 10}).extent(), (Rect{10, 6, 21, 10}));
    EXPECT_EQ(image.cropped({-10, -10, 100, 100}).extent(), image.extent());
    EXPECT_TRUE(image.cropped({50, 50, 5, 5}).isEmpty());
    EXPECT_EQ(image.translated(3, -2).extent(), (Rect{3, -2, 40, 30}));
    EXPECT_EQ(image.translated(0.5, 0).extent(), (Rect{0, 0, 41, 30}));
    EXPECT_EQ(image.transformed(Affine::scale(0.5, 2)).extent(), (Rect{0, 0, 20, 60}));
    EXPECT_EQ(image.transformed(Affine::rotation(M_PI / 2)).extent(), (Rect{-30, 0, 30, 40}));
    const Rect turned = image.transformed(Affine::rotation(0.3)).extent();
    EXPECT_EQ(turned, Affine::rotation(0.3).apply(image.extent()).integral());
    EXPECT_EQ(image.blurred(2).extent(), (Rect{-6, -6, 52, 42}));
    EXPECT_EQ(image.blurred(0.5).extent(), (Rect{-2, -2, 44, 34}));
    EXPECT_TRUE(image.blurred(0).isSameRecipe(image));
    EXPECT_TRUE(image.clampedToExtent().extent().isInfinite());
    EXPECT_TRUE(image.clampedToExtent().blurred(3).extent().isInfinite());
    EXPECT_EQ(image.clampedToExtent().blurred(3).cropped(image.extent()).extent(), image.extent());
    EXPECT_EQ(image.median().extent(), image.extent());
    EXPECT_EQ(image.settingAlphaOne({-5, 0, 50, 30}).extent(), (Rect{-5, 0, 50, 30}));
    EXPECT_EQ(image.lanczosScaled(0.5, 2).extent(), (Rect{0, 0, 40, 15}));
    EXPECT_EQ(image.oriented(6).extent(), (Rect{0, 0, 30, 40}));
    EXPECT_EQ(image.areaAverage({0, 0, 10, 10}).extent(), (Rect{0, 0, 1, 1}));
    // Scaling a 6000 × 4000 picture to a long edge of 1280: 853.33 rows, so 854 with a
    // partly covered last row.
    const Image big = imageOf(std::vector<float>(4, 1.0f), 1, 1).transformed(Affine::scale(6000, 4000),
                                                                            Sampling::nearest);
    EXPECT_EQ(big.extent(), (Rect{0, 0, 6000, 4000}));
    EXPECT_EQ(big.scaled(1280.0 / 6000, 1280.0 / 6000).extent(), (Rect{0, 0, 1280, 854}));
    EXPECT_EQ(image.blended(BlendMode::screen, image.translated(10, 0)).extent(), (Rect{0, 0, 50, 30}));
}

// ---- Seams -------------------------------------------------------------------------------

// A blurred chain screened over itself moved 90 pixels.
Image farApart(const Image& picture) {
    const Image blurred = picture.applying(developLikeSteps()).clampedToExtent().blurred(1.5).cropped(picture.extent());
    return blurred.blended(BlendMode::screen, blurred.translated(90, 0));
}

// A chain read by a blur, by a masked blend and (continued) by a look mixed in.
Image sharedStages(const Image& picture) {
    const Image graded = picture.applying(developLikeSteps());
    const Image masked = graded.applying(ops::exposureAdjust(0.5))
                             .blendedWithMask(graded.blurred(2.5), Image::radialGradient({60, 40}, 5, 50,
                                                                                         {1, 1, 1, 1}, {0, 0, 0, 1}))
                             .cropped(picture.extent());
    return masked.dissolved(masked.applying(ops::colorControls(0.3)), 0.7).clampedToExtent().blurred(1);
}

TEST(Render, TiledRendersHaveNoSeams) {
    const int w = 150, h = 110;
    const Image opaque = imageOf(noise(w, h, false), w, h);
    const Image translucent = imageOf(noise(w, h, true, 11), w, h);
    const std::vector<std::pair<const char*, Image>> cases = {
        {"blur", opaque.blurred(3.5)},
        {"blur of a chain", opaque.applying(developLikeSteps()).clampedToExtent().blurred(1.2)},
        {"median", translucent.median()},
        {"convolution", opaque.convolved({0, -1, 0, -1, 5, -1, 0, -1, 0}, 3)},
        {"noise reduction", opaque.noiseReduced(0.5, 0.4)},
        {"rotation", translucent.transformed(Affine::rotation(0.35).translatedBy(10, -20))},
        {"fractional shift", opaque.translated(0.3, -0.7)},
        {"quarter turn", translucent.oriented(6)},
        {"reduction", opaque.scaled(0.37, 0.37)},
        {"strong reduction", opaque.scaled(0.09, 0.15)},
        {"rotated reduction", opaque.transformed(Affine::rotation(0.2).scaledBy(0.3, 0.3), Sampling::highQuality)},
        {"enlargement", opaque.lanczosScaled(2.3)},
        {"clamp and crop", translucent.clampedToExtent().cropped({-20, -20, w + 40.0, h + 40.0})},
        {"masked blend", opaque.applying(ops::exposureAdjust(1))
                             .blendedWithMask(opaque.blurred(2), Image::radialGradient({70, 50}, 10, 40,
                                                                                        {1, 1, 1, 1}, {0, 0, 0, 1}))},
        // A stage read by several consumers is computed once per tile.
        {"shared stage", sharedStages(translucent)},
        // Read at places far apart: computed for each read instead.
        {"shared far apart", farApart(opaque)},
        {"shared chain", translucent.applying(developLikeSteps())
                             .dissolved(translucent.applying(developLikeSteps()).applying(ops::colorControls(0.2)), 0.4)
                             .blurred(1.5)},
    };
    for (const auto& [name, image] : cases) {
        const Rect r = image.extent().intersection({-25, -25, w + 50.0, h + 50.0});
        const std::vector<float> whole = render(image, r);
        const std::vector<float> pieces = renderInPieces(image, r, 37, 23);
        ASSERT_EQ(whole.size(), pieces.size()) << name;
        for (std::size_t i = 0; i < whole.size(); ++i)
            ASSERT_EQ(whole[i], pieces[i]) << name << " at float " << i;
    }
}

// ---- Geometry ------------------------------------------------------------------------

TEST(Render, GridAlignedTransformsMovePixelsExactly) {
    const int w = 13, h = 7;
    const std::vector<float> src = noise(w, h, true);
    const Image image = imageOf(src, w, h);
    const std::vector<float> moved = render(image.translated(5, -3), {5, -3, double(w), double(h)});
    EXPECT_EQ(moved, src);
    // A quarter turn clockwise (orientation 6): the top-left pixel goes to the top right.
    const Image turned = image.oriented(6);
    const std::vector<float> t = render(turned, turned.extent());
    for (int c = 0; c < 4; ++c) EXPECT_EQ(t[4 * (h - 1) + c], src[c]);
    // Half a pixel to the right averages neighbours.
    const Image pair = imageOf({0, 0, 0, 1, 1, 1, 1, 1}, 2, 1);
    const std::vector<float> half = render(pair.translated(0.5, 0), {0, 0, 3, 1});
    EXPECT_NEAR(half[4], 0.5f, 1e-6f);
    EXPECT_NEAR(half[7], 1.0f, 1e-6f);
}

TEST(Render, ReductionKeepsFlatAreasFlatAndEdgesOpaque) {
    const int w = 300, h = 200;
    std::vector<float> flat(4 * w * h);
    for (std::size_t i = 0; i < flat.size(); i += 4) flat[i] = 0.7f, flat[i + 1] = 0.2f, flat[i + 2] = 1.6f, flat[i + 3] = 1;
    const Image image = imageOf(flat, w, h);
    for (double s : {0.5, 0.31, 0.08, 0.0133}) {
        const Image small = image.scaled(s, s);
        const Rect r = small.extent();
        const std::vector<float> v = render(small, r);
        const int fullW = int(std::floor(w * s + 1e-9)), fullH = int(std::floor(h * s + 1e-9));
        for (int y = 0; y < fullH; ++y)
            for (int x = 0; x < fullW; ++x) {
                const float* p = at(v, r, x, y);
                ASSERT_NEAR(p[0], 0.7f, 1e-5f) << s << " " << x << "," << y;  // float sums of many taps
                ASSERT_NEAR(p[2], 1.6f, 2e-5f);
                ASSERT_NEAR(p[3], 1.0f, 1e-6f);
            }
    }
    // A partly covered last column carries its coverage.
    const Image third = image.scaled(0.5 / 3, 0.5 / 3);  // 50 × 33.33
    const Rect r = third.extent();
    EXPECT_EQ(r, (Rect{0, 0, 50, 34}));
    const std::vector<float> v = render(third, r);
    EXPECT_NEAR(at(v, r, 10, 33)[3], 1.0f / 3, 1e-4f);
    EXPECT_NEAR(at(v, r, 10, 32)[3], 1.0f, 1e-6f);
    // A downscaled stripe pattern averages out instead of aliasing.
    std::vector<float> stripes(4 * w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* p = stripes.data() + 4 * (y * w + x);
            p[0] = p[1] = p[2] = float(x % 2);
            p[3] = 1;
        }
    const std::vector<float> fine = render(imageOf(stripes, w, h).scaled(0.1, 0.1), {2, 2, 20, 10});
    for (std::size_t i = 0; i < fine.size(); i += 4) EXPECT_NEAR(fine[i], 0.5f, 0.02f);
}

TEST(Render, ClampedEdgesRepeatOutwards) {
    const Image image = imageOf({1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1}, 2, 2);  // top: R G, bottom: B W
    const Rect r{-2, -2, 6, 6};
    const std::vector<float> v = render(image.clampedToExtent(), r);
    EXPECT_EQ(at(v, r, -2, 3)[0], 1.0f);  // far top-left takes the top-left pixel (red)
    EXPECT_EQ(at(v, r, 3, 3)[1], 1.0f);   // far top-right: green
    EXPECT_EQ(at(v, r, -1, -2)[2], 1.0f); // far bottom-left: blue
    EXPECT_EQ(at(v, r, 3, -1)[0], 1.0f);  // far bottom-right: white
    EXPECT_EQ(at(v, r, 3, -1)[1], 1.0f);
}

// ---- Neighbourhood filters ------------------------------------------------------------

TEST(Render, GaussianBlurSpreadsAPointByItsKernelAndKeepsTheTotal) {
    std::vector<float> point(4 * 21 * 21, 0.0f);
    float* centre = point.data() + 4 * (10 * 21 + 10);
    centre[0] = centre[1] = centre[2] = centre[3] = 1;
    const Image blurred = imageOf(point, 21, 21).blurred(2);
    const std::vector<float> v = render(blurred, blurred.extent());
    double total = 0;
    for (std::size_t i = 3; i < v.size(); i += 4) total += v[i];
    EXPECT_NEAR(total, 1.0, 1e-5);
    const Rect r = blurred.extent();
    const float c = at(v, r, 10, 10)[0], one = at(v, r, 11, 10)[0], two = at(v, r, 12, 10)[0];
    EXPECT_NEAR(one / c, std::exp(-1.0 / 8), 1e-4);  // sigma 2: exp(−x²/(2σ²))
    EXPECT_NEAR(two / c, std::exp(-4.0 / 8), 1e-4);
    EXPECT_FLOAT_EQ(at(v, r, 9, 10)[0], one);
    EXPECT_FLOAT_EQ(at(v, r, 10, 11)[0], one);
}

TEST(Render, MedianMatchesAPlainSortOfEachNeighbourhood) {
    const int w = 17, h = 11;
    const std::vector<float> src = noise(w, h, true);
    const Image image = imageOf(src, w, h);
    const Rect r = image.extent();
    const std::vector<float> v = render(image.median(), r);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                std::vector<float> n;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int xx = x + dx, yy = y + dy;
                        n.push_back(xx < 0 || yy < 0 || xx >= w || yy >= h ? 0.0f : at(src, r, xx, yy)[c]);
                    }
                std::nth_element(n.begin(), n.begin() + 4, n.end());
                ASSERT_EQ(at(v, r, x, y)[c], n[4]) << x << "," << y;
            }
}

TEST(Render, NoiseReductionSmoothsFlatAreasAndKeepsEdges) {
    const int w = 40, h = 20;
    std::vector<float> src(4 * w * h);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> jitter(-0.01f, 0.01f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* p = src.data() + 4 * (y * w + x);
            const float base = x < w / 2 ? 0.2f : 0.8f;  // a hard edge
            p[0] = p[1] = p[2] = base + jitter(random);
            p[3] = 1;
        }
    const Image image = imageOf(src, w, h);
    const Rect r = image.extent();
    const std::vector<float> v = render(image.noiseReduced(0.05, 0), r);
    auto spread = [&](const std::vector<float>& px, int x0, int x1) {
        float lo = 10, hi = -10;
        for (int y = 3; y < h - 3; ++y)
            for (int x = x0; x < x1; ++x) lo = std::min(lo, at(px, r, x, y)[0]), hi = std::max(hi, at(px, r, x, y)[0]);
        return hi - lo;
    };
    EXPECT_LT(spread(v, 3, 16), 0.6f * spread(src, 3, 16));
    EXPECT_NEAR(at(v, r, w / 2 - 1, 10)[0], 0.2f, 0.015f);
    EXPECT_NEAR(at(v, r, w / 2, 10)[0], 0.8f, 0.015f);
}

TEST(Render, NoiseReductionMatchesItsDefinitionPixelByPixel) {
    // The 5 × 5 binomial mean over neighbours weighted by their luma difference, then
    // the sharpening term, summed plainly per pixel (pixels outside read as 0).
    const int w = 45, h = 23;
    const std::vector<float> src = noise(w, h, true, 5);
    const Image image = imageOf(src, w, h);
    const Rect r = image.extent();
    auto px = [&](int x, int y, int c) { return x < 0 || y < 0 || x >= w || y >= h ? 0.0f : at(src, r, x, y)[c]; };
    auto luma = [&](int x, int y) { return 0.2126 * px(x, y, 0) + 0.7152 * px(x, y, 1) + 0.0722 * px(x, y, 2); };
    const double binomial[5] = {1 / 16.0, 4 / 16.0, 6 / 16.0, 4 / 16.0, 1 / 16.0};
    for (auto [level, sharpness] : {std::pair{0.8, 0.0}, {0.3, 0.7}, {0.0, 0.5}}) {
        const std::vector<float> v = render(image.noiseReduced(level, sharpness), r);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double acc[4] = {0, 0, 0, 0}, total = 0, mean[4] = {0, 0, 0, 0};
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        const double d = std::fabs(luma(x + dx, y + dy) - luma(x, y));
                        const double k = level > 0 ? binomial[dy + 2] * binomial[dx + 2] * std::max(0.0, 1 - d / level)
                                                   : (dx == 0 && dy == 0 ? 1.0 : 0.0);
                        total += k;
                        for (int c = 0; c < 4; ++c) {
                            acc[c] += k * px(x + dx, y + dy, c);
                            if (std::abs(dx) <= 1 && std::abs(dy) <= 1) mean[c] += px(x + dx, y + dy, c) / 9;
                        }
                    }
                for (int c = 0; c < 4; ++c) {
                    const double want = acc[c] / total + sharpness * (px(x, y, c) - mean[c]);
                    ASSERT_NEAR(at(v, r, x, y)[c], want, 2e-5 * std::max(1.0, std::fabs(want)))
                        << level << " " << x << "," << y << " channel " << c;
                }
            }
    }
}

// ---- Compositing ---------------------------------------------------------------------

TEST(Render, BlendModesOnOpaqueAndTranslucentColours) {
    const Image top = imageOf({0.6f, 0.2f, 0.9f, 1}, 1, 1);
    const Image bottom = imageOf({0.5f, 0.8f, 0.1f, 1}, 1, 1);
    struct Case {
        BlendMode mode;
        std::array<float, 3> want;
    };
    const Case cases[] = {
        {BlendMode::normal, {0.6f, 0.2f, 0.9f}},
        {BlendMode::multiply, {0.30f, 0.16f, 0.09f}},
        {BlendMode::screen, {0.8f, 0.84f, 0.91f}},
        {BlendMode::overlay, {1 - 2 * 0.4f * 0.5f, 1 - 2 * 0.8f * 0.2f, 2 * 0.9f * 0.1f}},
        {BlendMode::darken, {0.5f, 0.2f, 0.1f}},
        {BlendMode::lighten, {0.6f, 0.8f, 0.9f}},
        {BlendMode::add, {1.1f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        const std::vector<float> v = render(top.blended(c.mode, bottom), {0, 0, 1, 1});
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], c.want[k], 1e-6f) << int(c.mode) << " channel " << k;
        EXPECT_NEAR(v[3], c.mode == BlendMode::add ? 2.0f : 1.0f, 1e-6f);
    }
    // Source-over with a translucent top.
    const Image glass = imageOf({0.25f, 0, 0, 0.5f}, 1, 1);
    std::vector<float> v = render(glass.composited(bottom), {0, 0, 1, 1});
    EXPECT_NEAR(v[0], 0.25f + 0.5f * 0.5f, 1e-6f);
    EXPECT_NEAR(v[3], 1.0f, 1e-6f);
    // Multiply with a translucent top keeps the bottom where the top is absent.
    v = render(glass.blended(BlendMode::multiply, bottom), {0, 0, 1, 1});
    EXPECT_NEAR(v[1], 0.8f * 0.5f, 1e-6f);
    // Dissolve, mask by luminance and by alpha.
    v = render(bottom.dissolved(top, 0.25), {0, 0, 1, 1});
    EXPECT_NEAR(v[0], 0.75f * 0.5f + 0.25f * 0.6f, 1e-6f);
    EXPECT_TRUE(bottom.dissolved(top, 0).isSameRecipe(bottom));
    EXPECT_TRUE(bottom.dissolved(top, 1).isSameRecipe(top));
    EXPECT_TRUE(bottom.dissolved(top, std::nan("")).isSameRecipe(bottom));
    const Image grey = imageOf({0.3f, 0.3f, 0.3f, 1}, 1, 1);
    v = render(top.blendedWithMask(bottom, grey), {0, 0, 1, 1});
    EXPECT_NEAR(v[0], 0.3f * 0.6f + 0.7f * 0.5f, 1e-6f);
    v = render(top.blendedWithAlphaMask(Image::clear(), glass), {0, 0, 1, 1});
    EXPECT_NEAR(v[0], 0.5f * 0.6f, 1e-6f);
    EXPECT_NEAR(v[3], 0.5f, 1e-6f);
}

TEST(Render, RadialGradientMaskedAdjustmentLikeALocalMask) {
    // A 400 × 300 picture with a mask at (100, 240), radii 31.5 and 90: one stop
    // brighter inside, unchanged outside, half way between in the feather.
    const int w = 400, h = 300;
    std::vector<float> flat(4 * w * h, 0.2f);
    for (std::size_t i = 3; i < flat.size(); i += 4) flat[i] = 1;
    const Image image = imageOf(flat, w, h);
    const Image mask = Image::radialGradient({100, 240}, 31.5, 90, {1, 1, 1, 1}, {0, 0, 0, 1});
    const Image out = image.applying(ops::exposureAdjust(1))
                          .blendedWithMask(image, mask.cropped(image.extent()))
                          .cropped(image.extent());
    EXPECT_EQ(out.extent(), image.extent());
    const Rect r = out.extent();
    const std::vector<float> v = render(out, r);
    EXPECT_NEAR(at(v, r, 100, 240)[0], 0.4f, 1e-6f);
    EXPECT_NEAR(at(v, r, 300, 50)[0], 0.2f, 1e-6f);
    // Pixel centre (160.5, 240.5) lies 60.5 from the centre: t = (60.5 − 31.5)/58.5.
    const float t = (std::hypot(60.5f, 0.5f) - 31.5f) / 58.5f;
    EXPECT_NEAR(at(v, r, 160, 240)[0], 0.4f * (1 - t) + 0.2f * t, 1e-5f);
}

TEST(Render, RadialGradientFollowsTheDistanceFormula) {
    // Every pixel of a band across the ramp against t = clamp((d − r0)/(r1 − r0)),
    // d the distance of the pixel centre worked out in double: centres off the pixel
    // grid, far from the origin as in a 4K frame, thin and wide feathers, and a step.
    struct Case {
        double cx, cy, r0, r1;
    };
    const Case cases[] = {
        {100.25, 240.75, 31.5, 90}, {1920.333, 1080.667, 420, 1300}, {3700.1, 2100.9, 1485, 1500},
        {13.5, 7.25, 0.2, 6}, {2500.5, 900.5, 648, 654.48}, {50.5, 60.5, 20, 20},
    };
    const std::array<float, 4> c0{0.9f, 0.2f, 0.4f, 1}, c1{0.1f, 0.7f, 0.3f, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cx << "," << c.cy << " " << c.r0 << "-" << c.r1);
        const Image gradient = Image::radialGradient({c.cx, c.cy}, c.r0, c.r1, {c0[0], c0[1], c0[2], c0[3]},
                                                     {c1[0], c1[1], c1[2], c1[3]});
        // A band of rows through the centre, reaching past r1 on the right.
        const int w = int(c.r1 - c.r0) + 40, h = 9;
        const Rect r{std::floor(c.cx + c.r0) - 20, std::floor(c.cy) - 4, double(w), double(h)};
        const std::vector<float> v = render(gradient, r);
        int ramp = 0;
        for (int y = int(r.y); y < int(r.y) + h; ++y)
            for (int x = int(r.x); x < int(r.x) + w; ++x) {
                const double d = std::hypot(x + 0.5 - c.cx, y + 0.5 - c.cy);
                const double span = c.r1 - c.r0;
                const double t = span != 0 ? std::clamp((d - c.r0) / span, 0.0, 1.0) : (d < c.r0 ? 0.0 : 1.0);
                if (t > 0 && t < 1) ++ramp;
                const float* p = at(v, r, x, y);
                for (int k = 0; k < 4; ++k) ASSERT_NEAR(p[k], c0[k] + (c1[k] - c0[k]) * t, 2e-5) << x << "," << y;
            }
        // The band crosses the ramp (the step has none).
        EXPECT_EQ(ramp > 0, c.r1 != c.r0);
    }
}

TEST(Render, AlphaHelpersAndAreaAverage) {
    const Image glass = imageOf({0.2f, 0.1f, 0, 0.5f}, 1, 1);
    std::vector<float> v = render(glass.unpremultiplyingAlpha(), {0, 0, 1, 1});
    EXPECT_NEAR(v[0], 0.4f, 1e-6f);
    EXPECT_NEAR(v[3], 0.5f, 1e-6f);
    v = render(glass.settingAlphaOne({0, 0, 2, 1}), {0, 0, 2, 1});
    EXPECT_NEAR(v[0], 0.2f, 1e-6f);  // stored colour kept
    EXPECT_EQ(v[3], 1.0f);
    EXPECT_EQ(v[4], 0.0f);  // beyond the input: opaque black
    EXPECT_EQ(v[7], 1.0f);
    const Image two = imageOf({1, 0, 0, 1, 0, 0, 1, 1}, 2, 1);
    v = render(two.areaAverage({0, 0, 2, 1}), {0, 0, 1, 1});
    EXPECT_NEAR(v[0], 0.5f, 1e-6f);
    EXPECT_NEAR(v[2], 0.5f, 1e-6f);
    v = render(two.areaAverage({0, 0, 4, 1}), {0, 0, 1, 1});  // half outside: transparent counts
    EXPECT_NEAR(v[0], 0.25f, 1e-6f);
    EXPECT_NEAR(v[3], 0.5f, 1e-6f);
}

// The mean of several frames, as a temporal filter would compute it.
class MeanOfFrames final : public PixelCombiner {
public:
    void apply(const PixelSpan* in, std::size_t count, const PixelSpan& out) const override {
        for (std::size_t i = 0; i < out.count; ++i) {
            float r = 0, g = 0, b = 0;
            for (std::size_t k = 0; k < count; ++k) r += in[k].r[i], g += in[k].g[i], b += in[k].b[i];
            out.r[i] = r / float(count);
            out.g[i] = g / float(count);
            out.b[i] = b / float(count);
            out.a[i] = in[0].a[i];
        }
    }
};

TEST(Render, CombinersSeeEveryInputAtTheSamePixels) {
    const int w = 60, h = 40;
    const auto mean = std::make_shared<MeanOfFrames>();
    // Three frames, and more than the few whose runs the renderer keeps on the stack.
    for (unsigned count : {3u, 7u}) {
        std::vector<std::vector<float>> values;
        std::vector<Image> others;
        for (unsigned k = 0; k < count; ++k) values.push_back(noise(w, h, false, k + 1));
        for (unsigned k = 1; k < count; ++k) others.push_back(imageOf(values[k], w, h));
        const Image frame = imageOf(values[0], w, h);
        const Image combined = frame.combining(others, mean);
        EXPECT_EQ(combined.extent(), frame.extent());
        const std::vector<float> v = render(combined, frame.extent());
        for (std::size_t i = 0; i < v.size(); i += 4) {
            float sum = 0;
            for (const auto& f : values) sum += f[i];
            ASSERT_NEAR(v[i], sum / float(count), 1e-5f) << count;
        }
        // Through tiles (a blurred neighbour) the result is the same wherever work is split.
        others[0] = others[0].blurred(1);
        const Image tiled = frame.combining(others, mean);
        EXPECT_EQ(render(tiled, frame.extent()), renderInPieces(tiled, frame.extent(), 13, 7)) << count;
    }
}

// Hands on the first input's colour as it receives it, with the second input's alpha.
class FirstColour final : public PixelCombiner {
public:
    explicit FirstColour(bool premultiplied) : premultiplied_(premultiplied) {}
    bool premultiplied() const override { return premultiplied_; }
    bool keepsOpacity() const override { return true; }
    void apply(const PixelSpan* in, std::size_t, const PixelSpan& out) const override {
        for (std::size_t i = 0; i < out.count; ++i)
            out.r[i] = in[0].r[i], out.g[i] = in[0].g[i], out.b[i] = in[0].b[i], out.a[i] = in[1].a[i];
    }

private:
    bool premultiplied_;
};

TEST(Render, CombinersReadStraightOrPremultipliedColour) {
    const Image glass = imageOf({0.2f, 0.1f, 0.05f, 0.5f}, 1, 1);
    const Image solid = imageOf({0.3f, 0.3f, 0.3f, 1}, 1, 1);
    // Straight: the colour divided by the first input's alpha, and multiplied again by
    // the output's alpha.
    std::vector<float> v = render(glass.combining({solid}, std::make_shared<FirstColour>(false)), {0, 0, 1, 1});
    EXPECT_NEAR(v[0], 0.4f, 1e-6f);
    EXPECT_NEAR(v[2], 0.1f, 1e-6f);
    EXPECT_EQ(v[3], 1.0f);
    // Premultiplied: handed over as stored.
    v = render(glass.combining({solid}, std::make_shared<FirstColour>(true)), {0, 0, 1, 1});
    EXPECT_NEAR(v[0], 0.2f, 1e-6f);
    EXPECT_NEAR(v[2], 0.05f, 1e-6f);
    EXPECT_EQ(v[3], 1.0f);
}

TEST(Render, CombinersThatKeepOpacityAreOpaqueOverOpaqueInputs) {
    // Pictures from memory are opaque once their alpha is set to 1.
    const auto solid = [](int w, int h, unsigned seed) {
        return imageOf(noise(w, h, false, seed), w, h).settingAlphaOne({0, 0, double(w), double(h)});
    };
    const Image opaque = solid(8, 6, 1), other = solid(8, 6, 2);
    const Image glass = imageOf(noise(8, 6, true, 3), 8, 6);
    const auto keeps = std::make_shared<FirstColour>(true);
    const auto mean = std::make_shared<MeanOfFrames>();
    struct Case {
        const char* name;
        Image combined;
        bool opaque;
    };
    const Case cases[] = {
        {"opaque inputs", opaque.combining({other}, keeps), true},
        {"a combiner that does not say", opaque.combining({other}, mean), false},
        {"a transparent input", opaque.combining({glass}, keeps), false},
        {"an input short of the extent", opaque.combining({other.cropped({0, 0, 8, 5})}, keeps), false},
        {"an input beyond the extent", solid(8, 5, 4).combining({other}, keeps), true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.combined.node()->opaque(), c.opaque) << c.name;
}

// ---- Shared stages -------------------------------------------------------------------

TEST(Render, AStageReadTwiceIsComputedOnce) {
    const int w = 70, h = 50;
    const Image source = imageOf(noise(w, h, true), w, h);
    const Rect r = source.extent();
    const Image mask = Image::radialGradient({30, 20}, 5, 30, {1, 1, 1, 1}, {0, 0, 0, 1});
    {
        // Row by row: a masked change over the chain and a dissolve into a look both
        // read the chain, once per pixel.
        const auto counter = std::make_shared<CountingOp>();
        const Image chain = source.applying({ops::exposureAdjust(0.3), counter});
        const Image masked = chain.applying(ops::colorControls(1.4)).blendedWithMask(chain, mask);
        const Image looked = masked.dissolved(masked.applying(ops::gammaAdjust(1.2)), 0.6);
        const std::vector<float> v = render(looked, r);
        EXPECT_EQ(counter->count, std::size_t(w * h));
        // The same as the picture built from separate chains, which share nothing.
        auto separate = [&] { return source.applying({ops::exposureAdjust(0.3)}); };
        const Image reference = separate().applying(ops::colorControls(1.4)).blendedWithMask(separate(), mask);
        expectNear(v, render(reference.dissolved(reference.applying(ops::gammaAdjust(1.2)), 0.6), r), 1e-6f);
    }
    {
        // By tiles: the blur needs more of the chain than the blend does; the chain is
        // computed over that once, as often as for the blur alone.
        const auto alone = std::make_shared<CountingOp>(), shared = std::make_shared<CountingOp>();
        const Image blurOnly = source.applying({ops::exposureAdjust(0.3), alone}).blurred(2);
        (void)render(blurOnly, r);
        const Image chain = source.applying({ops::exposureAdjust(0.3), shared});
        const std::vector<float> v = render(chain.blurred(2).blendedWithMask(chain, mask), r);
        EXPECT_EQ(shared->count, alone->count);
        const Image two = source.applying(ops::exposureAdjust(0.3));
        expectNear(v, render(two.blurred(2).blendedWithMask(source.applying(ops::exposureAdjust(0.3)), mask), r),
                   0);
    }
}

TEST(Render, ADissolveTowardsFurtherStepsRunsInTheSameChain) {
    // A look below full strength: the picture mixed with itself run through more
    // steps. Where those steps leave alpha alone the mix becomes a step of the
    // picture's own chain, with the values of the blend of separately built pictures.
    const int w = 45, h = 30;
    const std::vector<float> pixels = noise(w, h, true, 5);
    const Image source = imageOf(pixels, w, h);
    auto sourceTwin = [&] { return imageOf(pixels, w, h); };
    auto base = [&] { return source.applying({ops::exposureAdjust(0.4), ops::gammaAdjust(0.9)}); };
    const std::vector<PixelOpPtr> look = {ops::colorControls(1.3), ops::gammaAdjust(1.2)};
    struct Case {
        const char* name;
        Image bottom;
        std::function<Image()> twin;  // the same picture as a recipe of its own
        std::function<Image(const Image&)> further;
        bool oneChain;
    };
    const Case cases[] = {
        {"steps over a chain", base(), base, [&](const Image& i) { return i.applying(look); }, true},
        {"steps added one call at a time", base(), base,
         [&](const Image& i) { return i.applying(look[0]).applying(look[1]).applying(ops::exposureAdjust(-0.2)); },
         true},
        {"steps over a source", source, sourceTwin, [&](const Image& i) { return i.applying(look); }, true},
        // The encoding writes its codes to the mix's copy of the run in place of a copy.
        {"steps that encode for a lookup first", base(), base,
         [](const Image& i) {
             const TransferCurve& srgb = ColorSpace::sRGB().transfer();
             return i.applying({ops::transferEncodeForLookup(srgb), ops::gammaAdjust(1.2), ops::transferDecode(srgb)});
         },
         true},
        {"a step that writes alpha", base(), base,
         [](const Image& i) {
             return i.applying(ops::colorMatrix({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0.5}));
         },
         false},
        {"steps over another picture", base(), base, [&](const Image&) { return base().applying(look); }, false},
    };
    for (const Case& c : cases) {
        const Image mixed = c.bottom.dissolved(c.further(c.bottom), 0.35);
        EXPECT_EQ(dynamic_cast<const detail::BlendNode*>(mixed.node().get()) == nullptr, c.oneChain) << c.name;
        const Image reference = c.bottom.dissolved(c.further(c.twin()), 0.35);
        ASSERT_NE(dynamic_cast<const detail::BlendNode*>(reference.node().get()), nullptr) << c.name;
        expectNear(render(mixed, source.extent()), render(reference, source.extent()), 1e-6f);
    }
}

TEST(Render, ManyThreadsRenderingOneImageAgree) {
    const Image image = imageOf(noise(300, 200, true), 300, 200).applying(developLikeSteps()).blurred(1.5);
    const std::vector<float> want = render(image, image.extent());
    std::vector<std::vector<float>> got(6);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < got.size(); ++i) threads.emplace_back([&, i] { got[i] = render(image, image.extent()); });
    for (auto& t : threads) t.join();
    for (const auto& g : got) EXPECT_EQ(g, want);
}


// Runs `render` on a thread of its own while `held` holds its rows; once a row waits,
// cancels `cancel` and lets the rows go. True when the render threw Cancelled, false
// when it returned, nothing when no row ever waited.
std::optional<bool> cancelledWhileHeld(test::HeldPicture& held, const CancellationToken& cancel,
                                       const std::function<void()>& render) {
    held.hold();
    std::optional<bool> threw;
    std::thread running([&] {
        try {
            render();
            threw = false;
        } catch (const Cancelled&) {
            threw = true;
        }
    });
    const bool waited = held.waitUntilHeld();
    cancel.cancel();
    held.release();
    running.join();
    return waited ? threw : std::nullopt;
}

// A render given a token stops between its strips or tiles once the token is
// cancelled: those under way finish, no other starts, and the call throws. Never
// cancelled, it draws the same picture as a render without a token.
TEST(Render, ACancelledRenderStopsAfterTheWorkUnderWay) {
    ThreadPool pool(2);
    const RenderContext context(pool);
    struct Case {
        const char* name;
        int width, height;
        double blur;  // 0: a recipe that streams row by row
    } cases[] = {{"rows", 256, 2048, 0}, {"small blur", 256, 2048, 2}, {"large blur", 1024, 2560, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto picture = [&](const test::HeldPicture& held) {
            return c.blur > 0 ? held.image().blurred(c.blur).cropped(held.image().extent()) : held.image();
        };
        const test::HeldPicture plain(c.width, c.height);
        const Image image = picture(plain);
        const Bitmap want = context.render(image, image.extent(), PixelFormat::RGBA8, ColorSpace::sRGB());
        const Bitmap got =
            context.render(image, image.extent(), PixelFormat::RGBA8, ColorSpace::sRGB(), CancellationToken());
        ASSERT_EQ(got.rowBytes() * got.height(), want.rowBytes() * want.height());
        EXPECT_EQ(std::memcmp(got.data(), want.data(), std::size_t(want.rowBytes() * want.height())), 0);

        test::HeldPicture held(c.width, c.height);
        const Image stopped = picture(held);
        const CancellationToken cancel;
        EXPECT_EQ(cancelledWhileHeld(held, cancel, [&] {
                      context.render(stopped, stopped.extent(), PixelFormat::RGBA8, ColorSpace::sRGB(), cancel);
                  }),
                  true);
        EXPECT_LT(held.rowsDrawn(), held.height() / 2);
    }
}

TEST(Render, CancelledBandsStopAfterTheBandsUnderWay) {
    ThreadPool pool(2);
    const RenderContext context(pool);
    test::HeldPicture held(256, 2048);
    const Image image = held.image();
    const CancellationToken cancel;
    std::atomic<int> taken{0};
    EXPECT_EQ(cancelledWhileHeld(held, cancel, [&] {
                  context.renderBands(image, image.extent(), PixelFormat::RGBA16, ColorSpace::sRGB(), 8,
                                      [&](int, int, const std::byte*, std::ptrdiff_t) { ++taken; }, cancel);
              }),
              true);
    EXPECT_LT(taken.load(), 2048 / 8 / 2);
}

}  // namespace
}  // namespace kelmo::pixel
