/*
 * Tests flattening a picture into a half-float raster, together with the run-once job and the
 * warm-up call. The flattening cases build a two-coloured picture, flatten it and read floats back
 * through renderLinear, so the extent and the stored values are both checked. The job cases count
 * runs in captured variables while demand is called repeatedly or from several threads. The
 * warm-up case uses a process-wide function, so it has to hold even if something earlier in the
 * process has already triggered it.
 */
#include "engine/sources/PreviewRaster.h"

#include <gtest/gtest.h>

#include "support/Pictures.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace kelmo {
namespace {

using Engine::flattenPreviewImage;
using pixel::ColorSpace;
using pixel::Image;

// A width × height picture of working-space floats: left half `left`, right half
// `right` (straight colour, alpha 1).
Image twoColours(int width, int height, std::array<float, 3> left, std::array<float, 3> right) {
    // Integer division puts the extra column of an odd width on the right: a width of 5 gives
    // columns 0 and 1 the left colour.
    return test::picture(width, height, [&](int x, int) {
        const auto& c = x < width / 2 ? left : right;
        return test::Rgba{c[0], c[1], c[2], 1.0f};
    });
}

using test::renderLinear;

TEST(FlattenPreviewImage, FitsToTheLongEdgeAndKeepsValuesOutsideZeroToOne) {
    const Image source = twoColours(40, 20, {2.5f, -0.25f, 0.5f}, {0.0f, 1.0f, 8.0f});
    const std::optional<Image> flat = flattenPreviewImage(source, 20);
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->extent(), (pixel::Rect{0, 0, 20, 10}));
    ASSERT_TRUE(flat->colorSpace());
    EXPECT_EQ(*flat->colorSpace(), ColorSpace::extendedLinearSRGB());
    const pixel::Bitmap pixels = renderLinear(*flat);
    // Four floats make a pixel, so these point at columns 4 and 15 of 20, well clear of the colour
    // edge at column 10 where scaling mixes the halves.
    const float* left = pixels.row<float>(5) + 4 * 4;
    const float* right = pixels.row<float>(5) + 4 * 15;
    // Half floats hold about three significant digits.
    EXPECT_NEAR(left[0], 2.5, 4e-3);
    EXPECT_NEAR(left[1], -0.25, 1e-3);
    EXPECT_NEAR(left[2], 0.5, 1e-3);
    EXPECT_NEAR(right[1], 1.0, 1e-3);
    // Half-float steps grow with the value: from 8 upwards they are 1/128, about 0.0078, hence the
    // wider tolerance.
    EXPECT_NEAR(right[2], 8.0, 1e-2);
    EXPECT_NEAR(right[3], 1.0, 1e-3);
}

TEST(FlattenPreviewImage, NeverEnlargesAndBreaksTheLinkToTheRecipe) {
    const Image source = twoColours(12, 8, {0.2f, 0.3f, 0.4f}, {0.6f, 0.7f, 0.8f});
    for (double edge : {12.0, 13.0, 4000.0}) {
        const std::optional<Image> flat = flattenPreviewImage(source, edge);
        ASSERT_TRUE(flat);
        EXPECT_EQ(flat->extent(), (pixel::Rect{0, 0, 12, 8})) << edge;
        EXPECT_FALSE(flat->isSameRecipe(source));
        // Column 9 lies in the right half (columns 6 to 11) and channel 2 is blue, so 0.8 is
        // expected.
        EXPECT_NEAR(renderLinear(*flat).row<float>(3)[4 * 9 + 2], 0.8, 1e-3);
    }
    // A picture away from the origin comes back at the origin.
    const std::optional<Image> moved = flattenPreviewImage(source.translated(30, -7), 100);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->extent(), (pixel::Rect{0, 0, 12, 8}));
}

TEST(FlattenPreviewImage, PicturesWithoutAFiniteAreaGiveNone) {
    EXPECT_FALSE(flattenPreviewImage(Image(), 100));
    EXPECT_FALSE(flattenPreviewImage(Image::constant({0.5, 0.5, 0.5, 1}), 100));
    EXPECT_FALSE(Engine::rasterizeHalfFloat(Image::clear()));
}

TEST(OnceOnlyJob, RunsOnceAndLaterDemandsWaitForTheFirst) {
    std::atomic<int> runs{0};
    std::atomic<bool> finished{false};
    Engine::OnceOnlyJob job([&] {
        ++runs;
        // The sleep keeps the first run open while the other threads arrive; finished is set last,
        // so a demand that returns early still reads false.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        finished = true;
    });
    EXPECT_FALSE(job.hasRun());
    std::vector<std::thread> demands;
    std::atomic<int> sawUnfinished{0};
    for (int i = 0; i < 8; ++i)
        demands.emplace_back([&] {
            job.demand();
            if (!finished) ++sawUnfinished;  // a demand returned before the job was done
        });
    for (auto& t : demands) t.join();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(sawUnfinished, 0);
    EXPECT_TRUE(job.hasRun());
    job.demand();
    EXPECT_EQ(runs, 1);
}

TEST(OnceOnlyJob, AFailingJobCountsAsRun) {
    int runs = 0;
    Engine::OnceOnlyJob job([&] {
        ++runs;
        throw std::runtime_error("render failed");
    });
    EXPECT_NO_THROW(job.demand());
    // The second demand neither retries nor rethrows, so runs stays at 1.
    EXPECT_NO_THROW(job.demand());
    EXPECT_EQ(runs, 1);
}

TEST(DevelopWarmUp, RunsOnItsFirstDemandAndReturnsAtOnceLater) {
    std::vector<std::thread> demands;
    for (int i = 0; i < 4; ++i) demands.emplace_back([] { Engine::developWarmUp(); });
    for (auto& t : demands) t.join();
    // The joins above ensure that the first run is over, so the clock covers later calls alone, at
    // 50 microseconds each on average.
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i) Engine::developWarmUp();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(50));
}

}  // namespace
}  // namespace kelmo
