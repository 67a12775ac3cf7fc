// The LUT browser sheet's rules as tables, without widgets.
#include "luts/views/LUTBrowserRules.h"

#include <gtest/gtest.h>

namespace kelmo {
namespace {

const LUTOption a{"A", Url::fromFilePath("/luts/A.cube")}, b{"B", Url::fromFilePath("/luts/B.cube")},
    c{"C", Url::fromFilePath("/luts/C.cube")};
const std::vector<LUTOption> abc{a, b, c};

TEST(StepSelection, StepsWithinTheListAndNeverWraps) {
    struct Case {
        std::optional<LUTOption> selection;
        int offset;
        std::optional<LUTOption> expected;
    };
    const Case cases[] = {
        {std::nullopt, +1, a},           // nothing selected: +1 selects the first
        {std::nullopt, -1, std::nullopt},  // and -1 does nothing
        {a, -1, std::nullopt},           // the first has no previous
        {a, +1, b},
        {b, -1, a},
        {c, +1, std::nullopt},           // the last has no next
        {LUTOption{"Gone", std::nullopt}, +1, a},  // not listed counts as no selection
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.selection ? test.selection->name : "none");
        EXPECT_EQ(stepSelection(abc, test.selection, test.offset), test.expected);
    }
    EXPECT_EQ(stepSelection({}, std::nullopt, +1), std::nullopt);
}

TEST(StepSelection, TheSameNameInAnotherFolderIsAnotherOption) {
    const LUTOption other{"A", Url::fromFilePath("/elsewhere/A.cube")};
    EXPECT_EQ(selectionPosition(abc, other), -1);
    EXPECT_EQ(selectionPosition({LUTOption{"Look", std::nullopt}}, LUTOption{"Look", std::nullopt}), 0);
}

TEST(KeepSelection, KeepsReplacesOrClears) {
    // Listed: unchanged, expanded kept.
    EXPECT_EQ(keepSelection(abc, b, true), (KeptSelection{b, true}));
    // Not listed: the first option; expanded stays as it was.
    EXPECT_EQ(keepSelection({c, a}, b, true), (KeptSelection{c, true}));
    EXPECT_EQ(keepSelection({c, a}, std::nullopt, false), (KeptSelection{c, false}));
    // Empty list: cleared and no longer expanded (Compare is not part of the rule).
    EXPECT_EQ(keepSelection({}, b, true), (KeptSelection{std::nullopt, false}));
}

TEST(NavigationCounter, ReadsPositionOfCount) {
    EXPECT_EQ(navigationCounter(-1, 42), "0 of 42");
    EXPECT_EQ(navigationCounter(2, 42), "3 of 42");
    EXPECT_EQ(navigationCounter(-1, 0), "0 of 0");
    EXPECT_TRUE(previousDisabled(-1));
    EXPECT_TRUE(previousDisabled(0));
    EXPECT_FALSE(previousDisabled(1));
    EXPECT_FALSE(nextDisabled(-1, 3));
    EXPECT_FALSE(nextDisabled(1, 3));
    EXPECT_TRUE(nextDisabled(2, 3));
    EXPECT_TRUE(nextDisabled(-1, 0));
}

TEST(EmptyState, FirstMatchingRowForBothRoles) {
    struct Case {
        std::string search;
        bool favorites;
        LUTSource source;
        bool asInput;
        EmptyState expected;
    };
    const EmptyState noMatch{"", "No matching LUTs", "", "Clear search", EmptyAction::clearSearch};
    const Case cases[] = {
        {"   ", true, LUTSource::saved, false, noMatch},  // spaces are a search text
        {"x", false, LUTSource::resolve, true, noMatch},
        {"", true, LUTSource::saved, false,
         {"star", "No favorites yet", "Star a LUT to save it here.", "Browse all", EmptyAction::showAllSources}},
        {"", true, LUTSource::resolve, true,
         {"star", "No favorite input LUTs", "Star a LUT to save it here.", "Browse all", EmptyAction::showAllSources}},
        {"", false, LUTSource::saved, false,
         {"tray", "No saved LUTs yet", "Star a LUT or use Save to library.", "Choose .cube files…",
          EmptyAction::chooseFiles}},
        {"", false, LUTSource::saved, true,
         {"tray", "No saved input LUTs", "Star a LUT or use Save to library.", "Choose .cube files…",
          EmptyAction::chooseFiles}},
        {"", false, LUTSource::downloads, false,
         {"square.grid.2x2", "No compatible LUTs here", "", "Choose .cube files…", EmptyAction::chooseFiles}},
        {"", false, LUTSource::myLooks, true,
         {"square.grid.2x2", "No compatible LUTs here", "", "Choose .cube files…", EmptyAction::chooseFiles}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(rawValue(test.source)) + (test.asInput ? " input" : " look"));
        EXPECT_EQ(emptyState(test.search, test.favorites, test.source, test.asInput), test.expected);
    }
}

TEST(StarDisabled, WhileSavingBeforeTheCatalogAndWithoutAFile) {
    EXPECT_FALSE(starDisabled(false, true, true));
    EXPECT_TRUE(starDisabled(true, true, true));    // a save runs
    EXPECT_TRUE(starDisabled(false, false, true));  // no catalog yet
    EXPECT_TRUE(starDisabled(false, true, false));  // a built-in look without a file
}

TEST(ApplyEnabled, TheFiveConditions) {
    const LUTRequest at60{a, false, 0.6}, at61{a, false, 0.61};
    const LUTRequest asCamera{a, true, 1}, other{b, false, 0.6};
    // The strength moved: still the current picture, but not exact until it arrives.
    EXPECT_TRUE(detailIsCurrent(at60, at61));
    EXPECT_FALSE(detailIsExact(at60, at61));
    EXPECT_FALSE(applyEnabled(at60, at61, false, false, false));
    EXPECT_TRUE(applyEnabled(at61, at61, false, false, false));
    // Another LUT or role is not current.
    EXPECT_FALSE(detailIsCurrent(other, at60));
    EXPECT_FALSE(detailIsCurrent(asCamera, at60));
    EXPECT_FALSE(detailIsCurrent(std::nullopt, at60));
    EXPECT_FALSE(detailIsCurrent(at60, std::nullopt));
    // Each remaining condition alone disables.
    EXPECT_FALSE(applyEnabled(at60, std::nullopt, false, false, false));
    EXPECT_FALSE(applyEnabled(at60, at60, true, false, false));
    EXPECT_FALSE(applyEnabled(at60, at60, false, true, false));
    EXPECT_FALSE(applyEnabled(at60, at60, false, false, true));
}

TEST(Strength, TwoDecimalsAndAWholePercentage) {
    EXPECT_DOUBLE_EQ(roundedStrength(0.456), 0.46);
    EXPECT_EQ(strengthLabel(roundedStrength(0.456)), "46%");
    EXPECT_DOUBLE_EQ(roundedStrength(0.455), 0.46);  // halves away from zero (0.455 × 100 rounds up)
    EXPECT_EQ(roundedStrength(1.2), 1.0);
    EXPECT_EQ(roundedStrength(-0.1), 0.0);
    EXPECT_EQ(strengthLabel(0.005), "1%");
    EXPECT_EQ(strengthLabel(0), "0%");
    EXPECT_FALSE(resetStrengthDisabled(0.999));
    EXPECT_FALSE(resetStrengthDisabled(roundedStrength(0.994)));
    EXPECT_TRUE(resetStrengthDisabled(roundedStrength(0.996)));
    // Each slider position 0..100 is one of 101 distinct stored values.
    for (int step = 0; step <= 100; ++step) EXPECT_EQ(strengthPercent(roundedStrength(step / 100.0)), step);
}

TEST(GridColumnWidth, ClampsToItsRange) {
    EXPECT_EQ(gridColumnWidth(830), 332);
    EXPECT_EQ(gridColumnWidth(1000), 390);
    EXPECT_EQ(gridColumnWidth(1030), 402);
    EXPECT_EQ(gridColumnWidth(2000), 415);
}

}  // namespace
}  // namespace kelmo
