/*
 * Checks how ShootRenderer reuses its one cached shot, by handing it a fake loader and a fake
 * development. A render loads the shot unless it is the cached one, develops its starting grade
 * once as the before picture, then develops the proposal. The fakes log their calls, so the tests
 * read the cache's behaviour from load counts and developed exposures. Thumbnails leave that cache
 * alone, a cancelled token stops the work before the loader, and renders from several threads have
 * to take turns. One test uses the engine's own development to check real pixels.
 */
#include "shoot/ShootRenderer.h"

#include "platform/core/Problem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

using namespace kelmo;
using namespace kelmo::shoot;

namespace {

Frame shot(const std::string& name) {
    Frame f;
    f.url = Url::fromFilePath("/shoot/" + name);
    return f;
}

// Counts loads per file; a development fails for the grades named in `failing`.
struct Fakes {
    std::map<std::string, int> loads;
    std::vector<double> loadEdges;
    // Compared exactly with a grade's exposure, which works because the tests use the same literal
    // on both sides. Left unset, every development succeeds.
    std::optional<double> failingExposure;
    std::vector<double> developed;  // the exposure of each development
    // Both functions capture this, so a Fakes object must not be copied or moved. The renderer
    // comes last so that the logs it writes to are built before it and destroyed after it.
    ShootRenderer renderer{[this](const Frame& f, double edge, double, const CancellationToken&) {
                               ++loads[f.url.lastPathComponent()];
                               loadEdges.push_back(edge);
                               Source s;
                               s.image = pixel::Image::constant({0.5, 0.5, 0.5, 1});
                               return s;
                           },
                           [this](const pixel::Image&, const Grade& g, const Engine::CubeLibrary&,
                                  const std::vector<pixel::Image>&, double) -> std::optional<pixel::Bitmap> {
                               // Logged before the failure check, so a failed development is in
                               // the list too.
                               developed.push_back(g.exposure);
                               if (failingExposure && g.exposure == *failingExposure) return std::nullopt;
                               return pixel::Bitmap(4, 3, pixel::PixelFormat::RGBA8);
                           }};
};

Grade brighter(double ev) {
    Grade g;
    g.exposure = ev;
    return g;
}

}  // namespace

TEST(ShootRenderer, TwoGradesOnOneShotLoadOnceAndShareTheBeforeImage) {
    Fakes f;
    auto [before1, after1] = f.renderer.render(shot("a.jpg"), brighter(0.5), {}, CancellationToken::none());
    auto [before2, after2] = f.renderer.render(shot("a.jpg"), brighter(1.0), {}, CancellationToken::none());
    EXPECT_EQ(f.loads["a.jpg"], 1);
    // Equal data pointers show that the second call returned the same picture, not a new one with
    // equal pixels.
    EXPECT_EQ(before1.data(), before2.data()) << "one before picture";
    EXPECT_NE(after1.data(), after2.data());
    EXPECT_EQ(f.developed, (std::vector<double>{0, 0.5, 1.0})) << "the start once, then each proposal";
    EXPECT_EQ(f.loadEdges, std::vector<double>{kPreviewLongEdge});
}

TEST(ShootRenderer, OneShotIsCached) {
    Fakes f;
    for (const char* name : {"a.jpg", "b.jpg", "a.jpg"})
        f.renderer.render(shot(name), brighter(0.5), {}, CancellationToken::none());
    EXPECT_EQ(f.loads["a.jpg"], 2);
    EXPECT_EQ(f.loads["b.jpg"], 1);
}

TEST(ShootRenderer, AFailedStartLeavesTheCache) {
    Fakes f;
    f.renderer.render(shot("a.jpg"), brighter(0.5), {}, CancellationToken::none());
    Frame b = shot("b.jpg");
    // Only the starting grade has the failing exposure of 2. The proposal at 0.5 would succeed, so
    // the error must come from the start.
    b.grade.exposure = 2;
    f.failingExposure = 2;
    try {
        f.renderer.render(b, brighter(0.5), {}, CancellationToken::none());
        FAIL() << "no throw";
    } catch (const Problem& p) {
        EXPECT_STREQ(p.what(), "Could not render the starting grade.");
    }
    f.renderer.render(shot("a.jpg"), brighter(0.7), {}, CancellationToken::none());
    EXPECT_EQ(f.loads["a.jpg"], 1);  // still cached
}

TEST(ShootRenderer, AFailedProposalKeepsTheShot) {
    Fakes f;
    f.failingExposure = 3;
    EXPECT_THROW(f.renderer.render(shot("a.jpg"), brighter(3), {}, CancellationToken::none()), Problem);
    // The first call loaded the shot and developed its start before failing at 3, so this one
    // needs no second load.
    f.renderer.render(shot("a.jpg"), brighter(1), {}, CancellationToken::none());
    EXPECT_EQ(f.loads["a.jpg"], 1);
}

TEST(ShootRenderer, ACancelledRenderThrowsBeforeLoading) {
    Fakes f;
    CancellationToken token;
    token.cancel();
    EXPECT_THROW(f.renderer.render(shot("a.jpg"), brighter(1), {}, token), Cancelled);
    EXPECT_THROW(f.renderer.thumbnail(shot("a.jpg"), std::nullopt, 0, brighter(1), {}, token), Cancelled);
    // An empty log shows that both calls check the token before they reach the loader.
    EXPECT_TRUE(f.loads.empty());
}

TEST(ShootRenderer, ThumbnailsUseTheMeasuredPreviewAndLeaveTheCache) {
    Fakes f;
    EXPECT_TRUE(f.renderer.thumbnail(shot("a.jpg"), pixel::Image::constant({0.1, 0.1, 0.1, 1}), 0, brighter(1), {},
                                     CancellationToken::none()));
    EXPECT_TRUE(f.loads.empty());
    EXPECT_TRUE(f.renderer.thumbnail(shot("b.jpg"), std::nullopt, 0, brighter(1), {}, CancellationToken::none()));
    // Without a measured preview the thumbnail loads for itself, at the tile's edge and not the
    // one render uses.
    EXPECT_EQ(f.loadEdges, std::vector<double>{kTileLongEdge});
    f.renderer.render(shot("b.jpg"), brighter(1), {}, CancellationToken::none());
    EXPECT_EQ(f.loads["b.jpg"], 2);  // the thumbnail did not fill the cache
}

TEST(ShootRenderer, TheEngineFinishesEightBitSRGBPictures) {
    ShootRenderer renderer;  // the engine's development
    // The crop gives the constant colour the 8 by 6 extent that the size checks expect.
    const pixel::Image grey = pixel::Image::constant({0.5, 0.5, 0.5, 1}).cropped({0, 0, 8, 6});
    const std::optional<pixel::Bitmap> tile =
        renderer.thumbnail(shot("a.jpg"), grey, 0, Grade{}, {}, CancellationToken::none());
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->format(), pixel::PixelFormat::RGBA8);
    EXPECT_EQ(tile->width(), 8);
    EXPECT_EQ(tile->height(), 6);
    // Linear 0.5 is 188 in sRGB: the pixels are encoded, not linear.
    const auto* px = tile->row<std::uint8_t>(3) + 4 * 4;
    // px points at column 4 of row 3, 4 pixels of 4 bytes in. The sRGB curve gives 1.055 *
    // 0.5^(1/2.4) - 0.055, about 0.735, and times 255 that is 187.5, hence the tolerance of 1.
    EXPECT_NEAR(px[0], 188, 1);
    EXPECT_EQ(px[3], 255);
}

TEST(ShootRenderer, LargeRendersRunOneAtATime) {
    std::atomic<int> inside{0}, most{0};
    ShootRenderer renderer(
        [&](const Frame&, double, double, const CancellationToken&) {
            most = std::max(most.load(), ++inside);
            // The pause keeps each load open long enough for an overlapping render to enter as
            // well and raise the peak above 1.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            --inside;
            Source s;
            s.image = pixel::Image::constant({0.5, 0.5, 0.5, 1});
            return s;
        },
        [](const pixel::Image&, const Grade&, const Engine::CubeLibrary&, const std::vector<pixel::Image>&,
           double) -> std::optional<pixel::Bitmap> { return pixel::Bitmap(2, 2, pixel::PixelFormat::RGBA8); });
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            // Each thread asks for a different file, so none can be served from the cache and all
            // four enter the loader.
            renderer.render(shot(std::to_string(i) + ".jpg"), brighter(0.5), {}, CancellationToken::none());
        });
    // The threads use the renderer and counters by reference, so they must end before the peak is
    // read and the locals go away.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(most.load(), 1) << "the cache is shared, so renders must not overlap";
}
