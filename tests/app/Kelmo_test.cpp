#include <gtest/gtest.h>

#include "AppFixtures.h"
#include "app/Kelmo.h"

namespace kelmo {
namespace {

// A shell whose project operations record what they were asked.
struct Recording : test::Shell {
    std::vector<Url> opened;
    bool gate = true;
    static ProjectActions actions(Recording* self) {
        ProjectActions a;
        a.openProject = [self](const Url& url) { self->opened.push_back(url); };
        a.canRunProjectCommand = [self] { return self->gate; };
        return a;
    }
    Recording() : test::Shell(actions(this)) {}
};

TEST(Kelmo, EachModalStateMakesItBusy) {
    struct Case {
        const char* name;
        void (*set)(Kelmo&);
    };
    const Case cases[] = {
        {"the Open project? alert", [](Kelmo& k) { k.setPendingProjectURL(Url::fromFilePath("/p/Trip.kelmo")); }},
        {"an open in progress", [](Kelmo& k) { k.studio().setOpeningProject(true); }},
        {"the help assistant", [](Kelmo& k) { k.setShowHelp(true); }},
        {"a studio sheet", [](Kelmo& k) { k.setGrading(Grading::crop); }},
        {"the export sheet", [](Kelmo& k) { k.studio().view().setPresentExport(true); }},
        {"the problem alert", [](Kelmo& k) { k.studio().setIssue("Something failed."); }},
        {"the LUT browser", [](Kelmo& k) { k.studio().view().setLutBrowser(LUTRole::camera); }},
        {"the timeline editor", [](Kelmo& k) { k.studio().view().setTimelineOpen(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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
    for (Grading g : kAllGradings) EXPECT_EQ(gradingFromRaw(rawValue(g)), g);
    EXPECT_EQ(rawValue(Grading::noise), "noise");
    EXPECT_EQ(sheetTitle(Grading::crop), "Crop and Straighten");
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
        Recording r;
        if (c.setOpen) r.openSet(3);
        r.kelmo->openURL(Url::fromFilePath(c.path));
        EXPECT_EQ(r.kelmo->pendingProjectURL().has_value(), c.pending);
        EXPECT_EQ(r.opened.size(), c.openedAtOnce ? 1u : 0u);
        EXPECT_FALSE(r.studio().message()) << "nothing is said";
    }
    Recording web;
    web.kelmo->openURL(*Url::parse("https://example.com/Trip.kelmo"));
    EXPECT_FALSE(web.kelmo->pendingProjectURL());
}

TEST(Kelmo, AProjectFileWhileSomethingRunsIsRefusedWithAMessage) {
    struct Case {
        const char* name;
        void (*set)(Recording&);
    };
    const Case cases[] = {
        {"the export sheet", [](Recording& r) { r.studio().view().setPresentExport(true); }},
        {"a studio sheet", [](Recording& r) { r.kelmo->setGrading(Grading::noise); }},
        {"the help sheet", [](Recording& r) { r.kelmo->setShowHelp(true); }},
        {"the LUT browser", [](Recording& r) { r.studio().view().setLutBrowser(LUTRole::look); }},
        {"the timeline", [](Recording& r) { r.studio().view().setTimelineOpen(true); }},
        {"a problem alert", [](Recording& r) { r.studio().setIssue("No."); }},
        {"project commands may not run", [](Recording& r) { r.gate = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recording r;
        c.set(r);
        r.kelmo->openURL(Url::fromFilePath("/p/Trip.kelmo"));
        EXPECT_EQ(r.studio().message(), kFinishBeforeOpening);
        EXPECT_FALSE(r.kelmo->pendingProjectURL());
        EXPECT_TRUE(r.opened.empty());
    }

    // A second file while the alert is up: refused, the first stays pending.
    Recording r;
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
    ASSERT_TRUE(shell.previewed());
    shell.kelmo->openStudio(Grading::trim);
    EXPECT_FALSE(shell.kelmo->grading()) << "a photo has nothing to trim";
    shell.kelmo->openGradeShoot();
    EXPECT_FALSE(shell.kelmo->grading()) << "one shot is no shoot";
    shell.kelmo->openStudio(Grading::crop);
    EXPECT_EQ(shell.kelmo->grading(), Grading::crop);
    shell.kelmo->openStudio(Grading::noise);
    EXPECT_EQ(shell.kelmo->grading(), Grading::crop) << "one sheet at a time";
    shell.kelmo->openHelp();
    EXPECT_FALSE(shell.kelmo->showHelp());
    shell.kelmo->setGrading(std::nullopt);
    shell.kelmo->openHelp();
    EXPECT_TRUE(shell.kelmo->showHelp());

    test::Shell clips;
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
    shell.defaults.remove(Studio::kStoreKey);
    shell.kelmo->sceneBecameBackground(Kelmo::ScenePhase::inactive);
    EXPECT_FALSE(shell.defaults.data(Studio::kStoreKey)) << "inactive is not background";
    shell.kelmo->sceneBecameBackground(Kelmo::ScenePhase::background);
    EXPECT_TRUE(shell.defaults.data(Studio::kStoreKey));
    shell.defaults.remove(Studio::kStoreKey);
    shell.kelmo->rootDisappeared();
    EXPECT_TRUE(shell.defaults.data(Studio::kStoreKey)) << "closing the window flushes too";
}

TEST(Kelmo, TheFlushWaitsForTheAutosaveFirst) {
    std::vector<std::string> steps;
    ProjectActions actions;
    actions.flushAutosave = [&] { steps.push_back("autosave"); };
    test::Shell shell(actions);
    shell.studio().restoreWorkingSet();
    shell.openSet(1);
    shell.defaults.remove(Studio::kStoreKey);
    shell.kelmo->flushDocument();
    ASSERT_EQ(steps, std::vector<std::string>{"autosave"});
    EXPECT_TRUE(shell.defaults.data(Studio::kStoreKey));
}

}  // namespace
}  // namespace kelmo
