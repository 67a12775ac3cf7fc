/*
 * Checks that single-key commands act on the shot only when no text field has the focus. The
 * fixture opens three shots in a real, active StudioWindow, because focus and shortcuts work only
 * there. Tests then type into fields and look for unchanged flags, selection and grading, and send
 * the same keys outside a field to see them act. Shortcuts with Ctrl are expected to work in both
 * places.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <QTest>

#include "AppFixtures.h"
#include "app/Desk.h"
#include "app/StudioWindow.h"

namespace kelmo {
namespace {

struct Window : test::Shell {
    std::unique_ptr<StudioWindow> window;
    QLineEdit* field = new QLineEdit;

    Window() {
        openSet(3);
        window = std::make_unique<StudioWindow>(*kelmo, KELMO_RESOURCES);
        window->desk().setInspector(field);
        window->refresh();
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Reads the first shot, whichever is selected; that is the selected one until Right moves on
    // to index 1.
    std::optional<ShotFlag> flag() { return studio().album().items[0].flag; }
};

TEST(SingleKeys, ALetterTypedIntoAFieldIsTypingAndSetsNoFlag) {
    Window w;
    w.field->setFocus();
    ASSERT_TRUE(test::waitFor([&] { return w.field->hasFocus(); }));
    // F is the pick key outside a field, so an F that got through would show up as a flag on the
    // shot.
    QTest::keyClicks(w.field, QStringLiteral("fx p"));
    EXPECT_EQ(w.field->text(), "fx p");
    EXPECT_FALSE(w.flag());
    EXPECT_EQ(w.studio().selectedIndex(), 0u);
    QTest::keyClick(w.field, Qt::Key_Right);  // an arrow moves the cursor, not the shot
    EXPECT_EQ(w.studio().selectedIndex(), 0u);
    // The cursor already stands after the four typed characters, so Right leaves it at 4.
    EXPECT_EQ(w.field->cursorPosition(), 4);
}

TEST(SingleKeys, EveryKindOfTextFieldKeepsTheSingleKeys) {
    struct Case {
        const char* name;
        QWidget* (*make)();
        QString (*text)(QWidget*);
    };
    const Case cases[] = {
        {"a text area", [] { return static_cast<QWidget*>(new QPlainTextEdit); },
         [](QWidget* w) { return static_cast<QPlainTextEdit*>(w)->toPlainText(); }},
        {"rich text", [] { return static_cast<QWidget*>(new QTextEdit); },
         [](QWidget* w) { return static_cast<QTextEdit*>(w)->toPlainText(); }},
        {"an editable list", [] {
             auto* combo = new QComboBox;
             combo->setEditable(true);
             return static_cast<QWidget*>(combo);
         },
         [](QWidget* w) { return static_cast<QComboBox*>(w)->currentText(); }},
        {"a number", [] { return static_cast<QWidget*>(new QSpinBox); },
         [](QWidget* w) { return static_cast<QSpinBox*>(w)->text(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        QWidget* field = c.make();
        // The field takes the canvas's place, so it sits inside the window whose shortcuts are
        // being tested.
        w.window->desk().setCanvas(field);
        field->setFocus();
        ASSERT_TRUE(w.previewed());  // so that D would open Denoise
        w.window->refresh();
        // An editable combo box and a spin box pass the focus to a line edit inside them, so a
        // descendant counts too. The keys then go to that inner widget, as real typing would.
        ASSERT_TRUE(test::waitFor([&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && (focus == field || field->isAncestorOf(focus));
        }));
        QWidget* target = QApplication::focusWidget();
        for (int key : {Qt::Key_F, Qt::Key_X, Qt::Key_P, Qt::Key_Space, Qt::Key_Right, Qt::Key_Left, Qt::Key_D})
            QTest::keyClick(target, Qt::Key(key));
        EXPECT_FALSE(w.flag());
        EXPECT_EQ(w.studio().selectedIndex(), 0u);
        EXPECT_FALSE(w.kelmo->grading());
        EXPECT_FALSE(c.text(field).isEmpty()) << "the keys were typed";
    }
}

TEST(SingleKeys, OutsideAFieldTheSameKeysFlagTheShotAndOpenSheets) {
    Window w;
    // Takes the focus away from the inspector's field, which would keep the keys as typing.
    w.window->desk().setFocus();
    QTest::keyClick(w.window.get(), Qt::Key_F);
    EXPECT_EQ(w.flag(), ShotFlag::pick);
    EXPECT_TRUE(w.studio().canUndo());
    // The window is refreshed after the flag changes, so that U meets commands brought up to date
    // with it.
    w.window->refresh();
    QTest::keyClick(w.window.get(), Qt::Key_U);
    EXPECT_FALSE(w.flag());
    QTest::keyClick(w.window.get(), Qt::Key_Right);
    EXPECT_EQ(w.studio().selectedIndex(), 1u);
    // Denoise needs a preview of the shot now selected, which is the second one since Right.
    ASSERT_TRUE(w.previewed());
    w.window->refresh();
    QTest::keyClick(w.window.get(), Qt::Key_D);
    EXPECT_EQ(w.kelmo->grading(), Grading::noise);
}

TEST(SingleKeys, ShortcutsWithCtrlStillWorkFromAField) {
    Window w;
    w.field->setFocus();
    ASSERT_TRUE(test::waitFor([&] { return w.field->hasFocus(); }));
    QTest::keyClick(w.field, Qt::Key_E, Qt::ControlModifier);  // Export Current…
    EXPECT_FALSE(w.studio().view().presentExport()) << "nothing is developed yet, so nothing to export";
    // The set can be exported without a developed picture, so the same field and letter now open
    // the sheet, with the whole set as scope.
    QTest::keyClick(w.field, Qt::Key_E, Qt::ShiftModifier | Qt::ControlModifier);  // Export Set…
    EXPECT_TRUE(w.studio().view().presentExport());
    EXPECT_EQ(w.studio().view().scope(), ExportScope::entireSet);
}

}  // namespace
}  // namespace kelmo
