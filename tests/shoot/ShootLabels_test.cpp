/*
 * Pins the wording and visibility rules of the sheet's labels by calling free functions with
 * literal inputs and comparing whole strings. Frames are built from a path alone, and the longer
 * tests push a table of cases through one call, so a new rule usually means a new row. Separators,
 * double spaces and plural forms are part of each expectation, so a change of wording has to be
 * made here too. The locale test alone changes process-wide state and puts it back before it ends.
 */
#include "shoot/ShootLabels.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace kelmo;
using namespace kelmo::shoot;

namespace {

Frame shot(const std::string& name) {
    Frame f;
    f.url = Url::fromFilePath("/shoot/" + name);
    return f;
}

}  // namespace

TEST(ShootLabels, SignedNumbersIgnoreTheProcessLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale returns a pointer to storage that a later setlocale call may overwrite, so the
    // name is copied before the locale changes.
    const std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // may be missing; the C locale then shows the same
    // German numbers use a decimal comma, so a formatter that followed the C locale would give
    // "+0,40" here.
    EXPECT_EQ(signedFixed(0.4, 2), "+0.40");
    // One decimal turns -0.05 into -0.1, not into a signed zero. A true zero, two lines below,
    // still gets a plus sign.
    EXPECT_EQ(signedFixed(-0.05, 1), "-0.1");
    EXPECT_EQ(signedFixed(12.4, 0), "+12");
    EXPECT_EQ(signedFixed(0, 2), "+0.00");
    // The checks above are EXPECT, not ASSERT, so a mismatch still reaches this line and later
    // tests get their locale back.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// Three conditions have to hold together: choosing is on, more than one item is marked, and at
// least one is left unmarked. Of 5 items, 2 marked shows the picker, while 1 and 5 do not.
TEST(ShootLabels, ScopePickerNeedsSomeButNotAllMarked) {
    struct Case {
        bool choosing;
        std::size_t marked, items;
        bool shows;
    };
    for (const Case& c : {Case{true, 2, 5, true}, Case{true, 5, 5, false}, Case{true, 1, 5, false},
                          Case{false, 2, 5, false}})
        EXPECT_EQ(showsScopePicker(c.choosing, c.marked, c.items), c.shows) << c.marked << " of " << c.items;
    EXPECT_EQ(selectionOption(2), "Selection · 2");
    EXPECT_EQ(wholeShootOption(5), "Whole shoot · 5");
}

// The extension decides the kind, in either letter case: "b.MOV" is a clip, while dng and heic are
// photos. A kind with no items loses its part, so an empty list leaves just "Whole shoot".
TEST(ShootLabels, ShootCountsUseSingularPartsAndDropZeros) {
    EXPECT_EQ(shootCounts({shot("a.jpg"), shot("b.MOV")}), "Whole shoot  ·  1 photo  ·  1 clip");
    EXPECT_EQ(shootCounts({shot("a.jpg"), shot("b.jpg"), shot("c.dng"), shot("d.heic")}), "Whole shoot  ·  4 photos");
    EXPECT_EQ(shootCounts({shot("a.mp4"), shot("b.m4v")}), "Whole shoot  ·  2 clips");
    EXPECT_EQ(shootCounts({}), "Whole shoot");
}

TEST(ShootLabels, SendNeedsTextAndChipsFollowTheAppliedPrompt) {
    EXPECT_FALSE(canSend("   \n "));
    EXPECT_TRUE(canSend(" golden hour "));
    EXPECT_TRUE(isChipSelected("Natural light", "Natural light", false));
    // With the last argument true the chip is off although both texts match.
    EXPECT_FALSE(isChipSelected("Natural light", "Natural light", true));
    EXPECT_FALSE(isChipSelected("Golden hour", "Natural light", false));
}

// Earlier rows set flags that later states also look at, which fixes the precedence. The first row
// has an error, an intent and details, yet the edit hint wins; the third shows an error beating
// both a missing intent and details.
TEST(ShootLabels, TheStatusLineTakesTheFirstStateThatApplies) {
    struct Case {
        bool edited;
        std::string draft;
        std::optional<std::string> error;
        bool intent, details;
        StatusKind kind;
        std::string text;
    };
    const Case cases[] = {
        {true, "  ", "refused", true, true, StatusKind::editHint, "Choose a look or describe your own."},
        {true, "moody", std::nullopt, true, true, StatusKind::editHint, "Press Return to preview this look."},
        {false, "", "The prompt could not be read.", false, true, StatusKind::promptError,
         "The prompt could not be read."},
        {false, "", std::nullopt, false, true, StatusKind::reading, "Reading your prompt…"},
        {false, "", std::nullopt, true, true, StatusKind::details, ""},
        {false, "", std::nullopt, true, false, StatusKind::idle,
         "Kelmo adjusts light and color for each shot, guided by your reference."},
    };
    for (const Case& c : cases) {
        const StatusLine s = statusLine(c.edited, c.draft, c.error, c.intent, c.details);
        EXPECT_EQ(s.kind, c.kind) << c.text;
        EXPECT_EQ(s.text, c.text);
    }
}

TEST(ShootLabels, AdjustmentRows) {
    struct Case {
        const char* name;
        // A case gets both grades because some rows depend on the start as well, such as the look
        // mix.
        std::function<void(Grade& start, Grade& proposal)> set;
        std::vector<std::string> rows;
    };
    // Small differences give no row: warmth 0.049 is dropped, while 0.05 appears as "+0.1". Whole
    // values lose their decimals, so -1.0 reads "-1", and 12.4 is shortened to "+12". A NaN
    // difference gives no row instead of printing itself.
    const Case cases[] = {
        {"exposure at the threshold", [](Grade&, Grade& p) { p.exposure = 0.004; }, {}},
        {"exposure above it", [](Grade&, Grade& p) { p.exposure = 0.01; }, {"Exposure +0.01 EV"}},
        {"warmth below 0.05", [](Grade&, Grade& p) { p.warmth = 0.049; }, {}},
        {"warmth at 0.05", [](Grade&, Grade& p) { p.warmth = 0.05; }, {"Warmth +0.1"}},
        {"warmth at -1", [](Grade&, Grade& p) { p.warmth = -1.0; }, {"Warmth -1"}},
        {"tint large", [](Grade&, Grade& p) { p.tint = 12.4; }, {"Tint +12"}},
        {"contrast from unset", [](Grade&, Grade& p) { p.contrastAmount = 0.3; }, {"Contrast +0.3"}},
        {"NaN difference", [](Grade&, Grade& p) { p.shadows = std::nan(""); }, {}},
        {"look mix",
         [](Grade& s, Grade& p) {
             // With the same look on both sides, the row gives the proposal's mix, 75%, and not
             // the change of 0.15.
             s.look = p.look = "Winter";
             s.mix = 0.6;
             p.mix = 0.75;
         },
         {"Winter 75%"}},
        {"to Clean",
         [](Grade& s, Grade& p) {
             // The mix of 0.3 is set to show that a move to Clean prints the name without a
             // percentage.
             s.look = "Winter";
             p.look = "Clean";
             p.mix = 0.3;
         },
         {"Clean"}},
        {"log trim",
         [](Grade&, Grade& p) { p.logExposure = 0.5; }, {"Log trim +0.5 EV"}},
        {"order",
         [](Grade&, Grade& p) {
             // Four fields change at once, so comparing the vectors also fixes the order of the
             // rows. The color field appears as "Saturation".
             p.exposure = -0.25;
             p.warmth = 3;
             p.highlights = -0.5;
             p.color = 0.2;
         },
         {"Exposure -0.25 EV", "Warmth +3", "Highlights -0.5", "Saturation +0.2"}},
    };
    for (const Case& c : cases) {
        Frame f = shot("a.jpg");
        // The proposal starts as a copy of the frame's grade, so only what the case changes can
        // produce a row.
        Grade p = f.grade;
        c.set(f.grade, p);
        EXPECT_EQ(adjustmentRows(f, p), c.rows) << c.name;
    }
}

TEST(ShootLabels, TheSummaryShowsTwoRowsAndCountsTheRest) {
    const std::vector<std::string> four = {"Exposure +0.25 EV", "Warmth +3", "Tint -2", "Shadows +0.4"};
    EXPECT_EQ(adjustmentSummary(four), "Exposure +0.25 EV  ·  Warmth +3");
    // Two of the four rows are in the summary, which leaves 4 - 2 = 2 to count. With exactly two
    // rows the text is empty, not "+0".
    EXPECT_EQ(adjustmentMore(four), "+2");
    EXPECT_EQ(adjustmentMore({"a", "b"}), "");
    EXPECT_EQ(adjustmentSummary({"a"}), "a");
}

TEST(ShootLabels, FramesAreNamedOnlyForClips) {
    EXPECT_EQ(noteLine("Face · Backlit", false, 3), "Face · Backlit");
    EXPECT_EQ(noteLine("Backlit", true, 1), "Backlit · 1 frame");
    EXPECT_EQ(noteLine("Backlit", true, 5), "Backlit · 5 frames");
    EXPECT_EQ(sampledFrames(1), "1 sampled frames · one grade for the clip");
    EXPECT_EQ(sourceLine(2), "On-device analysis · Local prompt");
    EXPECT_EQ(sourceLine(0), "Color analysis · Local prompt");
}

TEST(ShootLabels, OptionsRow) {
    EXPECT_EQ(analyzingText(3, 12), "Analyzing 3 of 12\u2026");
    EXPECT_DOUBLE_EQ(analyzingFraction(3, 12), 0.25);
    // A total of zero has to give 0, since 0/0 would be NaN and fail this comparison.
    EXPECT_DOUBLE_EQ(analyzingFraction(0, 0), 0);
    EXPECT_EQ(includedText(11, 14), "11 of 14 included");
    EXPECT_EQ(reviewButtonTitle(false, 3), "Review 3");
    EXPECT_EQ(reviewButtonTitle(true, 3), "Show all");
    EXPECT_EQ(logClipTitle(3u), "Log → Rec.709 · 3");
    // A count of zero and no count at all both leave the number off the title.
    EXPECT_EQ(logClipTitle(0u), "Log → Rec.709");
    EXPECT_EQ(logClipTitle(std::nullopt), "Log → Rec.709");
    EXPECT_FALSE(showsLogClipToggle(true, true, 0));
    EXPECT_TRUE(showsLogClipToggle(true, false, 0));
    EXPECT_FALSE(showsLogClipToggle(false, false, 2));
    EXPECT_EQ(referenceLabel(Url::fromFilePath("/s/IMG_1.jpg")), "Reference · IMG_1.jpg");
    EXPECT_EQ(includeButtonTitle(true), "Skip shot");
    EXPECT_EQ(includeButtonTitle(false), "Include shot");
}

// A focus that is still listed stays. One that was filtered out moves to the first shown frame,
// and an empty list gives no focus.
TEST(ShootLabels, FocusAfterTheFilter) {
    const std::vector<Frame> shown = {shot("b.jpg"), shot("c.jpg")};
    EXPECT_EQ(focusAfterFilter(Url::fromFilePath("/shoot/c.jpg"), shown), Url::fromFilePath("/shoot/c.jpg"));
    EXPECT_EQ(focusAfterFilter(Url::fromFilePath("/shoot/a.jpg"), shown), Url::fromFilePath("/shoot/b.jpg"));
    EXPECT_EQ(focusAfterFilter(std::nullopt, {}), std::nullopt);
}

TEST(ShootLabels, SaveBar) {
    struct Case {
        std::size_t unavailable, replace;
        SaveStatusKind kind;
        std::string text;
    };
    // Unavailable shots outrank replacements: with 1 unavailable and 2 to replace, only the
    // skipped shot is reported.
    for (const Case& c : {Case{0, 0, SaveStatusKind::intact, "Version A stays intact. Undo the whole edit with Ctrl+Z."},
                          Case{0, 1, SaveStatusKind::replaces, "Replaces 1 existing B grade after confirmation."},
                          Case{0, 2, SaveStatusKind::replaces, "Replaces 2 existing B grades after confirmation."},
                          Case{1, 2, SaveStatusKind::unavailable, "1 unavailable · skipped"}}) {
        const SaveStatus s = saveStatus(c.unavailable, c.replace);
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.text, c.text);
    }
    EXPECT_EQ(saveTitle(0), "Save 0 to B");
    EXPECT_EQ(saveTitle(4), "Save 4 to B");
    EXPECT_EQ(replaceTitle(1), "Replace 1 existing B grade?");
    EXPECT_EQ(replaceTitle(2), "Replace 2 existing B grades?");
}

TEST(ShootLabels, TileTexts) {
    const Url u = Url::fromFilePath("/shoot/IMG_2.jpg");
    EXPECT_EQ(tileAccessibleName(u, true), "Reference IMG_2.jpg");
    EXPECT_EQ(tileAccessibleName(u, false), "IMG_2.jpg");
    // The tooltip takes the problem first, then the warning, and falls back to the file name when
    // both are absent.
    EXPECT_EQ(tileToolTip(u, "Check highlights", "The file is missing."), "The file is missing.");
    EXPECT_EQ(tileToolTip(u, "Check highlights", std::nullopt), "Check highlights");
    EXPECT_EQ(tileToolTip(u, std::nullopt, std::nullopt), "IMG_2.jpg");
    EXPECT_EQ(includeToggleName(u, true), "Skip IMG_2.jpg");
    EXPECT_EQ(includeToggleName(u, false), "Include IMG_2.jpg");
    EXPECT_EQ(includeToggleHelp(false), "Include this shot");
    EXPECT_EQ(tileSymbol(Url::fromFilePath("/s/a.MOV")), "film");
    EXPECT_EQ(tileSymbol(u), "photo");
}
