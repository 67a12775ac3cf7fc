/*
 * Checks the rules behind a slider and its text field: when a change starts an undo step, how a
 * typed number is kept in range, and which texts count as numbers.
 */
#include "timeline/strip/CanvasSliderRule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelmo {
namespace {

TEST(CanvasSliderRule, OneDragIsOneStepAndEachKeyStepItsOwn) {
    CanvasSliderRule rule;
    rule.setEditing(true);
    // True starts an undo step, false continues the current one, and no value means nothing is
    // sent.
    EXPECT_EQ(rule.slid(0, 5), true);
    EXPECT_EQ(rule.slid(5, 9), false);
    EXPECT_EQ(rule.slid(9, 20), false);
    EXPECT_EQ(rule.slid(20, 20), std::nullopt);  // the same value sends nothing
    rule.setEditing(false);
    EXPECT_FALSE(rule.committedThisDrag);
    // Keyboard and accessibility steps come without a drag: every one is a new step.
    EXPECT_EQ(rule.slid(20, 21), true);
    EXPECT_EQ(rule.slid(21, 22), true);
    // A new drag starts a new step again.
    rule.setEditing(true);
    EXPECT_EQ(rule.slid(22, 30), true);
    EXPECT_EQ(rule.slid(30, 31), false);
}

TEST(CanvasSliderRule, FieldClampsIntoTheRange) {
    const SliderRange range{0, 45};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN compares false with everything, so it needs its own case: it becomes 0 here, the low
    // end.
    const std::pair<double, double> cases[] = {{60, 45}, {-3, 0}, {12.5, 12.5}, {nan, 0}, {45, 45}, {0, 0}};
    for (const auto& [typed, stored] : cases) EXPECT_EQ(CanvasSliderRule::clampField(typed, range), stored) << typed;
}

TEST(CanvasSliderRule, FieldTextParsesDecimalsOnly) {
    // Spaces around the number and a single sign are accepted; exponents and trailing letters are
    // not.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"150", 150},     {" 12.5 ", 12.5}, {"-3", -3},         {"+7", 7},  {"", std::nullopt},
        {"abc", std::nullopt}, {"12abc", std::nullopt}, {"+-3", std::nullopt}, {"1e3", std::nullopt},
        {"-", std::nullopt},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(parseSliderField(text), value) << text;
    // A point still works when the separator is a comma.
    EXPECT_EQ(parseSliderField("12,5", ','), 12.5);
    EXPECT_EQ(parseSliderField("12.5", ','), 12.5);
}

}  // namespace
}  // namespace kelmo
