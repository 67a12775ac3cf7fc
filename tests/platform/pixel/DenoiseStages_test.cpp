// The spatial noise filter's stages in one pass against the same stages built from
// the separate filters, at stage values the develop chain never asks for: a mix by
// nothing, by NaN or beyond 1, a blur of no width.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PixelTestSupport.h"
#include "platform/pixel/ColorOps.h"
#include "platform/pixel/Denoise.h"
#include "platform/pixel/Node.h"

namespace kelmo::pixel {
namespace {

using namespace testing;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Image lumaMix(const Image& image, double s, double a) {
    constexpr double r = 0.2126, g = 0.7152, b = 0.0722;
    return image.applying(ops::colorMatrix({s + r * a, g * a, b * a, 0}, {r * a, s + g * a, b * a, 0},
                                           {r * a, g * a, s + b * a, 0}));
}

Image bySeparateFilters(const Image& prepared, const Rect& extent, const DenoiseStages& s) {
    const Image base = s.medianAmount ? prepared.dissolved(prepared.median(), *s.medianAmount) : prepared;
    const Image first = base.noiseReduced(s.noiseLevel, 0);
    const Image smoothed = s.secondLevel ? first.dissolved(first.noiseReduced(*s.secondLevel, 0), s.secondAmount) : first;
    const double f = s.chromaShare;
    const Image combined = lumaMix(smoothed, 1 - f, f).blended(BlendMode::add, lumaMix(smoothed.blurred(s.chromaSigma), f, -f));
    return prepared.dissolved(combined, s.finalAmount).settingAlphaOne(extent);
}

// The picture's own tile renders, side by side, assembled (top row first), without the
// renderer: how renders too large to prepare the filter for compute it.
std::vector<float> tileByTile(const Image& image, const Rect& r, int side) {
    const detail::IRect b = detail::IRect::rounded(r);
    std::vector<float> all(4 * std::size_t(b.area()));
    for (int y0 = b.y0; y0 < b.y1; y0 += side)
        for (int x0 = b.x0; x0 < b.x1; x0 += side) {
            const detail::IRect t{x0, y0, std::min(b.x1, x0 + side), std::min(b.y1, y0 + side)};
            std::vector<float> pixels(4 * std::size_t(t.area()));
            image.node()->render({t, pixels.data(), 4 * std::ptrdiff_t(t.width())});
            for (int y = t.y0; y < t.y1; ++y)
                std::copy_n(pixels.begin() + 4 * std::ptrdiff_t(y - t.y0) * t.width(), 4 * t.width(),
                            all.begin() + 4 * (std::ptrdiff_t(b.y1 - 1 - y) * b.width() + (t.x0 - b.x0)));
        }
    return all;
}

TEST(DenoiseStages, AgreeWithTheSeparateFiltersAtOddValues) {
    const int w = 61, h = 47;
    std::vector<float> pixels = noise(w, h, false, 11);
    for (float& v : pixels) v = 0.3f + 0.05f * (v - 1);  // colours near mid grey, alpha 1
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 1;
    const Image picture = imageOf(pixels, w, h);
    const Rect extent = picture.extent();
    const Image prepared = picture.clampedToExtent();

    struct Case {
        const char* name;
        DenoiseStages stages;
    } cases[] = {
        {"a median by NaN, no second pass, no blur width", {kNaN, 0.02, std::nullopt, 0, 0.5, 0, 1}},
        {"a median beyond 1, a second pass by nothing", {2.0, 0.05, 0.03, 0, 0.9, 3, 0.6}},
        {"a second pass beyond 1, no final mix", {0.4, 0.04, 0.02, 1.5, 0.3, 1.5, 0}},
        {"no smoothing level, a final mix by NaN", {std::nullopt, 0, 0.01, 0.5, 0.7, 2, kNaN}},
    };
    for (const auto& c : cases) {
        const Image ours = denoisedByStages(prepared, extent, c.stages);
        EXPECT_EQ(ours.extent(), extent) << c.name;
        EXPECT_TRUE(ours.isOpaque()) << c.name;
        const std::vector<float> a = render(ours, extent), b = render(bySeparateFilters(prepared, extent, c.stages), extent);
        ASSERT_EQ(a.size(), b.size());
        float worst = 0;
        for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
        EXPECT_LT(worst, 1e-6) << c.name;
        // Cut into pieces of odd sizes, every pixel comes out the same; and so it does
        // computed tile by tile, as renders too large to prepare the filter for go.
        const std::vector<float> pieces = renderInPieces(ours, extent, 13, 9);
        for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(pieces[i], a[i]) << c.name << " at " << i;
        const std::vector<float> tiles = tileByTile(ours, extent, 24);
        for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(tiles[i], a[i]) << c.name << " at " << i;
    }
    EXPECT_TRUE(denoisedByStages(prepared, Rect{}, cases[0].stages).isEmpty());
    EXPECT_TRUE(denoisedByStages(Image(), extent, cases[0].stages).isEmpty());
}

TEST(DenoiseStages, PreparedRowsOfSeveralRunsAgreeWithTheTiles) {
    // Rows wider than one run of the renderer come in several runs each, and a part of
    // the picture puts the runs elsewhere: every pixel as the tiles give it.
    const int w = 1100, h = 37;
    std::vector<float> pixels = noise(w, h, false, 5);
    for (float& v : pixels) v = 0.3f + 0.05f * (v - 1);
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 1;
    const Image picture = imageOf(pixels, w, h);
    const Rect extent = picture.extent();
    const Image prepared = picture.clampedToExtent();
    const DenoiseStages mixedBack{0.6, 0.05, 0.03, 0.5, 0.9, 3, 0.6}, alone{1.0, 0.08, 0.05, 0.6, 0.96, 7.9, 1};
    for (const DenoiseStages& stages : {mixedBack, alone}) {
        const Image ours = denoisedByStages(prepared, extent, stages);
        for (const Rect& r : {extent, Rect{301, 4, 733, 29}}) {
            const std::vector<float> rows = render(ours, r), tiles = tileByTile(ours, r, 64);
            ASSERT_EQ(rows.size(), tiles.size());
            for (std::size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i], tiles[i]) << r.x << " at " << i;
        }
    }
}

}  // namespace
}  // namespace kelmo::pixel
