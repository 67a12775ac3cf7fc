/*
 * Sets Kelmo or Studio state, calls refresh(), and then examines the sheet or alert that SheetHost
 * puts up for it. The traffic also runs the other way: closing a sheet or clicking an alert's
 * button has to change the state that opened it, without another refresh(). Geometry is checked
 * first as plain arithmetic through sheetGeometry and then on a real main window with a menu bar.
 * The last tests follow the keyboard from window to sheet to alert and back, and they wait for
 * each activation because the window system grants it in its own time.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "AppFixtures.h"
#include "app/SheetHost.h"

namespace kelmo {
namespace {

// The host is declared last so that it is destroyed first, while the window it points to and the
// Kelmo it refers to still exist.
struct Host : test::Shell {
    QWidget window;
    std::unique_ptr<SheetHost> host;

    Host() {
        window.resize(800, 600);
        window.show();
        // Made after show(), so a refresh() in these tests finds the window already up. The test
        // for an alert asked for earlier builds its own window to get the other order.
        host = std::make_unique<SheetHost>(*kelmo, &window);
    }
};

// Without a registered factory the host still opens a dialog with title and modality, so the state
// has something the user can dismiss.
TEST(SheetHost, ASheetNobodyRegisteredOpensEmptyAndEscapeClosesIt) {
    Host h;
    h.kelmo->setGrading(Grading::masks);
    h.host->refresh();
    QDialog* sheet = h.host->sheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(h.host->sheetKind(), SheetKind::masks);
    EXPECT_EQ(sheet->windowTitle(), "Local Masks");
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // findChildren searches the whole tree, so a placeholder label at any depth would fail this.
    EXPECT_TRUE(sheet->findChildren<QLabel*>().isEmpty()) << "nothing fake inside";
    // QDialog turns Escape into reject(). No refresh() follows, so both the cleared grading and
    // the dropped sheet must come from the closing itself.
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(h.kelmo->grading()) << "the dismissal is written back";
    EXPECT_FALSE(h.host->sheet());
}

// Each row pairs the setter that opens a sheet with a reader of that same state. A sheet that
// cleared another sheet's state would leave its own reader true.
TEST(SheetHost, EachSheetWritesItsOwnStateBack) {
    struct Case {
        const char* name;
        // Plain function pointers, so the lambdas can capture nothing and get the row's Kelmo as
        // an argument.
        void (*open)(Kelmo&);
        SheetKind kind;
        bool (*stillOpen)(const Kelmo&);
    };
    const Case cases[] = {
        {"timeline", [](Kelmo& k) { k.studio().view().setTimelineOpen(true); }, SheetKind::timeline,
         [](const Kelmo& k) { return k.studio().view().timelineOpen(); }},
        {"LUT browser", [](Kelmo& k) { k.studio().view().setLutBrowser(LUTRole::camera); }, SheetKind::lutBrowser,
         [](const Kelmo& k) { return k.studio().view().lutBrowser().has_value(); }},
        {"help", [](Kelmo& k) { k.setShowHelp(true); }, SheetKind::help, [](const Kelmo& k) { return k.showHelp(); }},
        {"export", [](Kelmo& k) { k.studio().view().setPresentExport(true); }, SheetKind::exportSheet,
         [](const Kelmo& k) { return k.studio().view().presentExport(); }},
        {"denoise", [](Kelmo& k) { k.setGrading(Grading::noise); }, SheetKind::noise,
         [](const Kelmo& k) { return k.grading().has_value(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh host for each row, so that state left by one sheet cannot choose the sheet of
        // the next.
        Host h;
        c.open(*h.kelmo);
        h.host->refresh();
        ASSERT_EQ(h.host->sheetKind(), c.kind);
        h.host->sheet()->reject();
        EXPECT_FALSE(c.stillOpen(*h.kelmo));
    }
}

TEST(SheetHost, ARegisteredSheetShowsItsContentAndClosesWithItsState) {
    Host h;
    int built = 0;
    // The factory fills the dialog it is handed and returns the content widget. Parenting the
    // label to the dialog ties its life to the sheet's.
    h.host->registerSheet(SheetKind::crop, [&](Studio&, QDialog& sheet) {
        ++built;
        return new QLabel(QStringLiteral("crop editor"), &sheet);
    });
    h.kelmo->setGrading(Grading::crop);
    h.host->refresh();
    // A second refresh() with unchanged state must keep the open sheet; rebuilding it would raise
    // the count to 2 and lose whatever was being edited in it.
    h.host->refresh();
    EXPECT_EQ(built, 1) << "built once while it stays open";
    ASSERT_TRUE(h.host->sheet());
    EXPECT_EQ(h.host->sheet()->findChild<QLabel*>()->text(), "crop editor");
    h.kelmo->setGrading(std::nullopt);  // the state goes: the sheet goes
    h.host->refresh();
    EXPECT_FALSE(h.host->sheet());
}

TEST(SheetHost, ASheetHangsCentredBelowTheMenuBarAndFitsInsideItsWindow) {
    struct Case {
        const char* name;
        QSize wanted, minimum;
        QRect expected;
    };
    const QRect area(100, 60, 1260, 806);  // the window below its menu bar
    // Sizes are cut to the area but not below the minimum, and the sheet is centred across while
    // its top stays at 60. A width of 1080 starts at 100 + (1260 - 1080) / 2 = 190. A minimum of
    // 1300 starts at 100 + (1260 - 1300) / 2 = 80, so it sticks out 20 on either side. A minimum
    // height of 850 runs 44 past the bottom rather than moving up under the menu bar.
    const Case cases[] = {
        {"smaller than the window", {1080, 764}, {850, 615}, {190, 60, 1080, 764}},
        {"taller than the window", {1080, 900}, {850, 615}, {190, 60, 1080, 806}},
        {"wider than the window", {1400, 700}, {0, 0}, {100, 60, 1260, 700}},
        {"its minimum wider than the window", {1400, 700}, {1300, 600}, {80, 60, 1300, 700}},
        {"its minimum taller than the window", {600, 900}, {400, 850}, {430, 60, 600, 850}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sheetGeometry(area, c.wanted, c.minimum), c.expected);
    }
}

TEST(SheetHost, ASheetOpensCentredInsideTheMainWindowUnderItsMenuBar) {
    struct Case {
        const char* name;
        void (*open)(Kelmo&);
        SheetKind kind;
        SheetHost::Factory factory;
        QSize expected;
    };
    const Case cases[] = {
        {"a sheet of its own size", [](Kelmo& k) { k.studio().view().setTimelineOpen(true); }, SheetKind::timeline,
         [](Studio&, QDialog& sheet) {
             // This factory sizes the dialog itself, and that size has to survive the host's own
             // placement because it fits inside the window.
             sheet.setMinimumSize(850, 615);
             sheet.resize(1080, 764);
             return new QLabel(QStringLiteral("timeline editor"), &sheet);
         },
         {1080, 764}},
        {"a sheet sized before its contents were in", [](Kelmo& k) { k.studio().view().setPresentExport(true); },
         SheetKind::exportSheet,
         [](Studio&, QDialog& sheet) {
             auto* content = new QWidget(&sheet);
             content->setMinimumSize(476, 380);
             // The content reaches the host only when the factory returns, so the expected 476 by
             // 380 is the content's minimum, whatever this call came to.
             sheet.adjustSize();  // nothing in it yet
             return content;
         },
         {476, 380}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Shell shell;
        QMainWindow window;
        // Without an entry the menu bar could have no height, and opening below it would look the
        // same as opening at the window's top.
        window.menuBar()->addMenu(QStringLiteral("File"));
        window.setCentralWidget(new QWidget);
        window.setGeometry(40, 30, 1260, 830);
        window.show();
        // Positions on screen are dependable only once the window is exposed, and the checks below
        // compare global coordinates.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        SheetHost host(*shell.kelmo, &window);
        host.registerSheet(c.kind, c.factory);
        c.open(*shell.kelmo);
        host.refresh();
        QDialog* sheet = host.sheet();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        // Mapped to global coordinates because the sheet is a window of its own and its
        // frameGeometry() is in screen coordinates.
        const int menuBottom = window.menuBar()->mapToGlobal(QPoint(0, window.menuBar()->height())).y();
        EXPECT_GT(window.menuBar()->height(), 0);
        EXPECT_EQ(sheet->size(), c.expected);
        EXPECT_EQ(sheet->frameGeometry().top(), menuBottom);
        // With the window at x = 40, the 1080 wide sheet starts at 40 + 90 = 130 and the 476 wide
        // one at 40 + 392 = 432.
        EXPECT_EQ(sheet->frameGeometry().left(), window.geometry().left() + (1260 - c.expected.width()) / 2)
            << "centred across it";
        EXPECT_TRUE(window.geometry().contains(sheet->frameGeometry())) << "inside its window";
    }
}

TEST(SheetHost, OpenProjectAsksWithTheFileName) {
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "Open" : "Cancel");
        Host h;
        const Url url = Url::fromFilePath("/p/Trip.kelmo");
        // Opening only leaves the URL pending; the answer to the alert decides whether the file is
        // tried.
        h.kelmo->openURL(url);
        h.host->refresh();
        QMessageBox* alert = h.host->alert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->text(), "Open project?");
        EXPECT_EQ(alert->informativeText(), "Trip.kelmo");
        ASSERT_EQ(alert->buttons().size(), 2);
        // Buttons are picked by role, so the test does not depend on their captions or on the
        // order the platform gives them.
        const auto role = open ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
        for (QAbstractButton* button : alert->buttons())
            if (alert->buttonRole(button) == role) button->click();
        EXPECT_FALSE(h.kelmo->pendingProjectURL());
        // Opened, the missing file is reported; cancelled, nothing is tried.
        EXPECT_EQ(h.studio().issue().has_value(), open);
        // Holds after Open as well, although an issue is now set: its alert would need another
        // refresh().
        EXPECT_FALSE(h.host->alert());
    }
}

TEST(SheetHost, AnAlertAskedForBeforeItsWindowShowsOpensAboveItOnceShown) {
    test::Shell shell;
    QWidget window;
    window.resize(800, 600);
    SheetHost host(*shell.kelmo, &window);
    shell.kelmo->openURL(Url::fromFilePath("/p/Trip.kelmo"));  // as a project named at launch
    // The alert is created now but stays hidden. The later show() has to bring it up, since
    // refresh() is not called again.
    host.refresh();
    QMessageBox* alert = host.alert();
    ASSERT_TRUE(alert);
    EXPECT_FALSE(alert->isVisible()) << "nothing to stay above yet";
    window.show();
    ASSERT_TRUE(test::waitFor([&] { return alert->isVisible(); }));
    // The native window handle is needed to read the transient parent, which is what makes the
    // window system keep the alert above its window.
    ASSERT_TRUE(alert->windowHandle());
    EXPECT_EQ(alert->windowHandle()->transientParent(), window.windowHandle());
    EXPECT_TRUE(test::waitFor([&] { return QApplication::activeWindow() == alert; }));
}

TEST(SheetHost, TheProblemAlertIsTitledKelmoAndOkClearsIt) {
    Host h;
    h.studio().setIssue("Drop one project at a time, separately from media.");
    h.host->refresh();
    QMessageBox* alert = h.host->alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->windowTitle(), "Kelmo");
    EXPECT_EQ(alert->informativeText(), "Drop one project at a time, separately from media.");
    alert->button(QMessageBox::Ok)->click();
    EXPECT_FALSE(h.studio().issue());
}

// A sheet can go by the user's key or by its state being cleared, and the two must hand the
// keyboard back alike.
TEST(SheetHost, TheWindowTakesTheKeysAgainWhenASheetCloses) {
    struct Case {
        const char* name;
        void (*close)(Host&);
    };
    const Case cases[] = {
        {"Escape", [](Host& h) { QTest::keyClick(h.host->sheet(), Qt::Key_Escape); }},
        {"the state clears", [](Host& h) {
             h.kelmo->setGrading(std::nullopt);
             h.host->refresh();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host h;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&h.window));
        h.kelmo->setGrading(Grading::masks);
        h.host->refresh();
        ASSERT_TRUE(h.host->sheet());
        // Waits until the sheet really has the activation; otherwise the check after closing could
        // pass on the window never having lost it.
        ASSERT_TRUE(test::waitFor([&] { return QApplication::activeWindow() == h.host->sheet(); }));
        c.close(h);
        ASSERT_FALSE(h.host->sheet());
        EXPECT_TRUE(test::waitFor([&] { return QApplication::activeWindow() == &h.window; }));
        // Focus may return to the window itself or to a widget inside it.
        EXPECT_TRUE(h.window.hasFocus() || h.window.isAncestorOf(QApplication::focusWidget()));
    }
}

TEST(SheetHost, AClosedAlertGivesTheKeysBackToTheSheetUnderIt) {
    Host h;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.window));
    h.kelmo->setGrading(Grading::masks);
    h.host->refresh();
    h.studio().setIssue("The clip could not be read.");
    // The second refresh() adds the alert on top and leaves the masks sheet open beneath it.
    h.host->refresh();
    ASSERT_TRUE(h.host->alert());
    ASSERT_TRUE(test::waitFor([&] { return QApplication::activeWindow() == h.host->alert(); }));
    h.host->alert()->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(test::waitFor([&] { return QApplication::activeWindow() == h.host->sheet(); }));
}

}  // namespace
}  // namespace kelmo
