#include "engine/develop/TemporalFilter.h"

#include "platform/pixel/PixelTestSupport.h"

#include <gtest/gtest.h>

#include "support/Pictures.h"

#include <cmath>
#include <functional>
#include <limits>

namespace kelmo {
namespace {

using pixel::Bitmap;
using pixel::Image;

// An opaque grey picture whose value at (x, y) from the top left is f(x, y).
Image grey(int w, int h, const std::function<float(int, int)>& f) {
    return test::picture(w, h, [&](int x, int y) {
        const float v = f(x, y);
        return test::Rgba{v, v, v, 1};
    });
}
Image grey(float v, int w = 16, int h = 8) {
    return grey(w, h, [v](int, int) { return v; });
}

using test::at;
using test::renderLinear;

TEST(TemporalSettings, AmountThresholdAndFlag) {
    const auto half = temporalSettings(50, 1);
    EXPECT_FLOAT_EQ(half.amount, 0.5f);
    EXPECT_FLOAT_EQ(half.threshold, 0.01475f);
    EXPECT_EQ(half.twoNeighbours, 0);
    for (double s : {100.0, 250.0}) {
        const auto full = temporalSettings(s, 2);
        EXPECT_EQ(full.amount, 1);
        EXPECT_FLOAT_EQ(full.threshold, 0.047f);
        EXPECT_EQ(full.twoNeighbours, 1);
    }
    EXPECT_EQ(temporalSettings(40, 3).twoNeighbours, 1);
}

TEST(TemporalFilter, ReturnsTheFrameOrNothingWithoutFiltering) {
    const Image frame = grey(0.5f), next = grey(0.51f);
    for (double s : {0.0, -10.0, std::numeric_limits<double>::quiet_NaN()}) {
        const auto out = TemporalStream::filter(frame, {next}, s);
        ASSERT_TRUE(out);
        EXPECT_TRUE(out->isSameRecipe(frame)) << s;
    }
    const auto alone = TemporalStream::filter(frame, {}, 40);
    ASSERT_TRUE(alone);
    EXPECT_TRUE(alone->isSameRecipe(frame));

    // Any difference of extent, in the first or the second neighbour, is refused.
    EXPECT_FALSE(TemporalStream::filter(frame, {grey(0.5f, 16, 9)}, 40));
    EXPECT_FALSE(TemporalStream::filter(frame, {next, grey(0.5f, 17, 8)}, 40));
    EXPECT_FALSE(TemporalStream::filter(frame, {next.translated(1, 0)}, 40));
    // A third neighbour is not looked at.
    EXPECT_TRUE(TemporalStream::filter(frame, {next, next, grey(0.5f, 3, 3)}, 40));
}

TEST(TemporalFilter, AveragesSmallDifferencesAndKeepsLargeOnes) {
    const Image frame = grey(0.5f), close = grey(0.51f), closeBelow = grey(0.49f), far = grey(0.6f);
    auto value = [](const std::optional<Image>& image) {
        EXPECT_TRUE(image);
        return image ? at(renderLinear(*image), 3, 3) : -1.0f;
    };
    // Full strength, two neighbours within half the threshold: the mean of the three.
    EXPECT_NEAR(value(TemporalStream::filter(frame, {close, close}, 100)), (0.5 + 0.51 + 0.51) / 3, 1e-6);
    EXPECT_NEAR(value(TemporalStream::filter(frame, {close, closeBelow}, 100)), 0.5, 1e-6);
    // One neighbour is used once, although the kernel is handed it twice.
    EXPECT_NEAR(value(TemporalStream::filter(frame, {close}, 100)), (0.5 + 0.51) / 2, 1e-6);
    // Half strength: a smaller threshold, so the same difference sits on its ramp.
    const auto half = temporalSettings(50, 1);
    const float w = half.amount * std::clamp(2 - 0.01f * 2 / half.threshold, 0.0f, 1.0f);
    EXPECT_NEAR(value(TemporalStream::filter(frame, {close}, 50)), (0.5 + w * 0.51) / (1 + w), 1e-6);
    // Beyond the threshold the frame keeps its own value.
    EXPECT_NEAR(value(TemporalStream::filter(frame, {far, far}, 100)), 0.5, 1e-7);
    EXPECT_NEAR(value(TemporalStream::filter(frame, {close, far}, 100)), (0.5 + 0.51) / 2, 1e-6);
}

TEST(TemporalFilter, WorksPixelByPixel) {
    // The right half of the neighbour moved (a large change), the left half only has noise.
    const int w = 600, h = 300;
    const Image frame = grey(w, h, [](int x, int y) { return 0.3f + 0.001f * float((x * 7 + y * 3) % 11); });
    const Image moved = grey(w, h, [](int x, int y) { return x < w / 2 ? 0.3f + 0.001f * float((x * 5 + y) % 13) : 0.9f; });
    // Straight from memory (rendered row by row) and through a neighbourhood filter
    // (rendered in tiles).
    for (const Image& neighbour : {moved, moved.clampedToExtent().median().cropped(frame.extent())}) {
        const auto out = TemporalStream::filter(frame, {neighbour, neighbour}, 100);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->extent(), frame.extent());
        const Bitmap f = renderLinear(frame), n = renderLinear(neighbour), o = renderLinear(*out);
        for (int y : {0, 77, 299})
            for (int x : {0, 123, 299, 300, 451, 599}) {
                const float expected = x < w / 2 ? (at(f, x, y) + 2 * at(n, x, y)) / 3 : at(f, x, y);
                EXPECT_NEAR(at(o, x, y), expected, 1e-6) << x << "," << y;
                EXPECT_EQ(at(o, x, y, 3), 1);
            }
    }
}

TEST(TemporalFilter, TheRendererPlansThroughIt) {
    // The filter reads the frames as inputs the renderer sees, so a stage that the
    // filter and a later step both read is computed once per pixel: row by row, and in
    // tiles under a neighbourhood filter.
    const int w = 300, h = 200;
    const Image source = grey(w, h, [](int x, int y) { return 0.2f + 0.001f * float((x * 3 + y * 7) % 17); });
    const Image next = grey(w, h, [](int x, int y) { return 0.2f + 0.001f * float((x * 5 + y) % 13); });
    for (bool tiled : {false, true}) {
        // As often as for the filter alone (in tiles, the median's padding included).
        const auto alone = std::make_shared<pixel::testing::CountingOp>();
        Image filterAlone = *TemporalStream::filter(source.applying(alone), {next, next}, 70);
        if (tiled) filterAlone = filterAlone.median().cropped(source.extent());
        (void)renderLinear(filterAlone);
        if (!tiled) EXPECT_EQ(alone->count, std::size_t(w) * h);

        const auto counter = std::make_shared<pixel::testing::CountingOp>();
        const Image frame = source.applying(counter);
        const auto filtered = TemporalStream::filter(frame, {next, next}, 70);
        ASSERT_TRUE(filtered);
        Image result = filtered->dissolved(frame, 0.5);
        if (tiled) result = result.median().cropped(frame.extent());
        const Bitmap out = renderLinear(result);
        EXPECT_EQ(counter->count, alone->count) << (tiled ? "tiles" : "rows");
        // The same as the picture from a frame of its own for each reader.
        Image reference = TemporalStream::filter(source, {next, next}, 70)->dissolved(source, 0.5);
        if (tiled) reference = reference.median().cropped(frame.extent());
        const Bitmap expected = renderLinear(reference);
        for (int y : {0, 99, 199})
            for (int x : {0, 150, 299}) EXPECT_NEAR(at(out, x, y), at(expected, x, y), 1e-6) << x << "," << y;
    }
}

}  // namespace
}  // namespace kelmo
