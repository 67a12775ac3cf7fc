/*
 * Shows a toolbar at a fixed width, applies the command table for four save states in turn, and
 * checks that the button with the save word never pushes its neighbours along. One CommandInputs
 * value serves the whole loop and only its save fields change, so a shift can come only from the
 * word.
 */
#include "app/EditorToolbar.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>

#include "ui/TestApplication.h"

namespace kelmo {
namespace {

TEST(EditorToolbar, TheSaveWordChangesWithoutMovingWhatFollowsIt) {
    test::application();
    EditorToolbar toolbar;
    toolbar.resize(1260, 52);
    toolbar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&toolbar));
    CommandInputs in;
    in.hasContent = true;
    in.canRunProjectCommand = true;
    in.itemCount = 12;
    in.selectedIndex = 2;
    in.hasCurrent = true;
    in.currentName = "IMG_2.jpg";
    in.projectTitle = "Trip";
    struct State {
        const char* word;
        bool file, unsaved, failure;
    };
    // A save failure gives "Save As…" even with a file and nothing unsaved.
    const State states[] = {
        {"Saved", true, false, false},
        {"Saving…", true, true, false},
        {"Save…", false, false, false},
        {"Save As…", true, false, true},
    };
    QToolButton* save = toolbar.button(Command::saveStatus);
    std::optional<int> add, navigator;
    for (const State& state : states) {
        SCOPED_TRACE(state.word);
        in.hasProjectFile = state.file;
        in.hasUnsavedChanges = state.unsaved;
        in.hasSaveFailure = state.failure;
        in.saveFailure = state.failure ? "The disk is full." : "";
        toolbar.apply(commandTable(in));
        // Qt lays widgets out again through posted events, so these must run before any width or
        // position is read.
        QApplication::processEvents();
        ASSERT_EQ(save->text(), QString::fromUtf8(state.word));
        EXPECT_GE(save->width(), save->sizeHint().width()) << "the word has its whole room";
        const int addAt = toolbar.button(Command::toolbarAdd)->mapTo(&toolbar, QPoint()).x();
        const int navigatorAt = toolbar.navigator()->mapTo(&toolbar, QPoint()).x();
        // The first state sets the reference positions that the later ones are held to.
        if (!add) add = addAt, navigator = navigatorAt;
        EXPECT_EQ(addAt, *add) << "Add stays";
        EXPECT_EQ(navigatorAt, *navigator) << "the shot navigator stays";
    }
}

}  // namespace
}  // namespace kelmo
