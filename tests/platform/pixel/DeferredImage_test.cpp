/*
 * Checks pictures whose content comes from a function run on first drawing. The first test counts
 * the calls through whole, piecewise, transformed and threaded draws; the second feeds in
 * functions that throw, return nothing or return an unbounded picture, and compares the drawn
 * pixels.
 */
#include "PixelTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace kelmo::pixel {
namespace {

using testing::imageOf;
using testing::noise;
using testing::render;
using testing::renderInPieces;

// Neither side is a multiple of the 13 by 7 pieces used below, so the last pieces are partial.
constexpr int kW = 97, kH = 61;

TEST(DeferredImage, TheRecipeIsBuiltOnceWhenFirstDrawnAndKept) {
    const std::vector<float> pixels = noise(kW, kH, true);
    const Image made = imageOf(pixels, kW, kH);
    // Shared ownership lets the use count show whether the lambda's copy still exists; the count
    // is atomic because threads draw too.
    auto calls = std::make_shared<std::atomic<int>>(0);
    const Image deferred = Image::deferred(kW, kH, ColorSpace::sRGB(), [made, calls] {
        ++*calls;
        return made;
    });
    EXPECT_EQ(deferred.extent(), (Rect{0, 0, kW, kH}));
    EXPECT_EQ(deferred.colorSpace(), ColorSpace::sRGB());
    // Steps over it are only recipes too.
    const Image turned = deferred.oriented(6).blurred(1.5);
    EXPECT_EQ(*calls, 0);

    const Rect all{0, 0, kW, kH};
    EXPECT_EQ(renderInPieces(deferred, all, 13, 7), pixels);
    EXPECT_EQ(render(turned, turned.extent()), render(made.oriented(6).blurred(1.5), turned.extent()));
    std::vector<std::thread> threads;
    // The draws above have already built the recipe, so these threads read the kept result; a
    // rebuild would raise the count past 1.
    for (int i = 0; i < 8; ++i) threads.emplace_back([&] { EXPECT_EQ(render(deferred, all), pixels); });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(*calls, 1);
    // What the function held is let go once the recipe is built.
    EXPECT_EQ(calls.use_count(), 1);
}

TEST(DeferredImage, AFailedOrEmptyRecipeDrawsAsTransparent) {
    const std::vector<float> transparent(4 * 5 * 4, 0.0f);
    const Image throws = Image::deferred(5, 4, std::nullopt, []() -> Image { throw std::runtime_error("broken"); });
    EXPECT_EQ(render(throws, {0, 0, 5, 4}), transparent);
    const Image empty = Image::deferred(5, 4, std::nullopt, [] { return Image(); });
    EXPECT_EQ(render(empty, {0, 0, 5, 4}), transparent);
    // A recipe larger than the picture is cut to its extent.
    const Image larger = Image::deferred(5, 4, std::nullopt, [] { return Image::constant({1, 1, 1, 1}); });
    EXPECT_EQ(larger.extent(), (Rect{0, 0, 5, 4}));
    // The drawn area reaches 2 pixels past each edge, from -2 to 7 across and -2 to 6 up, so spill
    // outside the extent would show.
    EXPECT_EQ(render(larger, {-2, -2, 9, 8}), render(Image::constant({1, 1, 1, 1}).cropped({0, 0, 5, 4}), {-2, -2, 9, 8}));

    EXPECT_TRUE(Image::deferred(0, 4, std::nullopt, [] { return Image(); }).isEmpty());
    EXPECT_TRUE(Image::deferred(5, 4, std::nullopt, nullptr).isEmpty());
}

}  // namespace
}  // namespace kelmo::pixel
