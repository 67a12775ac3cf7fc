/*
 * Runs the welcome screen inside a real StudioWindow, once with nothing open and once with a
 * project to go back to. Each test sets up the shell, refreshes the window and reads what the desk
 * shows. The second also clicks Continue and follows the request back to the editor.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "AppFixtures.h"
#include "app/Desk.h"
#include "ui/LensButton.h"
#include "app/StudioWindow.h"
#include "app/Welcome.h"

namespace kelmo {
namespace {

// The window as it starts: the welcome screen fills the desk, and its buttons run the
// window's commands.
TEST(WelcomeWindow, TheFirstStartShowsTheWelcomeScreen) {
    test::Shell shell;
    StudioWindow window(*shell.kelmo, KELMO_RESOURCES);
    window.show();
    window.refresh();
    EXPECT_EQ(window.desk().shownContent(), DeskContent::welcome);
    Welcome& welcome = window.welcome();
    EXPECT_TRUE(welcome.isVisible());
    EXPECT_EQ(welcome.headline()->second(), QStringLiteral("for Linux."));
    // isHidden() asks about the button itself, so the answer does not depend on whether its
    // parents are on screen.
    EXPECT_TRUE(welcome.continueButton()->isHidden());
    EXPECT_TRUE(welcome.newButton()->prominent());
    EXPECT_TRUE(welcome.newButton()->isEnabled());
    EXPECT_TRUE(welcome.openButton()->isEnabled());
    EXPECT_TRUE(welcome.recentButton()->isHidden());
    // The painting arrives from the resources without a message.
    ASSERT_TRUE(welcome.waitForArt(5000));
    // Read only after the wait, as the painting is not there as soon as the window shows.
    EXPECT_TRUE(welcome.paintingLoaded());
    EXPECT_NE(welcome.painting(), WelcomePainting::none);
    EXPECT_FALSE(shell.studio().issue());
}

TEST(WelcomeWindow, WelcomeBackAndContinue) {
    test::Shell shell;
    shell.openSet(3);
    StudioWindow window(*shell.kelmo, KELMO_RESOURCES);
    window.show();
    // An open set would show the editor; this request brings the welcome screen up over it.
    shell.studio().setHomeRequested(true);
    window.refresh();
    ASSERT_EQ(window.desk().shownContent(), DeskContent::welcome);
    Welcome& welcome = window.welcome();
    EXPECT_EQ(welcome.headline()->first(), QStringLiteral("Welcome"));
    EXPECT_EQ(welcome.description()->shownTitle(), QStringLiteral("Untitled project"));
    EXPECT_EQ(welcome.description()->count(), QStringLiteral("·  3 files"));
    ASSERT_FALSE(welcome.continueButton()->isHidden());
    // Prominence leaves the New button as soon as there is a project to continue.
    EXPECT_FALSE(welcome.newButton()->prominent());
    EXPECT_EQ(welcome.continueButton()->toolTip(), QStringLiteral("Continue Untitled project"));

    QTest::mouseClick(welcome.continueButton(), Qt::LeftButton);
    // The click's effect may arrive through the main queue, so the queue is run until the request
    // is gone. Only the refresh() after that switches the desk to the editor.
    shell.main.runUntil([&] { return !shell.studio().homeRequested(); });
    window.refresh();
    EXPECT_FALSE(shell.studio().homeRequested());
    EXPECT_EQ(window.desk().shownContent(), DeskContent::editor);
}

}  // namespace
}  // namespace kelmo
