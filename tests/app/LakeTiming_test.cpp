#include <gtest/gtest.h>

#include "app/LakeTiming.h"

namespace kelmo {
namespace {

TEST(LakeTiming, RunsOnlyWhileItCanBeSeen) {
    struct Case {
        LakeConditions conditions;
        bool paused;
    };
    const Case cases[] = {
        {{true, true, true, false}, false},
        {{false, true, true, false}, true},  // no painting
        {{true, false, true, false}, true},  // another application is active
        {{true, true, false, false}, true},  // hidden or not exposed
        {{true, true, true, true}, true},    // minimised
        {{}, true},
    };
    for (const Case& c : cases) {
        const LakeConditions& k = c.conditions;
        EXPECT_EQ(lakePaused(k), c.paused) << k.painting << k.applicationActive << k.exposed << k.minimised;
    }
}

TEST(LakeTiming, PowerSaverHalvesTheFrameRate) {
    EXPECT_EQ(lakeFrameRate("power-saver"), 15);
    EXPECT_EQ(lakeFrameRate("balanced"), 30);
    EXPECT_EQ(lakeFrameRate("performance"), 30);
    EXPECT_EQ(lakeFrameRate(""), 30);  // no power-profiles-daemon
}

TEST(LakeTiming, DrawableSize) {
    struct Case {
        double points, scale;
        std::optional<DrawableSize> size;
    };
    const Case cases[] = {
        {700, 2, DrawableSize{1400, 788}},
        {1000, 2, DrawableSize{1672, 941}},  // never more than the painting's own size
        {1672, 1, DrawableSize{1672, 941}},
        {836, 1, DrawableSize{836, 471}},    // 470.5 rounds away from zero
        {0.2, 1, DrawableSize{1, 1}},
        {0, 2, std::nullopt},
        {-5, 1, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(lakeDrawableSize(c.points, c.scale), c.size) << c.points << " @" << c.scale;
}

TEST(LakeTiming, TheClockNeverJumpsAndStandsStillWhilePaused) {
    ManualClock clock;
    LakeClock lake;
    EXPECT_TRUE(lake.paused());
    EXPECT_DOUBLE_EQ(lake.frame(clock.now()), 0);  // created paused

    lake.setPaused(false);
    EXPECT_DOUBLE_EQ(lake.frame(clock.now()), 0);  // the first frame only starts the clock
    clock.advance(seconds(1.0 / 30));
    EXPECT_NEAR(lake.frame(clock.now()), 1.0 / 30, 1e-9);
    // A frame two seconds late (a hitch) advances a tenth of a second.
    clock.advance(seconds(2));
    EXPECT_NEAR(lake.frame(clock.now()), 1.0 / 30 + 0.1, 1e-9);
    const double before = lake.elapsed();

    // A minute minimised: paused frames keep the time, and resuming continues from it.
    lake.setPaused(true);
    for (int i = 0; i < 3; ++i) {
        clock.advance(seconds(20));
        EXPECT_DOUBLE_EQ(lake.frame(clock.now()), before);
    }
    lake.setPaused(false);
    EXPECT_DOUBLE_EQ(lake.frame(clock.now()), before);
    clock.advance(seconds(0.05));
    EXPECT_NEAR(lake.frame(clock.now()), before + 0.05, 1e-9);

    // Saying "running" again changes nothing; a clock that goes back adds nothing.
    lake.setPaused(false);
    clock.advance(seconds(0.02));
    EXPECT_NEAR(lake.frame(clock.now()), before + 0.07, 1e-9);
    clock.set(clock.now() - seconds(1));
    EXPECT_NEAR(lake.frame(clock.now()), before + 0.07, 1e-9);
}

TEST(LakeTiming, SoftwareRenderersAreKnownByName) {
    struct Case {
        const char* renderer;
        bool software;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"SwiftShader Device (LLVM 10.0.0)", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isSoftwareRenderer(c.renderer), c.software) << c.renderer;
}

TEST(LakeTiming, ASoftwareRendererDrawsOnlyWhatMoves) {
    struct Case {
        DrawableSize drawable;
        SoftwareLakePlan plan;
    };
    const Case cases[] = {
        // The welcome screen of a 1260 x 830 window: the painting is 1475 x 830.
        {{1475, 830}, {{885, 498}, {0, 296, 885, 202}, {1005, 403, 160, 196}}},
        {{1672, 941}, {{1003, 565}, {0, 336, 1003, 229}, {1140, 458, 180, 220}}},
    };
    for (const Case& c : cases) {
        const SoftwareLakePlan plan = softwareLakePlan(c.drawable);
        EXPECT_EQ(plan, c.plan) << c.drawable.width;
        // The water and the boat's box are under a fifth of the drawable's pixels.
        const double drawn = double(plan.moving.width) * plan.moving.height + double(plan.boat.width) * plan.boat.height;
        EXPECT_LT(drawn, 0.2 * c.drawable.width * c.drawable.height);
        // The water's rows reach the bottom of the picture.
        EXPECT_EQ(plan.moving.y + plan.moving.height, plan.water.height);
    }
}

}  // namespace
}  // namespace kelmo
