// The cut cells' widths and the cache that hands back the same spacing while nothing
// it depends on changed.
#include <gtest/gtest.h>

#include "timeline/strip/StripFixtures.h"
#include "timeline/strip/TimelineSpacing.h"

namespace kelmo {
namespace {

TEST(TimelineSpacing, WidthsInTheCasesThatMatter) {
    struct Case {
        const char* name;
        std::vector<double> lengths;
        double available;
        std::vector<double> widths;
    };
    const std::vector<Case> cases = {
        // 1 s pinned (scale 10 gives 10 pt), then 2 s pinned (≈ 18.2 pt), 97 s takes the rest.
        {"1/2/97 s in 1,000 pt", {1, 2, 97}, 1000, {100, 100, 800}},
        {"four cuts in 400 pt: every cell the minimum", {1, 2, 3, 94}, 400, {100, 100, 100, 100}},
        // 401 pt: the scaled branch; three short cuts pinned and the long one gets the rest.
        {"four cuts in 401 pt", {1, 2, 3, 94}, 401, {100, 100, 100, 101}},
        {"even cuts share in proportion", {2, 6}, 800, {200, 600}},
        {"all but one pinned", {0.5, 0.5, 30}, 301, {100, 100, 101}},
        {"no cuts", {}, 500, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto draft = test::stripDraft(c.lengths);
        auto spacing = TimelineSpacing::make(*draft, c.available);
        ASSERT_EQ(spacing->widths.size(), c.widths.size());
        double x = 0;
        for (std::size_t i = 0; i < c.widths.size(); ++i) {
            EXPECT_NEAR(spacing->widths[i], c.widths[i], 1e-9) << i;
            EXPECT_DOUBLE_EQ(spacing->origins[i], x);
            x += spacing->widths[i];
        }
        EXPECT_DOUBLE_EQ(spacing->width, x);
        EXPECT_EQ(spacing->starts, draft->starts);
    }
}

TEST(TimelineSpacing, In401PointsTheLongCutTakesWhatThePinnedOnesLeave) {
    auto draft = test::stripDraft({1, 2, 3, 194});
    auto spacing = TimelineSpacing::make(*draft, 401);
    // Room 401: 1, 2 and 3 s are pinned (room 101, time left 194), scale 101/194.
    EXPECT_DOUBLE_EQ(spacing->widths[3], 194 * (101.0 / 194));
    EXPECT_NEAR(spacing->width, 401, 1e-9);
}

TEST(TimelineSpacingCache, SameObjectWhileNothingChanged) {
    auto draft = test::stripDraft({1, 2, 3});
    TimelineSpacingCache cache;
    auto first = cache.spacing(*draft, 900);
    EXPECT_EQ(cache.spacing(*draft, 900), first);
    EXPECT_NE(cache.spacing(*draft, 901), first);
    auto wider = cache.spacing(*draft, 901);
    // A copy of the draft with the same timing: still the same spacing.
    TimelineDraft copy = *draft;
    EXPECT_EQ(cache.spacing(copy, 901), wider);
    // A trim changes the starts: a new one.
    copy.cuts.update(0, [](TimelineCut& cut) { cut.end -= 0.5; });
    copy.reindex();
    EXPECT_NE(cache.spacing(copy, 901), wider);
}

}  // namespace
}  // namespace kelmo
