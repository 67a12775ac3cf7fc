// The RAW preview fit against the pixel engine: LibRaw's processed picture (four
// 16-bit linear samples a pixel, the fourth meaningless) oriented by every code, cut
// by a border and fitted to long edges that keep it, shrink it a little, shrink it
// through the box reduction, or leave a single row or nothing, must give the half floats that
// orienting, cutting, fitLongEdge and rasterising the same picture give.
#include "platform/raw/RawPreviewFit.h"

#include "platform/pixel/Fit.h"
#include "platform/pixel/Half.h"
#include "platform/pixel/Raster.h"
#include "platform/pixel/RenderContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace kelmo {
namespace {

// A picture LibRaw might hold: smooth ramps with an edge and noise, highlights at
// white, and noise in the fourth sample that must never show.
std::vector<std::uint16_t> processedSamples(int width, int height) {
    std::vector<std::uint16_t> samples(std::size_t(width) * height * 4);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-900, 900), any(0, 65535);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint16_t* p = samples.data() + (std::size_t(y) * width + x) * 4;
            const double u = double(x) / width, v = double(y) / height;
            const double base[3] = {u, v, x < width / 3 ? 1.0 : 0.05 + 0.5 * u * v};
            for (int c = 0; c < 3; ++c)
                p[c] = std::uint16_t(std::clamp(int(std::lround(base[c] * 65535)) + noise(random), 0, 65535));
            p[3] = std::uint16_t(any(random));
        }
    return samples;
}

// The same picture upright by LibRaw's orientation code, less the border, as an
// opaque 16-bit RGBA picture in linear light.
pixel::Image uprightPicture(const RawLinearPicture& picture, int border) {
    const int w = picture.orientedWidth(), h = picture.orientedHeight();
    const int outW = w - 2 * border, outH = h - 2 * border;
    auto pixels = std::make_shared<std::vector<std::uint16_t>>(std::size_t(outW) * outH * 4);
    for (int row = 0; row < outH; ++row)
        for (int col = 0; col < outW; ++col) {
            int r = row + border, c = col + border;
            if (picture.flip & 4) std::swap(r, c);
            if (picture.flip & 2) r = picture.height - 1 - r;
            if (picture.flip & 1) c = picture.width - 1 - c;
            const std::uint16_t* from = picture.samples + (std::size_t(r) * picture.width + c) * 4;
            std::uint16_t* to = pixels->data() + (std::size_t(row) * outW + col) * 4;
            std::copy(from, from + 3, to);
            to[3] = 65535;
        }
    return pixel::Image::fromBuffer(pixels, pixels->data(), outW, outH, std::ptrdiff_t(outW) * 8,
                                    pixel::PixelFormat::RGBA16, pixel::ColorSpace::extendedLinearSRGB());
}

struct FitCase {
    int width, height, border;
    double longEdge;
};

TEST(RawPreviewFit, GivesTheEnginesFittedPictureForEveryOrientation) {
    const FitCase cases[] = {
        {64, 48, 0, 64},   // kept as it is
        {64, 48, 0, 200},  // never enlarged
        {64, 48, 0, 37},   // a little smaller, odd size
        {61, 45, 2, 40},   // with a border cut
        {96, 40, 0, 15},   // through the box reduction first
        {50, 30, 1, 3},    // down to a single row
        {50, 30, 1, 1},    // down to nothing: no row left
    };
    for (const FitCase& k : cases) {
        const std::vector<std::uint16_t> samples = processedSamples(k.width, k.height);
        for (int flip : {0, 1, 2, 3, 4, 5, 6, 7}) {
            SCOPED_TRACE(::testing::Message() << k.width << "x" << k.height << " border " << k.border << " edge "
                                              << k.longEdge << " flip " << flip);
            const RawLinearPicture picture{samples.data(), k.width, k.height, flip};
            const pixel::Bitmap ours = fittedHalfFloat(picture, k.border, k.longEdge);
            const std::optional<pixel::Image> engine =
                pixel::rasterizeHalfFloat(pixel::fitLongEdge(uprightPicture(picture, k.border), k.longEdge));
            if (!engine) {
                EXPECT_TRUE(ours.empty());
                continue;
            }
            const pixel::Bitmap expected = pixel::RenderContext::shared().render(
                *engine, engine->extent(), pixel::PixelFormat::RGBAh, pixel::ColorSpace::extendedLinearSRGB());
            ASSERT_EQ(ours.format(), pixel::PixelFormat::RGBAh);
            ASSERT_EQ(ours.width(), expected.width());
            ASSERT_EQ(ours.height(), expected.height());
            int differing = 0;
            for (int y = 0; y < ours.height(); ++y)
                for (int i = 0; i < 4 * ours.width(); ++i) {
                    const float a = pixel::halfToFloat(ours.row<std::uint16_t>(y)[i]);
                    const float b = pixel::halfToFloat(expected.row<std::uint16_t>(y)[i]);
                    // Sums taken in another order may round to the neighbouring half,
                    // but hardly ever.
                    const float step = std::max(std::ldexp(std::fabs(b), -10), 1e-7f);
                    EXPECT_LE(std::fabs(a - b), step) << "row " << y << " value " << i;
                    differing += a != b;
                }
            EXPECT_LE(differing * 100, 4 * ours.width() * ours.height());
        }
    }
}

TEST(RawPreviewFit, NothingLeftGivesAnEmptyBitmap) {
    const std::vector<std::uint16_t> samples = processedSamples(8, 6);
    EXPECT_TRUE(fittedHalfFloat({samples.data(), 8, 6, 0}, 3, 100).empty());
    EXPECT_TRUE(fittedHalfFloat({nullptr, 8, 6, 0}, 0, 100).empty());
    EXPECT_FALSE(fittedHalfFloat({samples.data(), 8, 6, 0}, 2, 100).empty());
}

}  // namespace
}  // namespace kelmo
