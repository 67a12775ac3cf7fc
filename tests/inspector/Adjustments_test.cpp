/*
 * Checks the rules behind the adjustment rows: their ranges, how a value is rounded, stepped and
 * written as text, how it is stored in a grade, and how it maps to a slider track and back. A
 * pointer position becomes a raw value through trackValue, and committedValue then brings it to
 * the row's step and range, so the raw value may lie outside the range or be no number at all. The
 * tests are tables of inputs with expected results and share no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "inspector/Adjustments.h"

namespace kelmo {
namespace {

using enum AdjustmentField;

const AdjustmentSpec& spec(AdjustmentField field) { return adjustmentSpec(field); }

TEST(Adjustments, RowsInDisplayOrderWithTheirRanges) {
    const auto& rows = adjustmentSpecs();
    const char* labels[] = {"Exposure", "Contrast", "Warmth", "Tint", "Highlights", "Shadows", "Saturation"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].label, labels[i]);
        // Compares addresses: the lookup has to return the row of the table itself, not a copy of
        // it.
        EXPECT_EQ(&adjustmentSpec(rows[i].field), &rows[i]);
    }
    EXPECT_EQ(spec(exposure).lower, -7);
    EXPECT_EQ(spec(exposure).upper, 7);
    EXPECT_EQ(spec(shadows).lower, -50);
    EXPECT_EQ(spec(shadows).upper, 75);
    EXPECT_EQ(spec(color).lower, -100);
    EXPECT_EQ(spec(mix).lower, 0);
    EXPECT_EQ(spec(mix).upper, 1);
}

// Exposure and strength round to hundredths, the other rows to whole numbers, and halves go away
// from zero: 12.5 becomes 13 and -12.5 becomes -13. Clamping comes second, so 7.004 becomes 7 by
// rounding and 9 becomes 7 by the bound. NaN ends at the lower bound.
TEST(Adjustments, CommitRoundsFirstThenClamps) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        AdjustmentField field;
        double in, out;
    } cases[] = {
        {exposure, 1.234, 1.23}, {exposure, 1.2351, 1.24}, {exposure, -1.2351, -1.24}, {exposure, 7.004, 7},
        {exposure, 9, 7},        {exposure, nan, -7},      {exposure, inf, 7},        {exposure, -inf, -7},
        {mix, 0.256, 0.26},      {mix, -0.2, 0},           {mix, 1.3, 1},             {shadows, -80, -50},
        {shadows, 120, 75},      {shadows, 12.5, 13},      {shadows, -12.5, -13},     {contrast, 49.4, 49},
        {warmth, -0.4, 0},       {highlights, 100.4, 100},
    };
    for (const auto& c : cases) {
        const double got = committedValue(spec(c.field), c.in);
        EXPECT_DOUBLE_EQ(got, c.out) << spec(c.field).label << " " << c.in;
    }
}

// Exposure spans 14, so a step is 0.14. Shadows span 125, so a step is 1.25 and the result is
// rounded: 10 goes up to 11.25 and becomes 11, or down to 8.75 and becomes 9. At a bound the value
// stays put.
TEST(Adjustments, AStepIsAHundredthOfTheSpanAfterRounding) {
    struct Case {
        AdjustmentField field;
        double from;
        bool up;
        double to;
    } cases[] = {
        {exposure, 0, true, 0.14}, {exposure, 6.9, true, 7},   {exposure, 7, true, 7},   {exposure, -7, false, -7},
        {mix, 0.5, true, 0.51},    {mix, 0, false, 0},         {contrast, 0, true, 2},   {tint, 10, false, 8},
        {shadows, 10, true, 11},   {shadows, 10, false, 9},    {shadows, 75, true, 75},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(steppedValue(spec(c.field), c.from, c.up), c.to) << spec(c.field).label << " " << c.from;
}

// The text is rounded but the accent looks at the stored value: -0.004 reads "+0.00 EV" and still
// counts as changed. A value that rounds to zero loses its minus sign. Strength starts from 1, so
// "100%" is the plain one and "0%" is accented.
TEST(Adjustments, ValueTexts) {
    struct Case {
        AdjustmentField field;
        double value;
        const char* text;
        bool accent;
    } cases[] = {
        {exposure, 0, "+0.00 EV", false},   {exposure, 1.23, "+1.23 EV", true}, {exposure, -0.004, "+0.00 EV", true},
        {exposure, -2.5, "-2.50 EV", true}, {mix, 1, "100%", false},            {mix, 0.26, "26%", true},
        {mix, 0, "0%", true},               {warmth, -0.4, "0", true},          {warmth, 0, "0", false},
        {tint, -12, "-12", true},           {shadows, 75, "75", true},          {contrast, 0.49, "0", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(valueText(c.field, c.value), c.text) << spec(c.field).label << " " << c.value;
        EXPECT_EQ(differsFromDefault(c.field, c.value), c.accent) << spec(c.field).label << " " << c.value;
    }
    EXPECT_TRUE(differsFromDefault(exposure, std::numeric_limits<double>::quiet_NaN()));
}

TEST(Adjustments, ContrastIsWrittenThroughTheGradeAndZeroUnsetsIt) {
    Grade grade;
    setAdjustmentValue(grade, contrast, 30);
    EXPECT_EQ(grade.contrastAmount, 30);
    EXPECT_EQ(adjustmentValue(grade, contrast), 30);
    // Zero empties the optional instead of storing 0, and reading the empty optional gives 0
    // again, so both states look alike to the slider.
    setAdjustmentValue(grade, contrast, 0);
    EXPECT_FALSE(grade.contrastAmount.has_value());
    EXPECT_EQ(adjustmentValue(grade, contrast), 0);
    setAdjustmentValue(grade, color, -20);
    setAdjustmentValue(grade, mix, 0.4);
    EXPECT_EQ(grade.color, -20);
    EXPECT_EQ(grade.mix, 0.4);
    EXPECT_EQ(defaultAdjustment(mix), 1);
    EXPECT_EQ(defaultAdjustment(shadows), 0);
}

TEST(Adjustments, TrackGeometry) {
    // A 213-wide track: the thumb's centre runs over 200 points from 6.5.
    const TrackGeometry shadowsZero = trackGeometry(spec(shadows), 0, 213);
    EXPECT_DOUBLE_EQ(shadowsZero.travel, 200);
    ASSERT_TRUE(shadowsZero.tickLeft);
    // Zero lies (0 + 50) / 125 = 0.4 of the way along the range. Ticks and fills are measured from
    // the thumb's centre, hence the added 6.5, while thumbLeft is the thumb's left edge and has no
    // such offset.
    EXPECT_DOUBLE_EQ(*shadowsZero.tickLeft, 0.4 * 200 + 6.5);  // 40 % of the travel
    EXPECT_DOUBLE_EQ(shadowsZero.fillWidth, 0);
    EXPECT_DOUBLE_EQ(shadowsZero.thumbLeft, 80);

    // The fill runs from zero to the value, to either side.
    const TrackGeometry left = trackGeometry(spec(warmth), -50, 213);
    // On a range of -100 to 100 the value -50 sits at 50 and zero at 100 of the 200 points, so the
    // fill begins at the value and is 50 wide.
    EXPECT_DOUBLE_EQ(left.fillLeft, 50 + 6.5);
    EXPECT_DOUBLE_EQ(left.fillWidth, 50);
    const TrackGeometry right = trackGeometry(spec(warmth), 100, 213);
    EXPECT_DOUBLE_EQ(right.fillLeft, 100 + 6.5);
    EXPECT_DOUBLE_EQ(right.fillWidth, 100);
    EXPECT_DOUBLE_EQ(right.thumbLeft, 200);

    // The strength range starts at zero: no tick, the fill from the left end.
    const TrackGeometry strength = trackGeometry(spec(mix), 0.25, 213);
    EXPECT_FALSE(strength.tickLeft);
    EXPECT_DOUBLE_EQ(strength.fillLeft, 6.5);
    EXPECT_DOUBLE_EQ(strength.fillWidth, 50);

    // A stored value beyond the range is drawn where it is.
    EXPECT_DOUBLE_EQ(trackGeometry(spec(exposure), 14, 213).thumbLeft, 300);
}

TEST(Adjustments, PointerPositionsMapToValuesAndCommitToBounds) {
    EXPECT_DOUBLE_EQ(trackValue(spec(exposure), 6.5, 213), -7);
    EXPECT_DOUBLE_EQ(trackValue(spec(exposure), 206.5, 213), 7);
    // The inverse of the drawing: (86.5 - 6.5) / 200 = 0.4, and 0.4 × 125 - 50 = 0.
    EXPECT_DOUBLE_EQ(trackValue(spec(shadows), 86.5, 213), 0);
    EXPECT_DOUBLE_EQ(committedValue(spec(shadows), trackValue(spec(shadows), -40, 213)), -50);
    EXPECT_DOUBLE_EQ(committedValue(spec(shadows), trackValue(spec(shadows), 400, 213)), 75);
    // A track no wider than the thumb maps to no number or an infinity: held to a bound.
    EXPECT_DOUBLE_EQ(committedValue(spec(exposure), trackValue(spec(exposure), 6.5, 13)), -7);
    EXPECT_DOUBLE_EQ(committedValue(spec(exposure), trackValue(spec(exposure), 10, 13)), 7);
    // Narrower than the thumb, the travel is -5: 3.5 / -5 × 14 - 7 = -16.8, which is held to -7.
    EXPECT_DOUBLE_EQ(committedValue(spec(exposure), trackValue(spec(exposure), 10, 8)), -7);
}

TEST(Adjustments, LabelsAndHelp) {
    EXPECT_EQ(adjustmentHelp("Exposure"), "Double-click to reset exposure");
    EXPECT_EQ(adjustmentHelp("Strength"), "Double-click to reset strength");
    // Some names share the general label and others, such as "Dusk", stand as the label
    // themselves; strengthSpec carries the same choice into the row.
    EXPECT_EQ(strengthLabel("Honey"), "Strength");
    EXPECT_EQ(strengthLabel("Winter"), "Strength");
    EXPECT_EQ(strengthLabel("Dusk"), "Dusk");
    EXPECT_EQ(strengthSpec("Dusk").label, "Dusk");
    EXPECT_EQ(trackTint(warmth), TrackTint::warmth);
    EXPECT_EQ(trackTint(tint), TrackTint::tint);
    EXPECT_EQ(trackTint(exposure), TrackTint::flat);
}

}  // namespace
}  // namespace kelmo
