// The ruler's ticks and labels, and the keyframe diamonds of a span.
#include <gtest/gtest.h>

#include "timeline/strip/MotionMarkers.h"
#include "timeline/strip/StripFixtures.h"
#include "timeline/strip/TimelineRuler.h"

namespace kelmo {
namespace {

TEST(TimelineRuler, TicksOfOneWideCell) {
    // 10 s in 1,000 pt: nine major steps of five ticks, every 22.2 pt.
    auto ticks = TimelineRuler::ticks(test::stripLayout(test::stripDraft({10}), 1000));
    ASSERT_EQ(ticks.size(), 45u);
    int majors = 0;
    for (const RulerTick& t : ticks) majors += t.major;
    EXPECT_EQ(majors, 9);
    EXPECT_EQ(ticks[0], (RulerTick{0, true, "00:00.00"}));
    EXPECT_FALSE(ticks[1].major);
    EXPECT_TRUE(ticks[1].label.empty());
    EXPECT_NEAR(ticks[1].x, 1000.0 / 45, 1e-9);
    EXPECT_EQ(ticks[5].label, "00:01.11");
    EXPECT_EQ(ticks[40].label, "00:08.89");
}

TEST(TimelineRuler, NarrowCellsGetOneMajorTickAndNoTickAtTheRightEdge) {
    auto ticks = TimelineRuler::ticks(test::stripLayout(test::stripDraft({1, 75.5}), 200));
    // Both cells 100 pt: five ticks each, the second cell's tick 0 at 100 pt.
    ASSERT_EQ(ticks.size(), 10u);
    EXPECT_DOUBLE_EQ(ticks[4].x, 80);
    EXPECT_EQ(ticks[5], (RulerTick{100, true, "00:01.00"}));
    EXPECT_DOUBLE_EQ(ticks[9].x, 180);
}

TEST(TimelineRuler, OnlyTicksThatCanBeSeenAndLabelsThatReachIn) {
    // Two 10 s cuts of 1,000 pt; the window shows 300 … 1,300.
    auto layout = test::stripLayout(test::stripDraft({10, 10}), 2000, TimelineWindow{300, 1300});
    auto ticks = TimelineRuler::ticks(layout);
    // Cut 0 from tick 9 (100 pt left of the window) to 44; cut 1 from 0 to 13.
    ASSERT_EQ(ticks.size(), 36u + 14u);
    EXPECT_NEAR(ticks[0].x, -100, 1e-9);
    EXPECT_EQ(ticks[36], (RulerTick{700, true, "00:10.00"}));
    EXPECT_NEAR(ticks.back().x, 700 + 13 * 1000.0 / 45, 1e-9);
}

TEST(TimelineRuler, NoCutsNoTicksAndEqualityBySpacingIdentity) {
    EXPECT_TRUE(TimelineRuler::ticks(test::stripLayout(test::stripDraft({}), 800)).empty());
    auto a = test::stripLayout(test::stripDraft({3}), 800);
    auto b = a;
    EXPECT_TRUE(TimelineRuler::same(a, b));
    b.window.start = 128;
    EXPECT_FALSE(TimelineRuler::same(a, b));
    auto c = test::stripLayout(a.draft, 800);  // an equal spacing, another object
    EXPECT_FALSE(TimelineRuler::same(a, c));
}

TEST(MotionMarkers, DiamondsKeepApartAndInsideTheSpan) {
    // One cut of source 1 … 11 in 1,000 pt: 100 pt per second.
    auto layout = test::stripLayout(test::stripDraft({10}), 1000);
    auto key = [](double t) { return LayerKey{t, {}}; };
    struct Case {
        const char* name;
        std::vector<LayerKey> keys;
        std::vector<double> xs;
    };
    const std::vector<Case> cases = {
        {"two keys 2 pt apart: one diamond", {key(3), key(3.02)}, {200}},
        {"3 pt apart: two", {key(3), key(3.03)}, {200, 203}},
        {"a key at the right edge sits 4 pt inside", {key(11)}, {996}},
        {"a key at the left edge too", {key(1)}, {4}},
        {"keys outside the range are not drawn", {key(0.5), key(11.5)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto placed = MotionMarkers::place(c.keys, 1, 11, 0, layout);
        EXPECT_DOUBLE_EQ(placed.width, 1000);
        ASSERT_EQ(placed.xs.size(), c.xs.size());
        for (std::size_t i = 0; i < c.xs.size(); ++i) EXPECT_NEAR(placed.xs[i], c.xs[i], 1e-9);
    }
}

TEST(MotionMarkers, OnlyThePartInsideTheWindow) {
    auto layout = test::stripLayout(test::stripDraft({10}), 1000, TimelineWindow{256, 640});
    auto placed = MotionMarkers::place({{2, {}}, {5, {}}, {9, {}}}, 1, 11, 0, layout);
    EXPECT_DOUBLE_EQ(placed.shift, 256);
    EXPECT_DOUBLE_EQ(placed.width, 384);
    ASSERT_EQ(placed.xs.size(), 1u);
    EXPECT_NEAR(placed.xs[0], 400 - 256, 1e-9);
}

}  // namespace
}  // namespace kelmo
