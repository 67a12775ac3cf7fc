/*
 * Presses Ctrl+Q in modal sheets and alerts and expects the main window's quit command to run
 * exactly once. The fixture counts triggers of the quit action itself, so the menu's shortcut and
 * the key pressed in a sheet end in the same counter. The second test sets the limits: no double
 * quit from the window, and no quit from similar keys.
 */
#include "app/SheetQuitKey.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include "AppFixtures.h"
#include "app/CommandMenus.h"
#include "app/SheetHost.h"
#include "app/StudioWindow.h"

namespace kelmo {
namespace {

struct Window : test::Shell {
    std::unique_ptr<StudioWindow> window;
    int quits = 0;

    Window() {
        // Rows close their window inside the one shared application, which would otherwise be
        // asked to quit along with the last window.
        QApplication::setQuitOnLastWindowClosed(false);
        openSet(3);
        window = std::make_unique<StudioWindow>(*kelmo, KELMO_RESOURCES);
        QObject::connect(window->menus().action(Command::quit), &QAction::triggered, [this] { ++quits; });
        window->refresh();
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // The widget that takes the keys in the window that is up.
    QWidget* keys(QWidget* top) {
        // Activation comes first because focusWidget() answers for the active window; asked too
        // early it could name a widget in another one.
        top->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(top));
        return QApplication::focusWidget() ? QApplication::focusWidget() : top;
    }
};

TEST(SheetQuitKey, CtrlQQuitsFromASheetOrAnAlertAsFromTheWindow) {
    struct Case {
        const char* name;
        void (*open)(Kelmo&);
    };
    const Case cases[] = {
        {"masks", [](Kelmo& k) { k.setGrading(Grading::masks); }},
        {"denoise", [](Kelmo& k) { k.setGrading(Grading::noise); }},
        {"help", [](Kelmo& k) { k.setShowHelp(true); }},
        {"export", [](Kelmo& k) { k.studio().view().setPresentExport(true); }},
        {"an alert over the window", [](Kelmo& k) { k.studio().setIssue("Check the file."); }},
        {"an alert over a sheet",
         [](Kelmo& k) {
             k.setGrading(Grading::crop);
             k.studio().setIssue("Check the file.");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        c.open(*w.kelmo);
        w.window->refresh();
        // With an alert over a sheet both exist, and the alert is the one that takes the keys, so
        // it is preferred.
        QWidget* top = w.window->sheets().alert() ? static_cast<QWidget*>(w.window->sheets().alert())
                                                   : static_cast<QWidget*>(w.window->sheets().sheet());
        ASSERT_TRUE(top);
        QTest::keyClick(w.keys(top), Qt::Key_Q, Qt::ControlModifier);
        EXPECT_EQ(w.quits, 1);
        EXPECT_FALSE(w.window->isVisible()) << "the window closed, with the document flush";
    }
}

TEST(SheetQuitKey, LeavesTheWindowsOwnShortcutAndOtherKeysAlone) {
    Window w;
    QTest::keyClick(w.keys(w.window.get()), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(w.quits, 1) << "once, by the menu's own shortcut";

    Window s;
    s.kelmo->setGrading(Grading::masks);
    s.window->refresh();
    QDialog* sheet = s.window->sheets().sheet();
    ASSERT_TRUE(sheet);
    // Gives the plain Q a field to be typed into.
    auto* field = new QLineEdit(sheet);
    field->show();
    field->setFocus();
    QWidget* target = s.keys(sheet);
    // Each pair misses Ctrl+Q by one part: no modifier, the wrong modifier, or the wrong letter.
    // Ctrl+W must also leave the sheet open.
    for (auto [key, modifiers] : {std::pair{Qt::Key_Q, Qt::NoModifier}, std::pair{Qt::Key_Q, Qt::AltModifier},
                                  std::pair{Qt::Key_W, Qt::ControlModifier}})
        QTest::keyClick(target, key, modifiers);
    EXPECT_EQ(s.quits, 0);
    EXPECT_TRUE(sheet->isVisible());
}

}  // namespace
}  // namespace kelmo
