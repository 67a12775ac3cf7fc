/*
 * Checks how makeShot boils the readings of one photo or clip down to a single Shot: a combined
 * exposure, a highlight level, an optional warmth and tint, and at most one warning. The helpers
 * build readings that trip no rule at moderate exposures, and the tests then change just the
 * values they are about. A parameterised table fixes the warning limits and which warning wins,
 * while the colour tests fix when a correction is withheld.
 */
#include "shoot/ShootGrade.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelmo;
using namespace kelmo::shoot;

namespace {

// A reading whose combined exposure is `exposure` (key and analysis agree).
Reading reading(double exposure) {
    Reading r;
    // The summary weighs the meter's key by 0.9 and the analysis's by 0.1, so setting both to the
    // same number makes the combined value that number.
    r.meter.key = exposure;
    r.analysis.meter.key = exposure;
    r.analysis.meter.highlightLevel = 0.5;
    r.analysis.meter.brightLevel = 0.4;
    return r;
}

// A colour reading with a warmth value v (the analysis's correction only, engine meter warmth 0)
// and a tint value t.
Reading colourReading(double exposure, double warmthValue, double tintValue = 0, bool responds = true) {
    Reading r = reading(exposure);
    r.meter.reliable = true;
    r.analysis.meter.reliable = true;
    // The summary multiplies the analysis by 0.28, so dividing here makes the value come out as
    // asked: 28 is stored as 100, and 0.28 * 100 gives 28 again.
    r.analysis.meter.warmth = warmthValue / 0.28;
    r.analysis.meter.tint = tintValue / 0.28;
    r.warmthResponds = responds;
    return r;
}

Grade exposed(double ev) {
    Grade g;
    g.exposure = ev;
    return g;
}

}  // namespace

TEST(ShootMedian, MeanOfTheMiddleValues) {
    // Empty input gives 0 rather than an error; an even count averages the middle two, so 1, 2, 3,
    // 4 gives (2 + 3) / 2 = 2.5.
    EXPECT_EQ(median({}), 0);
    EXPECT_EQ(median({3}), 3);
    EXPECT_EQ(median({4, 1, 3, 2}), 2.5);
    EXPECT_EQ(median({5, -1, 2}), 2);
}

TEST(ShotSummary, OneReadingIsItsOwnSummary) {
    Reading r = reading(0);
    r.meter.key = -2;
    r.analysis.meter.key = 1;
    r.analysis.note = "Face";
    const Shot shot = makeShot(Grade{}, {r}, false, false);
    EXPECT_EQ(shot.analysis.note, "Face");
    EXPECT_DOUBLE_EQ(shot.exposure, 0.1 * 1 + 0.9 * -2);
    EXPECT_FALSE(shot.varies);
    EXPECT_FALSE(shot.warning);
}

TEST(ShotSummary, FourReadingsTakeTheUpperMiddleAndTheMeanOfTheMiddleTwo) {
    std::vector<Reading> readings = {reading(0.3), reading(-0.4), reading(0.9), reading(0.1)};
    for (std::size_t i = 0; i < readings.size(); ++i) readings[i].analysis.note = std::to_string(i);
    const Shot shot = makeShot(Grade{}, readings, false, true);
    // Sorted: -0.4 (1), 0.1 (3), 0.3 (0), 0.9 (2); position 2 is reading 0.
    EXPECT_EQ(shot.analysis.note, "0");
    EXPECT_DOUBLE_EQ(shot.exposure, (0.1 + 0.3) / 2);
    ASSERT_EQ(shot.analyses.size(), 4u);
    EXPECT_EQ(shot.analyses[0].note, "1");
}

TEST(ShotSummary, EqualExposuresKeepTheirOrder) {
    std::vector<Reading> readings = {reading(1), reading(1), reading(1)};
    for (std::size_t i = 0; i < readings.size(); ++i) readings[i].analysis.note = std::to_string(i);
    // The sort has to be stable, or the note taken from the middle reading could change between
    // equal exposures.
    sortReadings(readings);
    EXPECT_EQ(readings[0].analysis.note, "0");
    EXPECT_EQ(readings[2].analysis.note, "2");
}

TEST(ShotSummary, HighlightIsTheLargestOfTheAnalyses) {
    std::vector<Reading> readings = {reading(0), reading(0.1), reading(0.2)};
    readings[1].analysis.meter.highlightLevel = 1.4;
    EXPECT_DOUBLE_EQ(makeShot(Grade{}, readings, false, true).highlight, 1.4);
}

struct WarningCase {
    const char* name;
    Grade grade;
    std::vector<Reading> readings;
    // These two go to makeShot in this order and are both bool, so swapping them would compile and
    // test something else.
    bool incomplete;
    bool isClip;
    std::optional<std::string> warning;
};

class ShotWarnings : public ::testing::TestWithParam<WarningCase> {};

TEST_P(ShotWarnings, FirstRuleThatHolds) {
    const WarningCase& c = GetParam();
    EXPECT_EQ(makeShot(c.grade, c.readings, c.incomplete, c.isClip).warning, c.warning) << c.name;
}

std::vector<Reading> withMiddleBright(double bright, double highlight) {
    Reading r = reading(-1);
    r.analysis.meter.brightLevel = bright;
    r.analysis.meter.highlightLevel = highlight;
    return {r};
}

std::vector<Reading> strongMixed() {
    Reading r = reading(-1);
    r.analysis.meter.stronglyMixed = true;
    return {r};
}

// Several rows sit on both sides of a limit: spreads of 1.3 and 1.19 EV, bright levels of 0.83 and
// 0.82, highlights of 1.51 and 1.5. Others pin the precedence: an incomplete scan is reported
// before low light, and a 1.3 EV spread with a warmth spread of 28 counts as a color cast, not as
// changing light. The severe warning needs a photo pushed by 5 EV; a clip, or 4.9 EV, falls back
// to low light.
INSTANTIATE_TEST_SUITE_P(
    Table, ShotWarnings,
    ::testing::Values(
        WarningCase{"photo pushed 5 EV and still dark", exposed(5.0), {reading(-5.4)}, false, false,
                    "Severely underexposed"},
        WarningCase{"the same reading on a clip", exposed(5.0), {reading(-5.4)}, false, true, "Very low light"},
        WarningCase{"photo at 4.9 EV", exposed(4.9), {reading(-5.4)}, false, false, "Very low light"},
        WarningCase{"incomplete scan", Grade{}, {reading(-5.4)}, true, true, "Incomplete clip scan"},
        WarningCase{"exposure spread 1.3 EV", Grade{}, {reading(0), reading(1.3)}, false, true, "Changing light"},
        WarningCase{"exposure spread 1.19 EV is steady", Grade{}, {reading(0), reading(1.19)}, false, true,
                    std::nullopt},
        WarningCase{"warmth values spread by 28",
                    Grade{},
                    {colourReading(0, 0), colourReading(1.3, 28)},
                    false,
                    true,
                    "Changing color cast"},
        WarningCase{"warmth spread 28 at steady exposure",
                    Grade{},
                    {colourReading(0, 0), colourReading(0.1, 28)},
                    false,
                    true,
                    "Changing color cast"},
        WarningCase{"tint spread 26", Grade{}, {colourReading(0, 0, 0), colourReading(0, 0, 26)}, false, true,
                    "Changing color cast"},
        WarningCase{"strong mixed light", Grade{}, strongMixed(), false, false, "Mixed lighting"},
        WarningCase{"below −4.65 EV", Grade{}, {reading(-4.7)}, false, false, "Very low light"},
        WarningCase{"bright middle frame", Grade{}, withMiddleBright(0.83, 1.2), false, false, "Check highlights"},
        WarningCase{"highlight above 1.5", Grade{}, withMiddleBright(0.5, 1.51), false, false, "Check highlights"},
        WarningCase{"bright 0.82, highlight 1.5", Grade{}, withMiddleBright(0.82, 1.5), false, false,
                    std::nullopt}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores here and needs the names to be
        // unique: "photo at 4.9 EV" becomes photo_at_4_9_EV.
        std::string name;
        // The cast matters because one name holds a non-ASCII minus sign, whose bytes may be
        // negative as char, and isalnum is undefined for those.
        for (char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST(ShotColour, TwoOfFourColourReadingsGiveNoCorrection) {
    const Shot shot = makeShot(Grade{}, {colourReading(0, 5), colourReading(0, 5), reading(0), reading(0)}, false, true);
    EXPECT_FALSE(shot.warmth);
    EXPECT_FALSE(shot.tint);
}

TEST(ShotColour, ThreeColourReadingsTwoRespondingGiveTintOnly) {
    // Three of four readings carry tint, enough for a value: the median of 2, 4 and 6. Only two of
    // the four respond to warmth, as few as in the test above, so warmth stays empty.
    const Shot shot = makeShot(
        Grade{}, {colourReading(0, 5, 2), colourReading(0, 5, 4, false), colourReading(0, 5, 6, true), reading(0)},
        false, true);
    EXPECT_FALSE(shot.warmth);
    ASSERT_TRUE(shot.tint);
    EXPECT_NEAR(*shot.tint, 4, 1e-9);
}

TEST(ShotColour, WarmthValueCombinesCorrectionAndMeter) {
    Reading r = colourReading(0, 0);
    r.analysis.meter.warmth = 10;
    r.analysis.meter.tint = -5;
    r.meter.warmth = 0.1;
    r.meter.tint = 0.02;
    const Shot shot = makeShot(Grade{}, {r}, false, false);
    ASSERT_TRUE(shot.warmth && shot.tint);
    EXPECT_NEAR(*shot.warmth, 0.28 * 10 - 0.72 * (0.1 * 100 / 1.86), 1e-12);
    // The meter's warmth of 0.1 also feeds tint: 0.1 * 0.0376 + 0.02 is about 0.0238, and the
    // result is about -1.4 - 2.376 = -3.776.
    EXPECT_NEAR(*shot.tint, 0.28 * -5 - 0.72 * ((0.1 * 0.03763440860215056 + 0.02) * 100 / 0.72), 1e-12);
}

TEST(ShotColour, OneMixedLightAnalysisRemovesColourButWarnsNothing) {
    Reading mixed = colourReading(0, 3);
    mixed.meter.reliable = true;
    mixed.analysis.meter.mixedLight = true;
    const Shot shot = makeShot(Grade{}, {colourReading(0, 3), colourReading(0, 3), mixed}, false, true);
    EXPECT_FALSE(shot.warmth);
    EXPECT_FALSE(shot.tint);
    EXPECT_FALSE(shot.warning);
}

TEST(ShotColour, StrongMixedLightYieldsToEarlierRules) {
    std::vector<Reading> readings = {reading(0), reading(1.5)};
    readings[0].analysis.meter.stronglyMixed = true;
    EXPECT_EQ(makeShot(Grade{}, readings, false, true).warning, "Changing light");
}
