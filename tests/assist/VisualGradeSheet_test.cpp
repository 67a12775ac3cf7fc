// The Visual Grade sheet's rules: the adjustment lines and their thresholds, the
// adjustments label, the summary's hints, the strength's rounding and drag, and the
// footer's texts.
#include "assist/VisualGradeSheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelmo {
namespace {

using Lines = std::vector<std::string>;

// A line appears only when the proposed grade differs enough from the base, and the lines keep one
// fixed order however many there are.
TEST(VisualGradeSheet, AdjustmentLinesFollowTheirThresholdsAndOrder) {
    const Grade current;  // Clean at mix 1, everything 0
    Grade honey = current;
    honey.look = "Honey";
    Grade honey80 = honey;
    honey80.mix = 0.8;
    Grade honey60 = honey;
    honey60.mix = 0.6;
    Grade cleanHalf = current;
    cleanHalf.mix = 0.5;

    // Exposure keeps two decimals, so 0.0049 gives no line and 0.005 gives "+0.01 EV". Warmth
    // shows one decimal at 0.4 but whole numbers at 1.0 and -12.4. A look's mix is a rounded
    // percentage: 0.625 is 62.5, shown as 63%, and a NaN mix shows as 0%. Clean never shows a
    // percentage, and a changed mix under Clean gives no line.
    const struct {
        const char* name;
        Grade proposed, base;
        Lines lines;
    } cases[] = {
        {"equal", current, current, {}},
        {"a new look at its mix", honey80, current, {"Honey 80%"}},
        {"only the mix of a look other than Clean", honey60, honey80, {"Honey 60%"}},
        {"a switch to Clean, whatever the mix", cleanHalf, honey80, {"Clean"}},
        {"two Clean mixes", cleanHalf, current, {}},
        {"a half rounds away from zero", [&] { Grade g = honey; g.mix = 0.625; return g; }(), current, {"Honey 63%"}},
        {"a mix that is not a number", [&] { Grade g = honey; g.mix = std::nan(""); return g; }(), honey, {"Honey 0%"}},
        {"exposure under 0.005", [] { Grade g; g.exposure = 0.0049; return g; }(), current, {}},
        {"exposure at 0.005", [] { Grade g; g.exposure = 0.005; return g; }(), current, {"Exposure +0.01 EV"}},
        {"exposure 0.35", [] { Grade g; g.exposure = 0.35; return g; }(), current, {"Exposure +0.35 EV"}},
        {"exposure -0.4", [] { Grade g; g.exposure = -0.4; return g; }(), current, {"Exposure -0.40 EV"}},
        {"warmth under 0.05", [] { Grade g; g.warmth = 0.049; return g; }(), current, {}},
        {"warmth 0.4", [] { Grade g; g.warmth = 0.4; return g; }(), current, {"Warmth +0.4"}},
        {"warmth 1.0", [] { Grade g; g.warmth = 1.0; return g; }(), current, {"Warmth +1"}},
        {"warmth -12.4", [] { Grade g; g.warmth = -12.4; return g; }(), current, {"Warmth -12"}},
        {"an unset contrast counts as 0", [] { Grade g; g.contrastAmount = 8; return g; }(), current, {"Contrast +8"}},
        {"every line in order",
         [&] {
             // Starts from the 60% look and moves every other value past its threshold, so a
             // missing or misplaced line shows up.
             Grade g = honey60;
             g.exposure = 0.2;
             g.warmth = 3;
             g.tint = -0.5;
             g.contrastAmount = 10;
             g.highlights = -20;
             g.shadows = 15;
             // The `color` field is the one labelled "Saturation".
             g.color = 4;
             return g;
         }(),
         current,
         {"Honey 60%", "Exposure +0.20 EV", "Warmth +3", "Tint -0.5", "Contrast +10", "Highlights -20", "Shadows +15",
          "Saturation +4"}},
    };
    for (const auto& c : cases) EXPECT_EQ(adjustmentLines(c.proposed, c.base), c.lines) << c.name;
}

TEST(VisualGradeSheet, TheButtonShowsTwoLinesAndCountsTheRest) {
    // At most two lines are joined, with two spaces on each side of the dot, and the rest are
    // counted as size minus two: five lines leave "3 more". With two lines or fewer the count is
    // empty.
    const struct {
        Lines lines;
        std::string shown, more;
    } cases[] = {
        {{}, "", ""},
        {{"Honey 60%"}, "Honey 60%", ""},
        {{"Honey 60%", "Warmth +4"}, "Honey 60%  \xC2\xB7  Warmth +4", ""},
        {{"a", "b", "c"}, "a  \xC2\xB7  b", "1 more"},
        {{"a", "b", "c", "d", "e"}, "a  \xC2\xB7  b", "3 more"},
    };
    for (const auto& c : cases) {
        const auto label = adjustmentsLabel(c.lines);
        EXPECT_EQ(label.lines, c.shown);
        EXPECT_EQ(label.more, c.more);
    }
}

TEST(VisualGradeSheet, EachHintForm) {
    // While the first flag is false the prompt decides, and one of white space alone counts as
    // blank. The case with strength 0 also has its last flag set, so the strength hint must be
    // tested before the matching one.
    const struct {
        SummaryHintInput in;
        std::string hint;
    } cases[] = {
        {{false, "", false, 1, false}, "Describe a look or choose a preview."},
        {{false, " \n\t", false, 1, false}, "Describe a look or choose a preview."},
        {{false, "warmer", false, 1, false}, "Press Return to preview your prompt."},
        {{true, "", false, 1, false}, ""},
        {{true, "", true, 0, true}, "Increase strength to apply this grade."},
        {{true, "", true, 1, true}, "This matches your current grade."},
        {{true, "", true, 0.5, false}, "Very subtle adjustments."},
    };
    for (const auto& c : cases) EXPECT_EQ(summaryHint(c.in), c.hint) << c.in.prompt;
}

TEST(VisualGradeSheet, StrengthRoundsToHundredthsAndTheTrackStartsTenPointsIn) {
    // The track loses ten points at each end, so the strength is (x - 10) / (width - 20), clamped
    // to 0…1 and rounded. At width 220, x = 12 gives 2 / 200 = 0.01. Width 20 leaves no track and
    // gives no value, while width 21 leaves one point, so x = 15 works out to 5 and clamps to 1.
    const struct {
        double x, width;
        std::optional<double> strength;
    } cases[] = {
        {10, 220, 0.0},    {210, 220, 1.0},  {110, 220, 0.5},  {-40, 220, 0.0}, {500, 220, 1.0},
        {12, 220, 0.01},   {11, 220, 0.01},  // 0.005 rounds away from zero
        {15, 20, std::nullopt}, {15, 0, std::nullopt}, {15, 21, 1.0},
    };
    for (const auto& c : cases) {
        const auto got = strengthForDrag(c.x, c.width);
        // Stops the test when only one side has a value, so the expected strength below is never
        // read while empty.
        ASSERT_EQ(got.has_value(), c.strength.has_value()) << c.x << " " << c.width;
        if (got) EXPECT_DOUBLE_EQ(*got, *c.strength) << c.x << " " << c.width;
    }
    // 0.125 is exact in binary, so this is a true half: rounding to even would give 0.12.
    EXPECT_DOUBLE_EQ(roundedStrength(0.125), 0.13);
    EXPECT_DOUBLE_EQ(roundedStrength(0.374), 0.37);
    EXPECT_DOUBLE_EQ(roundedStrength(1), 1);
}

TEST(VisualGradeSheet, FooterTextsFollowTheShot) {
    // With the first flag false there is no note at all, whatever the other arguments are.
    EXPECT_FALSE(versionNote(false, false, ""));
    // Replacing Version B takes precedence over the file type, so a clip gets the same warning as
    // a photo. Otherwise the extension decides, ignoring case, and .mkv gets the same text as a
    // still.
    const struct {
        bool versionB;
        const char* file;
        std::string text;
        bool warning;
    } cases[] = {
        {true, "a.jpg", "Saving replaces Version B. A stays unchanged.", true},
        {true, "a.mov", "Saving replaces Version B. A stays unchanged.", true},
        {false, "a.MOV", "Applies to the full clip. Version A stays unchanged.", false},
        {false, "a.mp4", "Applies to the full clip. Version A stays unchanged.", false},
        {false, "a.m4v", "Applies to the full clip. Version A stays unchanged.", false},
        {false, "a.jpg", "Version A stays unchanged.", false},
        {false, "a.mkv", "Version A stays unchanged.", false},
    };
    for (const auto& c : cases) {
        const auto note = versionNote(true, c.versionB, c.file);
        // The note is dereferenced next, so an empty one has to end the test here.
        ASSERT_TRUE(note);
        EXPECT_EQ(note->text, c.text) << c.file;
        EXPECT_EQ(note->warning, c.warning) << c.file;
    }
    // Only both flags together give the replacing title, with an ellipsis. The second flag alone
    // still offers a plain save.
    EXPECT_EQ(saveButtonTitle(true, true), "Replace Version B\xE2\x80\xA6");
    EXPECT_EQ(saveButtonTitle(true, false), "Save as Version B");
    EXPECT_EQ(saveButtonTitle(false, true), "Save as Version B");
}

TEST(VisualGradeSheet, PromptsTrimWhiteSpaceAndNewlines) {
    EXPECT_EQ(trimmedPrompt("  warmer \n"), "warmer");
    EXPECT_EQ(trimmedPrompt(" \t\n "), "");
    // The no-break space and the line separator take two and three bytes in UTF-8, so trimming
    // must work on whole characters, not on single ASCII bytes. Spaces inside the prompt stay.
    EXPECT_EQ(trimmedPrompt("\xC2\xA0lift shadows\xE2\x80\xA8"), "lift shadows");
    EXPECT_EQ(trimmedPrompt("a b"), "a b");
}

}  // namespace
}  // namespace kelmo
