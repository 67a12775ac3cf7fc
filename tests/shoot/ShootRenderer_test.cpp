#include "shoot/ShootRenderer.h"

#include "platform/core/Problem.h"

#include <gtest/gtest.h>

#include <map>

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
    std::optional<double> failingExposure;
    std::vector<double> developed;  // the exposure of each development
    ShootRenderer renderer{[this](const Frame& f, double edge, double, const CancellationToken&) {
                               ++loads[f.url.lastPathComponent()];
                               loadEdges.push_back(edge);
                               Source s;
                               s.image = pixel::Image::constant({0.5, 0.5, 0.5, 1});
                               return s;
                           },
                           [this](const pixel::Image& p, const Grade& g, const Engine::CubeLibrary&,
                                  const std::vector<pixel::Image>&, double) -> std::optional<pixel::Image> {
                               developed.push_back(g.exposure);
                               if (failingExposure && g.exposure == *failingExposure) return std::nullopt;
                               return p.withColorSpace(std::nullopt);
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
    EXPECT_TRUE(before1.isSameRecipe(before2));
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
    f.renderer.render(shot("a.jpg"), brighter(1), {}, CancellationToken::none());
    EXPECT_EQ(f.loads["a.jpg"], 1);
}

TEST(ShootRenderer, ACancelledRenderThrowsBeforeLoading) {
    Fakes f;
    CancellationToken token;
    token.cancel();
    EXPECT_THROW(f.renderer.render(shot("a.jpg"), brighter(1), {}, token), Cancelled);
    EXPECT_THROW(f.renderer.thumbnail(shot("a.jpg"), std::nullopt, 0, brighter(1), {}, token), Cancelled);
    EXPECT_TRUE(f.loads.empty());
}

TEST(ShootRenderer, ThumbnailsUseTheMeasuredPreviewAndLeaveTheCache) {
    Fakes f;
    EXPECT_TRUE(f.renderer.thumbnail(shot("a.jpg"), pixel::Image::constant({0.1, 0.1, 0.1, 1}), 0, brighter(1), {},
                                     CancellationToken::none()));
    EXPECT_TRUE(f.loads.empty());
    EXPECT_TRUE(f.renderer.thumbnail(shot("b.jpg"), std::nullopt, 0, brighter(1), {}, CancellationToken::none()));
    EXPECT_EQ(f.loadEdges, std::vector<double>{kTileLongEdge});
    f.renderer.render(shot("b.jpg"), brighter(1), {}, CancellationToken::none());
    EXPECT_EQ(f.loads["b.jpg"], 2);  // the thumbnail did not fill the cache
}
