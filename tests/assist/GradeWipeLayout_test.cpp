/*
 * Checks the geometry and accessibility texts of a before/after picture divided by a movable line.
 * A layout is built from the view size, picture size, presence of an after picture, view mode and
 * divider position, and its splitActive flag then feeds the label. Dragging and stepping are
 * separate functions that return a new position from 0 to 1.
 */
#include <gtest/gtest.h>

#include "assist/GradeWipeLayout.h"

namespace kelmo {
namespace {

TEST(GradeWipeLayout, ModesAndRawValues) {
    for (GradeViewMode mode : kAllGradeViewModes) EXPECT_EQ(gradeViewModeFromRaw(rawValue(mode)), mode);
    // The raw strings differ from the enumerator names: split exists as a mode, yet this text is
    // rejected.
    EXPECT_FALSE(gradeViewModeFromRaw("split"));
    EXPECT_FALSE(gradeViewModeFromRaw(""));
}

TEST(GradeWipeLayout, SplitNeedsAnAfterPicture) {
    struct Case {
        GradeViewMode mode;
        bool hasAfter;
        bool split, afterBase;
        std::string label;
    };
    // Split and after both fall back to the before picture when there is no after picture.
    const std::vector<Case> cases = {
        {GradeViewMode::split, true, true, true, "Before and after divider"},
        {GradeViewMode::split, false, false, false, "Before preview"},
        {GradeViewMode::after, true, false, true, "After preview"},
        {GradeViewMode::after, false, false, false, "Before preview"},
        {GradeViewMode::before, true, false, false, "Before preview"},
    };
    for (const Case& c : cases) {
        const auto layout = GradeWipeLayout::make({400, 300}, {800, 600}, c.hasAfter, c.mode, 0.45);
        EXPECT_EQ(layout.splitActive, c.split);
        EXPECT_EQ(layout.showsAfterBase, c.afterBase);
        EXPECT_EQ(wipeAccessibilityLabel(layout.splitActive, c.mode, c.hasAfter), c.label);
    }
    EXPECT_EQ(wipeAccessibilityValue(true, 0.45), "45 percent");
    EXPECT_EQ(wipeAccessibilityValue(false, 0.45), "");
}

TEST(GradeWipeLayout, FitsChipsAndHandle) {
    // A small picture is enlarged to fit and centred.
    auto layout = GradeWipeLayout::make({472, 346}, {100, 100}, true, GradeViewMode::split, 0.45);
    // Height limits the scale: the square grows from 100 to 346, leaving (472 - 346) / 2 = 63 on
    // the left.
    EXPECT_DOUBLE_EQ(layout.picture.width, 346);
    EXPECT_DOUBLE_EQ(layout.picture.x, 63);
    struct Case {
        double position;
        bool before, after;
        double handle;
    };
    // 400 points wide: the before chip needs 90 points, the after chip 66.
    const std::vector<Case> cases = {
        {0, false, true, 1}, {0.2, false, true, 64}, {0.25, true, true, 84}, {0.85, true, false, 324},
        {1, true, false, 367},
    };
    for (const Case& c : cases) {
        layout = GradeWipeLayout::make({400, 300}, {400, 300}, true, GradeViewMode::split, c.position);
        // At 0.2 the before side is 80 wide, too little for its 90; at 0.85 the after side is 60,
        // under 66.
        EXPECT_EQ(layout.beforeChip, c.before) << c.position;
        EXPECT_EQ(layout.afterChip, c.after) << c.position;
        // The handle starts 16 left of the divider, 0.2 * 400 - 16 = 64, and is held between 1 and
        // 367 at the ends.
        EXPECT_DOUBLE_EQ(layout.handleX, c.handle) << c.position;
    }
}

TEST(GradeWipeLayout, DragAndSteps) {
    EXPECT_EQ(wipePositionForDrag(-20, 400), 0);
    EXPECT_EQ(wipePositionForDrag(500, 400), 1);
    EXPECT_DOUBLE_EQ(wipePositionForDrag(100, 400), 0.25);
    // A zero width gives 0 instead of a division by zero.
    EXPECT_EQ(wipePositionForDrag(100, 0), 0);
    double position = 0.45;
    for (int i = 0; i < 5; ++i) position = wipePositionStepped(position, true);
    // Five steps of 0.1 collect rounding error, hence the tolerance; the sixth would pass 1 and is
    // clamped to exactly 1.
    EXPECT_NEAR(position, 0.95, 1e-12);
    position = wipePositionStepped(position, true);
    EXPECT_EQ(position, 1.0);
    EXPECT_EQ(wipePositionStepped(position, true), 1.0);
    EXPECT_EQ(wipePositionStepped(0.05, false), 0.0);
}

}  // namespace
}  // namespace kelmo
