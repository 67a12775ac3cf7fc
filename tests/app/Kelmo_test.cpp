/*
 * Drives the application object through a test shell and checks how its modal states, its handling
 * of project files from outside and its sheet openers limit one another. The table tests build a
 * new shell for each row, put it in one state and read the result back. States are set directly
 * with the setters, which take a value even with no set open, while the open calls first check
 * whether the sheet can be shown. The last test watches the stored working set as the scene phase
 * changes and the window goes away.
 */
#include <gtest/gtest.h>

#include "AppFixtures.h"
#include "app/Kelmo.h"

namespace kelmo {
namespace {

// Whether the studio was asked to open a project: with a set open it first asks about
// the unsaved set; with nothing open it tries the file at once, which is not there.
bool askedToOpen(test::Shell& shell) {
    if (shell.studio().hasContent()) {
        // The empty check has to come first, because back() on an empty container is undefined.
        return !shell.dialogs.alerts.empty() && shell.dialogs.alerts.back().message.starts_with("Save changes to");
    }
    // In the table that uses this helper, the rows without a set all expect false, so an issue
    // left by an attempted open fails the row.
    return shell.studio().issue().has_value();
}

TEST(Kelmo, EachModalStateMakesItBusy) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture and must reach
        // everything through the argument.
        void (*set)(Kelmo&);
    };
    const Case cases[] = {
        {"the Open project? alert", [](Kelmo& k) { k.setPendingProjectURL(Url::fromFilePath("/p/Trip.kelmo")); }},
        {"an open in progress", [](Kelmo& k) { k.studio().setOpeningProject(true); }},
        {"the help assistant", [](Kelmo& k) { k.setShowHelp(true); }},
        {"a studio sheet", [](Kelmo& k) { k.setGrading(Grading::crop); }},
        {"the export sheet", [](Kelmo& k) { k.studio().view().setPresentExport(true); }},
        {"the export report", [](Kelmo& k) { k.studio().setReceipt(DeliveryResult{}); }},
        {"the problem alert", [](Kelmo& k) { k.studio().setIssue("Something failed."); }},
        {"the LUT browser", [](Kelmo& k) { k.studio().view().setLutBrowser(LUTRole::camera); }},
        {"the timeline editor", [](Kelmo& k) { k.studio().view().setTimelineOpen(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The states are never undone, so a shell shared between rows would still be busy from the
        // row before and fail the first check.
        test::Shell shell;
        EXPECT_FALSE(shell.kelmo->isModalBusy());
        c.set(*shell.kelmo);
        EXPECT_TRUE(shell.kelmo->isModalBusy());
    }
    test::Shell shell;
    shell.studio().setBusy("Reading files…");  // a long task is not modal: it has its own panel
    EXPECT_FALSE(shell.kelmo->isModalBusy());
}

TEST(Kelmo, GradingCasesAreTheirRawNames) {
    // The round trip covers all gradings in the list; the two literals below also pin the text
    // itself, which a round trip alone would not notice changing.
    for (Grading g : kAllGradings) EXPECT_EQ(gradingFromRaw(rawValue(g)), g);
    EXPECT_EQ(rawValue(Grading::noise), "noise");
    EXPECT_EQ(sheetTitle(Grading::crop), "Crop and Straighten");
    // An unknown name and an empty one give no value instead of falling back to some grading.
    EXPECT_FALSE(gradingFromRaw("Shot"));
    EXPECT_FALSE(gradingFromRaw(""));
}

TEST(Kelmo, AProjectFileFromOutside) {
    struct Case {
        const char* name;
        const char* path;
        bool setOpen;
        bool pending;       // the "Open project?" alert asks
        bool openedAtOnce;  // opened without asking
    };
    // Only the last extension counts, in any letter case. Trip.kelmo with no set open goes to the
    // pending alert; with three shots open it stays out of pending and the save question appears
    // at once. Trip.kelmo.json ends in json, so neither happens.
    const Case cases[] = {
        {"welcome screen", "/p/Trip.kelmo", false, true, false},
        {"any letter case", "/p/TRIP.KELMO", false, true, false},
        {"a set is open", "/p/Trip.kelmo", true, false, true},
        {"an older project file", "/p/Trip.kelmo.json", false, false, false},
        {"a LUT", "/p/look.cube", false, false, false},
        {"a JSON snapshot", "/p/Trip.json", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Shell r;
        if (c.setOpen) r.openSet(3);
        r.kelmo->openURL(Url::fromFilePath(c.path));
        EXPECT_EQ(r.kelmo->pendingProjectURL().has_value(), c.pending);
        EXPECT_EQ(askedToOpen(r), c.openedAtOnce);
        // A file that is not a project is passed over silently, unlike a project file that arrives
        // at a busy moment, which gets a message in the next test.
        EXPECT_FALSE(r.studio().message()) << "nothing is said";
    }
    test::Shell web;
    // The path ends in .kelmo here too, so it is the web scheme that keeps the URL from becoming
    // pending.
    web.kelmo->openURL(*Url::parse("https://example.com/Trip.kelmo"));
    EXPECT_FALSE(web.kelmo->pendingProjectURL());
}

TEST(Kelmo, AProjectFileWhileSomethingRunsIsRefusedWithAMessage) {
    struct Case {
        const char* name;
        void (*set)(test::Shell&);
    };
    const Case cases[] = {
        {"the export sheet", [](test::Shell& r) { r.studio().view().setPresentExport(true); }},
        {"a studio sheet", [](test::Shell& r) { r.kelmo->setGrading(Grading::noise); }},
        {"the help sheet", [](test::Shell& r) { r.kelmo->setShowHelp(true); }},
        {"the LUT browser", [](test::Shell& r) { r.studio().view().setLutBrowser(LUTRole::look); }},
        {"the timeline", [](test::Shell& r) { r.studio().view().setTimelineOpen(true); }},
        {"a problem alert", [](test::Shell& r) { r.studio().setIssue("No."); }},
        {"a long task", [](test::Shell& r) { r.studio().setBusy("Reading files…"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Shell r;
        // The set must be open before the file arrives: an accepted project would then raise the
        // save question, so an empty alert list shows that no opening began.
        r.openSet(2);
        c.set(r);
        r.kelmo->openURL(Url::fromFilePath("/p/Trip.kelmo"));
        EXPECT_EQ(r.studio().message(), kFinishBeforeOpening);
        EXPECT_FALSE(r.kelmo->pendingProjectURL());
        EXPECT_TRUE(r.dialogs.alerts.empty()) << "nothing opens";
    }

    // A second file while the alert is up: refused, the first stays pending.
    test::Shell r;
    // With no set open the first file becomes pending, and a pending URL is itself a modal state,
    // so it is what blocks the second file.
    const Url first = Url::fromFilePath("/p/Trip.kelmo");
    r.kelmo->openURL(first);
    r.kelmo->openURL(Url::fromFilePath("/p/Other.kelmo"));
    EXPECT_EQ(r.kelmo->pendingProjectURL(), first);
    EXPECT_EQ(r.studio().message(), kFinishBeforeOpening);
}

TEST(Kelmo, TheOpenersRefuseWhatCannotOpen) {
    test::Shell shell;
    shell.openSet(1);
    shell.kelmo->openStudio(Grading::crop);
    EXPECT_FALSE(shell.kelmo->grading()) << "the shot is not decoded yet";
    // Studio sheets need the decoded preview, and the checks below would be refused for the wrong
    // reason without it, so the test stops here if it does not arrive.
    ASSERT_TRUE(shell.previewed());
    shell.kelmo->openStudio(Grading::trim);
    EXPECT_FALSE(shell.kelmo->grading()) << "a photo has nothing to trim";
    shell.kelmo->openGradeShoot();
    EXPECT_FALSE(shell.kelmo->grading()) << "one shot is no shoot";
    shell.kelmo->openStudio(Grading::crop);
    EXPECT_EQ(shell.kelmo->grading(), Grading::crop);
    shell.kelmo->openStudio(Grading::noise);
    EXPECT_EQ(shell.kelmo->grading(), Grading::crop) << "one sheet at a time";
    // The crop sheet is still up, so help is refused as well; clearing the grading is what lets
    // the second call through.
    shell.kelmo->openHelp();
    EXPECT_FALSE(shell.kelmo->showHelp());
    shell.kelmo->setGrading(std::nullopt);
    shell.kelmo->openHelp();
    EXPECT_TRUE(shell.kelmo->showHelp());

    test::Shell clips;
    // Two clips meet both conditions the single photo failed: a clip can be trimmed, and more than
    // one shot makes a shoot.
    clips.openSet(2, "mov");
    ASSERT_TRUE(clips.previewed());
    clips.kelmo->openStudio(Grading::trim);
    EXPECT_EQ(clips.kelmo->grading(), Grading::trim);
    clips.kelmo->setGrading(std::nullopt);
    clips.kelmo->openGradeShoot();
    EXPECT_EQ(clips.kelmo->grading(), Grading::shoot);
}

TEST(Kelmo, MovingToTheBackgroundStoresTheWorkingSet) {
    test::Shell shell;
    shell.studio().restoreWorkingSet();
    shell.openSet(2);
    // Clearing the key first means that data found there later was written by the call under test
    // and not by the steps before it.
    shell.defaults.remove(Studio::kStoreKey);
    shell.kelmo->sceneBecameBackground(Kelmo::ScenePhase::inactive);
    EXPECT_FALSE(shell.defaults.data(Studio::kStoreKey)) << "inactive is not background";
    shell.kelmo->sceneBecameBackground(Kelmo::ScenePhase::background);
    EXPECT_TRUE(shell.defaults.data(Studio::kStoreKey));
    shell.defaults.remove(Studio::kStoreKey);
    shell.kelmo->rootDisappeared();
    EXPECT_TRUE(shell.defaults.data(Studio::kStoreKey)) << "closing the window flushes too";
}


}  // namespace
}  // namespace kelmo
