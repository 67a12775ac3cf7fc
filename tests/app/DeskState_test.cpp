/*
 * Checks how a DeskInputs value decides what the desk shows, first by calling plain functions over
 * tables of cases, then through a real Desk on a test shell. The functions take nothing but their
 * inputs, so the first tests build no widget. Most Desk tests change the studio by beginning or
 * ending an operation or showing a message, call refresh, and only then read the overlay, the
 * panel or the message back. The last two tests cover the room a status message gets and how a
 * percentage is written.
 */
#include <gtest/gtest.h>

#include "AppFixtures.h"
#include "app/Desk.h"
#include "app/DeskOverlays.h"
#include "app/DeskState.h"
#include "app/ProgressPanel.h"

#include <QPushButton>
#include <QTest>

namespace kelmo {
namespace {

TEST(DeskState, TheScreenFollowsWhatIsOpen) {
    struct Case {
        const char* name;
        bool homeRequested, hasContent;
        std::size_t items;
        bool current;
        DeskContent content;
        bool toolbar;
    };
    // The rows pin an order of precedence. The second row has content, four items and a current
    // shot, yet a request for the home screen still gives welcome. After that the item count
    // decides, then the current shot: zero items gives emptySet, and four items without a current
    // shot gives nothing. The toolbar entries need content and no home request, so they show for a
    // project that is still empty.
    const Case cases[] = {
        {"nothing open", false, false, 0, false, DeskContent::welcome, false},
        {"welcome asked for", true, true, 4, true, DeskContent::welcome, false},
        {"a project without shots", false, true, 0, false, DeskContent::emptySet, true},
        {"no current shot", false, true, 4, false, DeskContent::nothing, true},
        {"the editor", false, true, 4, true, DeskContent::editor, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeskInputs in;
        in.homeRequested = c.homeRequested;
        in.hasContent = c.hasContent;
        in.itemCount = c.items;
        in.hasCurrent = c.current;
        EXPECT_EQ(deskContent(in), c.content);
        EXPECT_EQ(showsToolbarEntries(in), c.toolbar);
    }
}

TEST(DeskState, TheFirstOverlayThatAppliesShows) {
    struct Case {
        bool busy, importing, opening, message;
        DeskOverlay overlay;
        bool disabled;
    };
    // Progress comes before activity, and activity before message: the second row sets all four
    // flags and gets progress. Content is disabled under progress and activity, but a message
    // alone leaves it usable.
    const Case cases[] = {
        {false, false, false, false, DeskOverlay::none, false},
        {true, true, true, true, DeskOverlay::progress, true},
        {false, true, false, true, DeskOverlay::activity, true},
        {false, false, true, true, DeskOverlay::activity, true},
        {false, false, false, true, DeskOverlay::message, false},
    };
    for (const Case& c : cases) {
        DeskInputs in;
        in.busy = c.busy;
        in.importingLooks = c.importing;
        in.openingProject = c.opening;
        in.hasMessage = c.message;
        EXPECT_EQ(deskOverlay(in), c.overlay);
        EXPECT_EQ(contentDisabled(in), c.disabled);
    }
    EXPECT_EQ(activityLabel(true), "Opening project…") << "an open and a look import together";
    EXPECT_EQ(activityLabel(false), "Loading looks…");
    // The operation's own text is the title until cancelling starts, and is then replaced, not
    // added to.
    EXPECT_EQ(progressTitle(false, "Reading files…"), "Reading files…");
    EXPECT_EQ(progressTitle(true, "Reading files…"), "Cancelling…");
}

TEST(DeskState, TheAutosaveBannerNeverShowsOnTheWelcomeScreen) {
    DeskInputs in;
    in.hasContent = true;
    in.hasSaveFailure = true;
    EXPECT_TRUE(showsAutosaveBanner(in));
    // One field changes at a time. The failure is still set here, so only the home request can
    // hide the banner; below, the request is gone and the missing failure hides it.
    in.homeRequested = true;
    EXPECT_FALSE(showsAutosaveBanner(in));
    in.homeRequested = false;
    in.hasSaveFailure = false;
    EXPECT_FALSE(showsAutosaveBanner(in));
}

TEST(DeskState, FileCounts) {
    // Zero takes the plural, and only one file takes the singular.
    EXPECT_EQ(fileCountText(0), "·  0 files");
    EXPECT_EQ(fileCountText(1), "·  1 file");
    EXPECT_EQ(fileCountText(300), "·  300 files");
}

TEST(Desk, TheProgressPanelCancelsTheLongTaskOnce) {
    test::Shell shell;
    shell.openSet(2);
    Desk desk(*shell.kelmo);
    desk.resize(1260, 784);
    // The token is the operation's side of the cancel: a press of the panel's button further down
    // is seen through it.
    auto token = shell.studio().beginOperation("Reading files…");
    desk.refresh();
    EXPECT_EQ(desk.shownOverlay(), DeskOverlay::progress);
    ProgressPanel& panel = *desk.progressPanel();
    EXPECT_EQ(panel.titleText(), "Reading files…");
    EXPECT_EQ(panel.width(), 330);
    // The click only asks for a cancel. The operation runs on until endOperation, so the panel
    // stays up with a new title and a disabled button, which keeps a second press from doing
    // anything.
    panel.cancelButton()->click();
    EXPECT_TRUE(token.isCancelled());
    desk.refresh();
    EXPECT_EQ(panel.titleText(), "Cancelling…");
    EXPECT_FALSE(panel.cancelButton()->isEnabled());
    shell.studio().endOperation();
    desk.refresh();
    EXPECT_EQ(desk.shownOverlay(), DeskOverlay::none);
    // The panel is read through the reference taken earlier, so it has to be hidden when the
    // operation ends, not deleted.
    EXPECT_TRUE(panel.isHidden());
}

TEST(Desk, EscapePressesCancel) {
    test::Shell shell;
    shell.openSet(2);
    Desk desk(*shell.kelmo);
    desk.resize(1260, 784);
    desk.show();
    desk.activateWindow();
    // The key press below relies on the desk being the active window, so the test stops here if
    // activation never comes.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&desk));
    auto token = shell.studio().beginOperation("Reading files…");
    desk.refresh();
    ASSERT_TRUE(desk.progressPanel()->cancelButton()->isVisible());
    ASSERT_EQ(QApplication::activeWindow(), &desk);
    QTest::keyClick(&desk, Qt::Key_Escape);
    EXPECT_TRUE(test::waitFor([&] { return token.isCancelled(); })) << "the button shows its press, then cancels";
    EXPECT_TRUE(shell.studio().cancelling());
}

TEST(Desk, TheStatusMessageNeverTakesClicks) {
    test::Shell shell;
    shell.openSet(2);
    Desk desk(*shell.kelmo);
    shell.studio().showMessage("Picked");
    desk.refresh();
    EXPECT_EQ(desk.shownOverlay(), DeskOverlay::message);
    EXPECT_EQ(desk.statusMessage()->text(), "Picked");
    // With this attribute Qt hands mouse events to what lies beneath, so the editor under the
    // message can still be clicked.
    EXPECT_TRUE(desk.statusMessage()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(desk.shownContent(), DeskContent::editor);
    EXPECT_EQ(desk.inspectorSlot()->width(), 294);
}

TEST(Desk, AStatusMessageWithRoomIsShownWhole) {
    test::application();
    StatusMessage message;
    message.resize(1000, 600);
    for (const char* text : {"Trim saved · Ctrl+Z to undo", "White balance sampled · Ctrl+Z to undo",
                             "Noise reduction updated · Ctrl+Z to undo", "Picked", "iiiiiiiiiiiiiiiiiiii"}) {
        message.setText(QString::fromUtf8(text));
        const QRect pill = message.capsule();
        // elidedText returns its input unchanged only when the text fits the given width, so
        // equality shows that nothing was cut.
        EXPECT_EQ(message.fontMetrics().elidedText(message.text(), Qt::ElideMiddle, pill.width() - 36), message.text())
            << text;
    }
    message.resize(200, 600);  // too narrow: the capsule keeps 20 points each side
    message.setText(QStringLiteral("Noise reduction updated · Ctrl+Z to undo"));
    // 200 less 20 on each side leaves 160, however long the text is.
    EXPECT_EQ(message.capsule().width(), 160);
}

TEST(Desk, APercentageInTheUsersLocale) {
    // The locale is fixed so that the digits and the percent sign do not depend on the machine
    // running the test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(percentText(0.424), "42%");
    EXPECT_EQ(percentText(1), "100%");
    // Fractions are rounded to whole percent, 0.424 giving 42, and a negative one is held at zero.
    EXPECT_EQ(percentText(-1), "0%");
}

}  // namespace
}  // namespace kelmo
