// The Visual Grade sheet, offscreen, over a real studio on a hand-driven main
// executor: the first screen, the prompt row, cards, the mode row, the summary and its
// popover, the strength track, Escape and Cancel, the save and the replace alert, and
// the shot-changed screen.
#include "assist/views/GradeStudioSheet.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/LensButton.h"
#include "ui/TestApplication.h"
#include "assist/views/GradeControl.h"
#include "assist/views/GradeSheetParts.h"
#include "assist/views/GradeStudio.h"
#include "assist/views/GradeWipe.h"
#include "studio/StudioFixtures.h"

namespace kelmo {
namespace {

// Each test makes one of these as a local, not through TEST_F. The constructor leaves a studio
// with two shots open and the current one ready to grade, and open() then puts a sheet over it, as
// often as a test needs. The finished count runs on across those openings, so a second sheet that
// closes brings it to 2.
struct SheetFixture : test::ScratchStudio {
    std::unique_ptr<QDialog> dialog;
    // Owned by the dialog, which becomes its parent through the layout. The pointer is good only
    // while that dialog lives, and open() sets it anew.
    GradeStudioSheet* sheet = nullptr;
    int finished = 0;

    SheetFixture() {
        // Comes first because Qt widgets can't be created before the application object.
        test::application();
        studio = std::make_unique<Studio>(test::greyEnvironment(main));
        openSet(2);
        // The studio becomes ready through work on the main executor, so the wait has to drive it.
        // A sheet opened earlier would find no shot it can grade.
        EXPECT_TRUE(main.runUntil([&] { return studio->canGradeCurrentShot(); }));
    }
    ~SheetFixture() {
        // The sheet refers to the studio, which belongs to the base class and is destroyed after
        // this body. Closing the dialog here keeps that order plain, and events still queued run
        // while the studio exists.
        dialog.reset();
        QApplication::processEvents();
    }
    void open() {
        // On a second call the new dialog is built first and the assignment then destroys the old
        // one together with its sheet. References taken from the earlier sheet must not be used
        // after this.
        dialog = std::make_unique<QDialog>();
        dialog->setObjectName(QStringLiteral("sheet"));
        QObject::connect(dialog.get(), &QDialog::finished, [this] { ++finished; });
        sheet = new GradeStudioSheet(*studio, *dialog);
        auto* layout = new QVBoxLayout(dialog.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(sheet);
        dialog->show();
        QApplication::processEvents();
    }
    GradeStudio& model() const { return sheet->model(); }
    // Waits until the picture on show was rendered from the grade now wanted. A picture left from
    // an earlier request or strength has another grade and doesn't end the wait. A warning ends it
    // too, so true means settled, not that a picture exists.
    bool shown() {
        const bool done = main.runUntil([&] {
            const auto b = model().blendedGrade();
            return (b && model().picture() && model().picture()->grade == *b) || model().warning();
        });
        // The model has settled by now, and this lets the widgets catch up through Qt's own queue,
        // which is separate from the main executor.
        QApplication::processEvents();
        return done;
    }
    // Sends real key presses, so the text is added to whatever the field already holds. A test
    // that types twice must empty the field in between.
    void type(const QString& text) {
        sheet->promptField().setFocus();
        QTest::keyClicks(&sheet->promptField(), text);
    }
    // Types a prompt, sends it with Return and waits for its proposal to show.
    bool ask(const QString& text) {
        type(text);
        QTest::keyClick(&sheet->promptField(), Qt::Key_Return);
        return shown();
    }
};

TEST(GradeStudioSheet, OpensAnalysingThenShowsTheProposal) {
    SheetFixture f;
    f.open();
    EXPECT_GE(f.dialog->minimumWidth(), 792);
    EXPECT_GE(f.dialog->minimumHeight(), 522);
    EXPECT_EQ(f.dialog->size(), QSize(884, 568));
    // The main executor hasn't been driven since the sheet opened, so the analysis can't have
    // reported yet. The checks up to f.shown() therefore see the waiting state, and moving them
    // below it would make them fail.
    EXPECT_EQ(f.sheet->previewBox().busyText(), QString::fromUtf8("Analyzing the frame\xE2\x80\xA6"));
    EXPECT_EQ(f.sheet->contentPage(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(f.sheet->modeButton(i).isEnabled()) << i;
    EXPECT_FALSE(f.sheet->strength().slider().isEnabled());
    EXPECT_EQ(f.sheet->strength().percentText(), QStringLiteral("100%"));
    EXPECT_FALSE(f.sheet->saveButton().isEnabled());
    EXPECT_EQ(f.sheet->saveButton().text(), QStringLiteral("Save as Version B"));
    EXPECT_EQ(f.sheet->versionNote().text(), QStringLiteral("Version A stays unchanged."));
    EXPECT_EQ(f.sheet->privacyButton().text(), QStringLiteral("On this computer"));
    ASSERT_TRUE(f.sheet->privacyButton().menu());
    EXPECT_EQ(f.sheet->privacyButton().menu()->actions().size(), 3);  // two notes and a divider

    ASSERT_TRUE(f.shown());
    EXPECT_TRUE(f.sheet->previewBox().busyText().isEmpty());
    EXPECT_FALSE(f.sheet->previewBox().wipe().after().isNull());
    EXPECT_EQ(f.sheet->previewBox().wipe().mode(), GradeViewMode::split);
    EXPECT_EQ(f.sheet->previewBox().wipe().beforeChip(), QString::fromUtf8("Before \xC2\xB7 A"));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(f.sheet->modeButton(i).isEnabled()) << i;
    // Button 1 is Split, the mode the wipe reported above, and button 2, clicked below, is After.
    EXPECT_TRUE(f.sheet->modeButton(1).isChecked());
    // isHidden tells whether the widget itself was hidden, whatever the state of its parents, so
    // it can be checked without regard to the window.
    EXPECT_FALSE(f.sheet->dragHint().isHidden());
    EXPECT_TRUE(f.sheet->card(0).selected());
    EXPECT_FALSE(f.sheet->card(1).selected());
    EXPECT_TRUE(f.sheet->strength().slider().isEnabled());
    EXPECT_FALSE(f.sheet->summary().source().isHidden());
    EXPECT_TRUE(f.sheet->summary().source().text().endsWith(QStringLiteral("Local prompts")));

    // The mode row writes the model's mode; "Drag to compare" only shows in Split.
    f.sheet->modeButton(2).click();
    EXPECT_EQ(f.model().mode(), GradeViewMode::after);
    EXPECT_TRUE(f.sheet->dragHint().isHidden());
}

TEST(GradeStudioSheet, TypingClearsTheProposalAndReturnPreviewsWithoutSaving) {
    SheetFixture f;
    f.open();
    ASSERT_TRUE(f.shown());
    EXPECT_FALSE(f.sheet->previewButton().isEnabled()) << "an empty prompt";
    f.type(QStringLiteral("   "));
    EXPECT_FALSE(f.sheet->previewButton().isEnabled()) << "spaces ask for nothing";
    // Blank text still counts as an edit: the opening proposal's request, picture and card
    // selection are all gone, though spaces can't start a new one.
    EXPECT_FALSE(f.model().request());
    EXPECT_TRUE(f.sheet->previewBox().wipe().after().isNull());
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(f.sheet->modeButton(i).isEnabled()) << i;
    EXPECT_FALSE(f.sheet->card(0).selected());
    QTest::keyClick(&f.sheet->promptField(), Qt::Key_Return);
    EXPECT_FALSE(f.model().request());

    // The field and the model are both emptied, so the next text doesn't follow the three spaces
    // and the two start from the same prompt.
    f.sheet->promptField().clear();
    f.model().setPrompt("");
    f.type(QStringLiteral("much warmer, lift shadows, more contrast"));
    EXPECT_TRUE(f.sheet->previewButton().isEnabled());
    EXPECT_EQ(f.sheet->summary().hint().text(), QStringLiteral("Press Return to preview your prompt."));
    QTest::keyClick(&f.sheet->promptField(), Qt::Key_Return);
    ASSERT_TRUE(f.model().request());
    EXPECT_FALSE(f.model().promptFocused());
    ASSERT_TRUE(f.shown());
    EXPECT_FALSE(f.studio->canUndo()) << "Return never saves";
    EXPECT_TRUE(f.sheet->saveButton().isEnabled());

    // The summary shows the first two lines and counts the rest; the popover lists all.
    const auto lines = f.model().adjustmentLines();
    // With two lines shown, at least three are needed for the count to mean something: three lines
    // give "1 more", five give "3 more".
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(f.sheet->summary().moreText(), QString::number(lines.size() - 2) + QStringLiteral(" more"));
    EXPECT_EQ(f.sheet->summary().adjustmentText(),
              QString::fromStdString(lines[0] + "  \xC2\xB7  " + lines[1]));
    f.sheet->summary().adjustments().click();
    QApplication::processEvents();
    EXPECT_TRUE(f.model().showAdjustments());
    ASSERT_TRUE(f.sheet->summary().popover().isVisible());
    QStringList expected{QStringLiteral("Changes from Version A")};
    for (const auto& line : lines) expected << QString::fromStdString(line);
    EXPECT_EQ(f.sheet->summary().popover().texts(), expected);

    // Escape closes the popover first, and Cancel does the same while it is open.
    QTest::keyClick(&f.sheet->summary().popover(), Qt::Key_Escape);
    EXPECT_FALSE(f.model().showAdjustments());
    EXPECT_EQ(f.finished, 0);
    // Opened through the model this time, so the popover's state is shown to be the model's and
    // not tied to the click on the summary.
    f.model().setShowAdjustments(true);
    f.sheet->cancelButton().click();
    EXPECT_FALSE(f.model().showAdjustments());
    EXPECT_EQ(f.finished, 0);
    f.sheet->cancelButton().click();
    EXPECT_EQ(f.finished, 1);
    EXPECT_FALSE(f.studio->canUndo()) << "Cancel leaves the document unchanged";
}

TEST(GradeStudioSheet, AClickOnTheStrengthTrackJumpsThere) {
    SheetFixture f;
    f.open();
    ASSERT_TRUE(f.shown());
    auto& slider = f.sheet->strength().slider();
    const int w = slider.width();
    ASSERT_GT(w, 20);
    const struct {
        int x;
        // The track has a margin of 10 pixels at each end, so strength is (x - 10) / (w - 20),
        // held between 0 and 1. That is why x = 0 still gives 0 and w - 1 gives 1, and why the
        // width must exceed 20. Strength is kept in hundredths, which can move it by 0.005, so the
        // tolerance lies just above that.
        double strength;
    } cases[] = {{10, 0}, {w - 10, 1}, {w / 2, 0.5}, {0, 0}, {w - 1, 1}};
    for (const auto& c : cases) {
        QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(c.x, slider.height() / 2));
        EXPECT_NEAR(f.model().strength(), c.strength, 0.006) << c.x;
    }
    // The last case left the strength at 1, where a step to the right could change nothing. Back
    // at 0.50, one key press adds 0.01.
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(w / 2, slider.height() / 2));
    QApplication::processEvents();
    EXPECT_EQ(f.sheet->strength().percentText(), QStringLiteral("50%"));
    // The keyboard goes through the slider's value.
    slider.setFocus();
    QTest::keyClick(&slider, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(f.model().strength(), 0.51);
}

TEST(GradeStudioSheet, SavingAndReplacingVersionB) {
    SheetFixture f;
    f.open();
    ASSERT_TRUE(f.ask(QStringLiteral("much warmer")));
    f.sheet->saveButton().click();
    // The shot had no Version B yet, so saving goes through at once, without the alert, and closes
    // the dialog.
    EXPECT_EQ(f.finished, 1);
    ASSERT_TRUE(f.studio->currentFrame()->showsVersionB());
    const Grade b = f.studio->currentFrame()->grade;

    f.open();
    EXPECT_EQ(f.sheet->saveButton().text(), QString::fromUtf8("Replace Version B\xE2\x80\xA6"));
    EXPECT_EQ(f.sheet->versionNote().text(), QStringLiteral("Saving replaces Version B. A stays unchanged."));
    // The opposite of the first prompt, so that the new grade differs from b and the last check
    // can tell a replacement from a save that did nothing.
    ASSERT_TRUE(f.ask(QStringLiteral("much cooler")));
    EXPECT_EQ(f.sheet->previewBox().wipe().beforeChip(), QString::fromUtf8("Before \xC2\xB7 B"));
    f.sheet->saveButton().click();
    // click() has already returned while the alert is up, so the alert doesn't block in a loop of
    // its own and the test can press its buttons.
    ASSERT_TRUE(f.sheet->replaceAlert());
    EXPECT_EQ(f.sheet->replaceAlert()->text(), QStringLiteral("Replace Version B?"));
    EXPECT_TRUE(f.sheet->replaceAlert()->informativeText().endsWith(QStringLiteral("Press Ctrl+Z to undo.")));
    // "Cancel" only closes the alert.
    QAbstractButton* cancel = nullptr;
    // Every button not called "Cancel" lands here, and the assertion after the loop catches either
    // one missing.
    QAbstractButton* replace = nullptr;
    for (QAbstractButton* button : f.sheet->replaceAlert()->buttons())
        (button->text() == QStringLiteral("Cancel") ? cancel : replace) = button;
    ASSERT_TRUE(cancel && replace);
    // Return pressed without reading the alert must not overwrite Version B.
    EXPECT_EQ(f.sheet->replaceAlert()->defaultButton(), cancel);
    cancel->click();
    QApplication::processEvents();
    EXPECT_FALSE(f.model().confirmReplace());
    EXPECT_TRUE(f.studio->currentFrame()->grade == b);
    EXPECT_EQ(f.finished, 1);

    f.sheet->saveButton().click();
    ASSERT_TRUE(f.sheet->replaceAlert());
    // The buttons are looked up again, since the pointers above belong to the alert that was just
    // closed.
    for (QAbstractButton* button : f.sheet->replaceAlert()->buttons())
        if (button->text() == QStringLiteral("Replace Version B")) button->click();
    QApplication::processEvents();
    EXPECT_EQ(f.finished, 2);
    EXPECT_FALSE(f.studio->currentFrame()->grade == b);
}

TEST(GradeStudioSheet, TheReplaceAlertKeepsItsMessageBesideItsEdge) {
    SheetFixture f;
    f.open();
    ASSERT_TRUE(f.ask(QStringLiteral("much warmer")));
    // This first save only creates Version B. Without one the second save would raise no alert to
    // measure.
    f.sheet->saveButton().click();
    f.open();
    ASSERT_TRUE(f.ask(QStringLiteral("much cooler")));
    f.sheet->saveButton().click();
    QMessageBox* alert = f.sheet->replaceAlert();
    ASSERT_TRUE(alert);
    QApplication::processEvents();
    ASSERT_TRUE(alert->isVisible());
    // A width meant for the texts once went to every label of the box, the icon's too,
    // which then stood alone at the left of a wide empty gap.
    auto* message = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    // The name is the one Qt gives the label inside QMessageBox. It isn't part of Qt's documented
    // interface, so a Qt that renames it stops the test here.
    ASSERT_TRUE(message);
    EXPECT_LT(message->mapTo(alert, QPoint(0, 0)).x(), 120);
    // The icon's label holds a pixmap and no text, which is how the loop finds it without knowing
    // its name.
    for (QLabel* label : alert->findChildren<QLabel*>())
        if (label->text().isEmpty() && label->isVisible()) EXPECT_LE(label->width(), 96) << "an empty label stretched";
    EXPECT_LE(alert->width(), 520);
}

TEST(GradeStudioSheet, AChangedShotShowsItsScreen) {
    SheetFixture f;
    f.open();
    ASSERT_TRUE(f.shown());
    // Moves to the second of the two shots opened by the fixture, while the sheet still belongs to
    // the first.
    f.studio->selectAdjacentShot(1);
    QApplication::processEvents();
    EXPECT_EQ(f.sheet->contentPage(), 1);
    EXPECT_FALSE(f.sheet->saveButton().isEnabled());
    EXPECT_FALSE(f.sheet->versionNote().isHidden()) << "header and footer stay";
}

TEST(GradeStudioSheet, PercentagesFollowTheLocale) {
    // A default-constructed QLocale copies the current default. That default is shared by the
    // whole process, so it's put back before the test ends, or later tests would format their
    // numbers in US English.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const QString french = gradePercentText(0.46);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(gradePercentText(0.46), QStringLiteral("46%"));
    EXPECT_EQ(gradePercentText(1), QStringLiteral("100%"));
    QLocale::setDefault(saved);
    // Only the digits are checked, because French sets a space before the percent sign and which
    // space it is depends on the locale data.
    EXPECT_TRUE(french.startsWith(QStringLiteral("46")));
}

}  // namespace
}  // namespace kelmo
