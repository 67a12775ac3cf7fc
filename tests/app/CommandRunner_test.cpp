/*
 * Runs commands through a CommandRunner on the shell's application and checks what they change in
 * the studio, its view state and the pin. File panels and alerts are answered from replies handed
 * to the shell's dialogs, which must be in place before the command runs. run() returns whether
 * the command was enabled, so a false result goes with unchanged state, while true says nothing
 * about how a dialog ended.
 */
#include <gtest/gtest.h>

#include "AppFixtures.h"
#include "app/CommandRunner.h"

namespace kelmo {
namespace {

// The runner is initialised last: it needs the application from the Shell base, and its callback
// appends to openedFiles. The callback records the path in place of opening anything.
struct Runner : test::Shell {
    std::vector<std::string> openedFiles;
    CommandRunner runner{*kelmo, CommandRunner::Environment{
                                     [this](const std::string& path) { openedFiles.push_back(path); }, nullptr,
                                     "/resources/Third-Party Notices.txt"}};
};

TEST(CommandRunner, ADisabledCommandDoesNothing) {
    Runner r;
    EXPECT_FALSE(r.runner.run(Command::pick)) << "nothing is open";
    r.openSet(2);
    // A long task blocks the command although a shot is there to be flagged; the flag must still
    // be empty afterwards.
    r.studio().setBusy("Reading files…");
    EXPECT_FALSE(r.runner.run(Command::pick));
    EXPECT_FALSE(r.studio().album().items[0].flag);
    r.studio().setBusy(std::nullopt);
    EXPECT_TRUE(r.runner.run(Command::pick));
    EXPECT_EQ(r.studio().album().items[0].flag, ShotFlag::pick);
    // The pick was one undo step, so a single undo takes the flag back to none.
    EXPECT_TRUE(r.runner.run(Command::undo));
    EXPECT_FALSE(r.studio().album().items[0].flag);
}

TEST(CommandRunner, AddFromTheWelcomeScreenStartsANewSet) {
    Runner r;
    r.studio().restoreWorkingSet();  // the welcome screen
    r.dialogs.answerOpen({Url::fromFilePath("/shoot/a.jpg"), Url::fromFilePath("/shoot/b.jpg")});
    ASSERT_TRUE(r.runner.run(Command::addFiles));
    ASSERT_EQ(r.dialogs.opened.size(), 1u);
    EXPECT_EQ(r.dialogs.opened[0].title, "Add photos or clips");
    EXPECT_EQ(r.dialogs.opened[0].prompt, "Add");
    EXPECT_TRUE(r.dialogs.opened[0].folders);
    EXPECT_TRUE(r.dialogs.opened[0].multiple);
    EXPECT_EQ(r.studio().album().items.size(), 2u);
    EXPECT_FALSE(r.studio().homeRequested()) << "the window shows the new set";

    // With a set open the files join it.
    r.dialogs.answerOpen({Url::fromFilePath("/shoot/c.jpg")});
    ASSERT_TRUE(r.runner.run(Command::toolbarAdd));
    EXPECT_EQ(r.studio().album().items.size(), 3u);

    // A cancelled panel adds nothing.
    ASSERT_TRUE(r.runner.run(Command::addFiles));
    // No reply was waiting for this panel, which counts as cancelled. The run itself still
    // succeeded, since the command was enabled.
    EXPECT_EQ(r.studio().album().items.size(), 3u);
}

// Asking for the welcome screen leaves the open set in memory, so adding files from there would
// replace it. The alert decides: after "Cancel" the first shot is still /set/IMG_0.jpg, after the
// other answer it is /shoot/a.jpg.
TEST(CommandRunner, ASetBehindTheWelcomeScreenGoesOnlyWhenTheUserAgrees) {
    for (const char* answer : {"Cancel", "Don’t Save"}) {
        SCOPED_TRACE(answer);
        // A new shell for each answer, so the alert count of one holds in both rounds.
        Runner r;
        r.openSet(2);
        r.studio().setHomeRequested(true);
        r.dialogs.answerOpen({Url::fromFilePath("/shoot/a.jpg")});
        r.dialogs.answerAlert(answer);
        ASSERT_TRUE(r.runner.run(Command::addFiles));
        ASSERT_EQ(r.dialogs.alerts.size(), 1u) << "Save changes to the untitled set?";
        const bool replaced = std::string(answer) != "Cancel";
        EXPECT_EQ(r.studio().album().items[0].url,
                  Url::fromFilePath(replaced ? "/shoot/a.jpg" : "/set/IMG_0.jpg"));
    }
}

// A selection needs at least two marked shots. With three of the four marked the toolbar exports
// the selection; with one marked, both commands fall back to the current shot. With nothing marked
// they differ: the menu takes the entire set and the toolbar the current shot.
TEST(CommandRunner, ExportOpensTheSheetOnWhatIsInScope) {
    struct Case {
        const char* name;
        Command command;
        bool choosing;
        std::size_t marked;
        ExportScope scope;
    };
    const Case cases[] = {
        {"the set", Command::exportSet, false, 0, ExportScope::entireSet},
        {"the marked shots", Command::exportSet, true, 2, ExportScope::selection},
        {"one marked shot", Command::exportSet, true, 1, ExportScope::current},
        {"toolbar outside choosing", Command::toolbarExport, false, 0, ExportScope::current},
        {"toolbar on a selection", Command::toolbarExport, true, 3, ExportScope::selection},
        {"toolbar on one marked", Command::toolbarExport, true, 1, ExportScope::current},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Runner r;
        r.openSet(4);
        auto& view = r.studio().view();
        if (c.choosing) {
            std::unordered_set<Url> marks;
            for (std::size_t i = 0; i < c.marked; ++i) marks.insert(r.studio().album().items[i].url);
            // Marks belong to choosing mode, so the mode is switched on before they are set.
            view.setChoosing(true);
            view.setMarked(marks);
        }
        ASSERT_TRUE(r.runner.run(c.command));
        EXPECT_TRUE(view.presentExport());
        EXPECT_EQ(view.scope(), c.scope);
    }
}

// Picking and comparing exclude each other, and starting one ends the other. A grading sheet or
// the LUT browser instead blocks further commands until it is closed, which is why the test clears
// each by hand before going on.
TEST(CommandRunner, ModesAndSheets) {
    Runner r;
    r.openSet(2);
    ASSERT_TRUE(r.previewed());
    auto& view = r.studio().view();
    ASSERT_TRUE(r.runner.run(Command::whiteBalance));
    EXPECT_TRUE(view.picking());
    ASSERT_TRUE(r.runner.run(Command::toolbarCompare));
    EXPECT_FALSE(view.picking()) << "Compare ends the pick";
    EXPECT_TRUE(view.comparing());
    ASSERT_TRUE(r.runner.run(Command::whiteBalance));
    EXPECT_FALSE(view.comparing()) << "the pick ends the comparison";
    ASSERT_TRUE(r.runner.run(Command::clipping));
    EXPECT_TRUE(view.showClipping());
    ASSERT_TRUE(r.runner.run(Command::denoise));
    EXPECT_EQ(r.kelmo->grading(), Grading::noise);
    EXPECT_FALSE(r.runner.run(Command::crop)) << "one sheet at a time";
    // Closes the denoise sheet; while it is open the next command would return false.
    r.kelmo->setGrading(std::nullopt);
    ASSERT_TRUE(r.runner.run(Command::browseLUTs));
    EXPECT_EQ(view.lutBrowser(), LUTRole::look);
    EXPECT_FALSE(r.runner.run(Command::askKelmo));
    view.setLutBrowser(std::nullopt);
    ASSERT_TRUE(r.runner.run(Command::askKelmo));
    EXPECT_TRUE(r.kelmo->showHelp());
}

TEST(CommandRunner, ResetGradeAppliesTheCleanLookAsOneEdit) {
    Runner r;
    r.openSet(1);
    ASSERT_TRUE(r.previewed());
    Grade graded;
    graded.look = "Honey";
    graded.exposure = 0.7;
    graded.setContrast(12);
    r.studio().applyGrade(graded);
    // Counted after the grade was applied, so that edit's own step is not mistaken for the
    // reset's.
    const auto undoSteps = r.studio().undoStack().size();
    ASSERT_TRUE(r.runner.run(Command::resetGrade));
    // A default Grade already carries the look "Clean", so comparing with Grade{} covers look,
    // exposure and contrast at once.
    EXPECT_EQ(r.studio().album().items[0].grade, Grade{});
    EXPECT_EQ(r.studio().album().items[0].grade.look, "Clean");
    EXPECT_EQ(r.studio().undoStack().size(), undoSteps + 1);
}

TEST(CommandRunner, TheNoticesOpenInTheirApplication) {
    Runner r;
    ASSERT_TRUE(r.runner.run(Command::thirdPartyNotices));
    // The runner hands over the notices path from its environment unchanged, space included.
    EXPECT_EQ(r.openedFiles, std::vector<std::string>{"/resources/Third-Party Notices.txt"});
}

// The application's own pin, through the command table and the studio's set.
TEST(ShotPin, TheApplicationsPinFollowsItsCommandAndTheSet) {
    test::Shell shell;
    // An empty environment is enough here, as pinning opens no file.
    CommandRunner runner(*shell.kelmo, {});
    shell.openSet(3);
    ASSERT_TRUE(shell.previewed());
    ShotPin& pin = shell.kelmo->pin();
    // The table is asked for again at every check, because titles and enabled states follow the
    // application's present state.
    EXPECT_EQ(runner.table()[Command::pin].title, "Pin Preview");
    ASSERT_TRUE(runner.run(Command::pin));
    EXPECT_EQ(runner.table()[Command::pin].title, "Unpin Preview");
    // The pin is active at once, but its still arrives later through the main queue, so the test
    // runs the queue until it is there.
    ASSERT_TRUE(shell.main.runUntil([&] { return pin.still().has_value(); }));
    shell.studio().setBusy("Exporting…");
    EXPECT_FALSE(runner.table()[Command::pin].enabled);
    shell.studio().setBusy(std::nullopt);
    // Removing another shot keeps it; removing the pinned one releases it.
    shell.studio().clearSet(shell.studio().album().items[2].url, true);
    EXPECT_TRUE(pin.still());
    // The pinned shot is named by the still's own URL, as the album has changed since it was
    // pinned.
    shell.studio().clearSet(pin.still()->url, true);
    EXPECT_FALSE(pin.isActive());
    EXPECT_EQ(runner.table()[Command::pin].title, "Pin Preview");
}

}  // namespace
}  // namespace kelmo
