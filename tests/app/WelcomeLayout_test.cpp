/*
 * Checks the welcome screen's sizes, painting placement and texts as plain values, without opening
 * a window.
 */
#include <gtest/gtest.h>

#include "app/DeskState.h"
#include "app/WelcomeLayout.h"

namespace kelmo {
namespace {

TEST(WelcomeLayout, ScaleMarginAndPadding) {
    struct Case {
        double width, height, scale;
    };
    // The scales fit the smaller of width / 1260 and height / 830, held between 0.78 and 1.36. For
    // 940 by 650 that is 0.746, lifted to 0.78; for 1600 by 830 the height keeps it at 1.
    const Case cases[] = {{1260, 830, 1}, {940, 650, 0.78}, {2400, 1400, 1.36}, {1600, 830, 1}, {3000, 2000, 1.36}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const WelcomeLayout layout = welcomeLayout(c.width, c.height);
        EXPECT_DOUBLE_EQ(layout.scale, c.scale);
        EXPECT_LE(layout.margin, 150);
        EXPECT_GE(layout.topLeading, 88);
        EXPECT_GE(layout.descriptionSize, 16);
    }
    EXPECT_DOUBLE_EQ(welcomeLayout(1260, 830).margin, 0.066 * 1260);
    // 0.066 of 3000 would be 198, so the cap of 150 applies.
    EXPECT_DOUBLE_EQ(welcomeLayout(3000, 2000).margin, 150);
    EXPECT_DOUBLE_EQ(welcomeLayout(3000, 2000).topLeading, 146);
}

TEST(WelcomeLayout, ThePaintingCoversTheWindowCutAtTheOffsets) {
    // The sizes cover both directions of cutting. At 1260 by 830 the painting is about 1474.8 wide
    // and loses 156.8 on the left; at 2400 by 1000 it is about 1350.7 high and loses 192.9 at the
    // top.
    for (auto [w, h] : {std::pair{1260.0, 830.0}, {2400.0, 1000.0}, {940.0, 650.0}}) {
        const ViewRect r = welcomeLayout(w, h).painting;
        EXPECT_LE(r.x, 1e-9);
        EXPECT_LE(r.y, 1e-9);
        EXPECT_GE(r.x + r.width, w - 1e-9);
        EXPECT_GE(r.y + r.height, h - 1e-9);
        EXPECT_NEAR(r.width / r.height, 1672.0 / 941.0, 1e-9);
        // 73 % of the spare width is cut on the left, 55 % of the spare height at the top.
        EXPECT_NEAR(r.x, (w - r.width) * 0.73, 1e-9);
        EXPECT_NEAR(r.y, (h - r.height) * 0.55, 1e-9);
    }
    const ViewRect tall = welcomeLayout(1260, 830).painting;  // wider than the window
    EXPECT_LT(tall.x, 0);
}

TEST(WelcomeLayout, HeadlineAndFileCount) {
    EXPECT_EQ(welcomeHeadline(false).first, "Color grading");
    EXPECT_EQ(welcomeHeadline(false).second, "for Linux.");
    EXPECT_EQ(welcomeHeadline(true).first, "Welcome");
    EXPECT_EQ(welcomeHeadline(true).second, "back.");
    EXPECT_EQ(fileCountText(1), "·  1 file");
    EXPECT_EQ(fileCountText(0), "·  0 files");
    EXPECT_EQ(fileCountText(300), "·  300 files");
}

}  // namespace
}  // namespace kelmo
