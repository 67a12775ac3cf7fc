/*
 * Runs the whole inspector offscreen against a studio with grey pictures and a clock moved by
 * hand. Input goes in as mouse events, menu triggers, accessibility actions or direct commits, and
 * the resulting grade, undo stack and widget texts are read back. A test normally opens a set,
 * calls make() and then settle() after changes the widgets must follow. Edits close together in
 * time may share an undo step, so the clock is advanced wherever steps are counted separately.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "ui/ElidedLabel.h"
#include "ui/LensButton.h"
#include "inspector/views/AdjustmentRow.h"
#include "inspector/views/Inspector.h"
#include "inspector/views/InspectorFixtures.h"
#include "inspector/views/InspectorGather.h"
#include "inspector/views/LookGrid.h"
#include "inspector/views/PanelButton.h"
#include "records/JsonCoding.h"

namespace kelmo {
namespace {

using test::InspectorStudio;

// The panel at the desk's width, laid out and shown offscreen; the sheet actions
// count how often they ran.
struct Panel : InspectorStudio {
    // One counter per entry of InspectorActions, in the order the entries are passed.
    std::array<int, 5> opened{};
    // Declared in the derived struct, so it is destroyed before the studio it refers to.
    std::unique_ptr<Inspector> inspector;

    // Kept apart from construction so that a test can open a set and adjust the view state before
    // the panel is first built.
    void make() {
        inspector = std::make_unique<Inspector>(*studio, InspectorActions{
                                                             [this] { ++opened[0]; },
                                                             [this] { ++opened[1]; },
                                                             [this] { ++opened[2]; },
                                                             [this] { ++opened[3]; },
                                                             [this] { ++opened[4]; },
                                                         });
        inspector->resize(294, 1400);
        inspector->show();
        settle();
    }
    // The first refresh can show or hide rows, the events then carry out layout and pending work,
    // and the second refresh picks up whatever those events changed.
    void settle() {
        inspector->refresh();
        QApplication::processEvents();
        inspector->refresh();
    }
    // Strength is not among the indexed rows and has its own accessor. For the rest the enum value
    // is the index, so the order of AdjustmentField and of the rows must agree.
    AdjustmentRow& row(AdjustmentField field) {
        if (field == AdjustmentField::mix) return *inspector->strengthRow();
        return *inspector->adjustmentRow(std::size_t(field));
    }
    // The height is the middle of the track, so a press lands on it; x may lie outside the row, as
    // the drags past the ends need.
    QPoint onTrack(AdjustmentRow& row, double x) { return QPoint(int(x), row.trackRect().center().y()); }
    // Finds the tile's place by name, as the order changes between built-in and imported looks.
    // The ASSERT returns from this helper alone, not from the calling test.
    void clickTile(const std::string& name) {
        LookGrid& grid = *inspector->lookGrid();
        const auto& names = grid.looks();
        const auto at = std::find(names.begin(), names.end(), name);
        ASSERT_NE(at, names.end()) << name;
        QTest::mouseClick(&grid, Qt::LeftButton, {}, grid.tileRect(std::size_t(at - names.begin())).center());
        settle();
    }
    // Matches the exact text and gives null when there is no such entry. Callers use the result at
    // once, so a renamed entry stops the test with a crash rather than a failed check.
    QAction* menuAction(QMenu& menu, const QString& text) {
        for (QAction* action : menu.actions())
            if (action->text() == text) return action;
        return nullptr;
    }
};

TEST(Inspector, ADragIsOneUndoStepAndRefreshesTheTilesOnce) {
    Panel f;
    ASSERT_TRUE(f.open(3));
    f.make();
    AdjustmentRow& exposure = f.row(AdjustmentField::exposure);
    const QRect track = exposure.trackRect();
    // Undo steps and tile version are compared with these starting values, so earlier edits do not
    // matter.
    const std::size_t steps = f.studio->undoStack().size();
    const auto tiles = f.studio->lookVersion();

    // Two seconds of steady movement to the right, one change every 0.1 s.
    const int from = track.left() + track.width() / 2;
    QTest::mousePress(&exposure, Qt::LeftButton, {}, f.onTrack(exposure, from));
    // The 20 moves cover 2 s of the studio's clock, longer than the 1 s that setGrade() lets pass
    // to separate edits. The drag must still be one step, so time alone may not split it.
    for (int i = 1; i <= 20; ++i) {
        f.main.advance(seconds(0.1));
        QTest::mouseMove(&exposure, f.onTrack(exposure, from + i * 3));
    }
    EXPECT_EQ(f.studio->lookVersion(), tiles);  // not while dragging
    // Released where the last move ended, 20 * 3 = 60 pixels along, so letting go adds no change
    // of value.
    QTest::mouseRelease(&exposure, Qt::LeftButton, {}, f.onTrack(exposure, from + 60));
    const double dragged = f.shot().grade.exposure;
    EXPECT_GT(dragged, 1);
    EXPECT_DOUBLE_EQ(dragged, std::round(dragged * 100) / 100);  // hundredths
    EXPECT_EQ(f.studio->undoStack().size(), steps + 1);
    // The tiles are redone once, on release, whatever the number of moves.
    EXPECT_EQ(f.studio->lookVersion(), tiles + 1);
    EXPECT_TRUE(differsFromDefault(AdjustmentField::exposure, exposure.value()));

    f.studio->stepHistory(false);
    EXPECT_EQ(f.shot().grade.exposure, 0);
}

// The range is uneven, -50 to 75, so each end is checked separately. The value is also read in
// mid-drag: the grade follows the mouse before the button is released.
TEST(Inspector, DraggingPastTheEndsHoldsShadowsToItsRange) {
    Panel f;
    ASSERT_TRUE(f.open(1));
    f.make();
    AdjustmentRow& shadows = f.row(AdjustmentField::shadows);
    QTest::mousePress(&shadows, Qt::LeftButton, {}, f.onTrack(shadows, 20));
    QTest::mouseMove(&shadows, f.onTrack(shadows, -300));
    EXPECT_EQ(f.shot().grade.shadows, -50);
    QTest::mouseMove(&shadows, f.onTrack(shadows, shadows.width() + 300));
    QTest::mouseRelease(&shadows, Qt::LeftButton, {}, f.onTrack(shadows, shadows.width() + 300));
    EXPECT_EQ(f.shot().grade.shadows, 75);
    EXPECT_EQ(shadows.valueText(), "75");
}

TEST(Inspector, CommittedValuesAndTheirTexts) {
    Panel f;
    ASSERT_TRUE(f.open(1));
    f.make();
    EXPECT_EQ(f.row(AdjustmentField::exposure).valueText(), "+0.00 EV");
    // Goes straight to the studio, past the row. Exposure is stored in hundredths, so 1.234
    // becomes 1.23, and the row shows it without a settle().
    commitAdjustment(*f.studio, adjustmentSpec(AdjustmentField::exposure), 1.234);
    EXPECT_EQ(f.shot().grade.exposure, 1.23);
    EXPECT_EQ(f.row(AdjustmentField::exposure).valueText(), "+1.23 EV");

    Grade grade = f.shot().grade;
    grade.look = "Honey";
    grade.warmth = -0.4;  // left by another command
    f.setGrade(grade);
    f.settle();
    // A look other than Clean brings out the strength row, once the panel has refreshed.
    ASSERT_FALSE(f.inspector->strengthRow()->isHidden());
    EXPECT_EQ(f.row(AdjustmentField::mix).valueText(), "100%");
    // Strength is stored as a fraction in hundredths and shown in percent: 0.256 becomes 0.26 and
    // reads 26%.
    commitAdjustment(*f.studio, strengthSpec("Strength"), 0.256);
    EXPECT_EQ(f.shot().grade.mix, 0.26);
    EXPECT_EQ(f.row(AdjustmentField::mix).valueText(), "26%");
    // The text rounds -0.4 to "0", but the field still differs from its default, because that test
    // uses the stored value and not the text.
    EXPECT_EQ(f.row(AdjustmentField::warmth).valueText(), "0");
    EXPECT_TRUE(differsFromDefault(AdjustmentField::warmth, f.row(AdjustmentField::warmth).value()));
}

TEST(Inspector, AccessibilityStepsAtTheEndAddNoUndoStep) {
    Panel f;
    ASSERT_TRUE(f.open(1));
    f.make();
    Grade grade = f.shot().grade;
    // Just below the upper end of 7. One step is 0.14, as the decrease at the end shows (7 to
    // 6.86), so the first increase would reach 7.04 and is held to 7.
    grade.exposure = 6.9;
    f.setGrade(grade);
    AdjustmentRow& exposure = f.row(AdjustmentField::exposure);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&exposure);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), "Exposure");
    // The row presents itself as a single element with a value, not as a container of parts.
    EXPECT_EQ(element->childCount(), 0);
    QAccessibleActionInterface* actions = element->actionInterface();
    ASSERT_NE(actions, nullptr);
    const std::size_t steps = f.studio->undoStack().size();
    const auto tiles = f.studio->lookVersion();
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(f.shot().grade.exposure, 7);
    EXPECT_EQ(element->text(QAccessible::Value), "+7.00 EV");
    EXPECT_EQ(f.studio->undoStack().size(), steps + 1);
    // Without this pause the second increase could join the first one's undo step, and the
    // unchanged count would prove nothing.
    f.main.advance(seconds(1));
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(f.shot().grade.exposure, 7);
    EXPECT_EQ(f.studio->undoStack().size(), steps + 1);
    EXPECT_EQ(f.studio->lookVersion(), tiles + 2);  // every step ends with the tiles
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(f.shot().grade.exposure, 6.86);
}

TEST(Inspector, DoubleClickingContrastLeavesNoContrastInTheSavedGrade) {
    Panel f;
    ASSERT_TRUE(f.open(1));
    f.make();
    Grade grade = f.shot().grade;
    grade.setContrast(35);
    f.setGrade(grade);
    AdjustmentRow& contrast = f.row(AdjustmentField::contrast);
    const std::size_t steps = f.studio->undoStack().size();
    // Four pixels below the top edge at half the width, so the row itself takes the double-click.
    QTest::mouseDClick(&contrast, Qt::LeftButton, {}, QPoint(contrast.width() / 2, 4));
    // Resetting removes the optional value instead of storing 0, and an unset value is left out of
    // the JSON altogether.
    EXPECT_FALSE(f.shot().grade.contrastAmount.has_value());
    EXPECT_EQ(encodeJson(f.shot().grade).find("contrastAmount"), std::string::npos);
    EXPECT_EQ(f.studio->undoStack().size(), steps + 1);
    EXPECT_EQ(contrast.toolTip(), "Double-click to reset contrast");
}

// The grade sets fields from several tools, among them crop, masks and noise reduction, so a reset
// that covered just the sliders would fail the comparison with Grade{}. One undo must bring all of
// it back.
TEST(Inspector, ResetClearsTheWholeGradeAsOneStep) {
    Panel f;
    ASSERT_TRUE(f.open(1));
    f.make();
    Grade grade;
    grade.look = "Mist";
    grade.mix = 0.5;
    grade.exposure = 1;
    grade.camera = "Dusk";
    grade.crop = Framing{};
    grade.masks = std::vector<LocalMask>{LocalMask{}};
    grade.reduction = 20;
    f.setGrade(grade);
    const std::size_t steps = f.studio->undoStack().size();
    QTest::mouseClick(f.inspector->resetButton(), Qt::LeftButton);
    EXPECT_EQ(f.shot().grade, Grade{});
    EXPECT_EQ(f.studio->undoStack().size(), steps + 1);
    f.studio->stepHistory(false);
    EXPECT_EQ(f.shot().grade, grade);
}

TEST(Inspector, BuiltInTilesInOrderAndChoosingALook) {
    Panel f;
    ASSERT_TRUE(f.open(1));
    f.studio->view().setShowCustom(true);  // without imports the built-in looks show anyway
    f.make();
    const std::vector<std::string> builtIn = {"Clean", "Winter", "Honey", "Chrome", "Mist", "Mono"};
    EXPECT_EQ(f.inspector->lookGrid()->looks(), builtIn);
    EXPECT_TRUE(f.inspector->picker()->isHidden());
    EXPECT_TRUE(f.inspector->strengthRow()->isHidden());
    EXPECT_EQ(f.inspector->lookGrid()->selected(), "Clean");

    // clickTile settles afterwards, so the strength row and the selection below are already up to
    // date.
    f.clickTile("Winter");
    EXPECT_EQ(f.shot().grade.look, "Winter");
    EXPECT_EQ(f.inspector->lookGrid()->selected(), "Winter");
    ASSERT_FALSE(f.inspector->strengthRow()->isHidden());
    EXPECT_EQ(f.inspector->strengthRow()->label(), "Strength");
    EXPECT_EQ(f.inspector->strengthRow()->valueText(), "100%");

    // Honey at 40 %, chosen again: back to full strength in one step.
    Grade honey = f.shot().grade;
    honey.look = "Honey";
    honey.mix = 0.4;
    // setGrade() also moves the clock on, so the click that follows gets an undo step of its own.
    f.setGrade(honey);
    const std::size_t steps = f.studio->undoStack().size();
    f.clickTile("Honey");
    EXPECT_EQ(f.shot().grade.mix, 1);
    EXPECT_EQ(f.studio->undoStack().size(), steps + 1);

    // Clean is the state without a look and so has no strength to set.
    f.clickTile("Clean");
    EXPECT_TRUE(f.inspector->strengthRow()->isHidden());
}

TEST(Inspector, TilesAreSelectableButtonsForAssistiveTechnology) {
    Panel f;
    ASSERT_TRUE(f.open(1));
    f.make();
    f.clickTile("Winter");
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(f.inspector->lookGrid());
    ASSERT_NE(grid, nullptr);
    // The grid paints its tiles itself, yet each one is offered to assistive technology as a
    // child, in the order shown.
    ASSERT_EQ(grid->childCount(), 6);
    for (int i = 0; i < 6; ++i) {
        QAccessibleInterface* tile = grid->child(i);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->role(), QAccessible::Button);
        // Comparing with the name check for every tile proves both that Winter is selected and
        // that no other tile is.
        EXPECT_EQ(tile->state().selected, tile->text(QAccessible::Name) == "Winter") << i;
    }
    QAccessibleInterface* mono = grid->child(5);
    EXPECT_EQ(mono->text(QAccessible::Name), "Mono");
    ASSERT_NE(mono->actionInterface(), nullptr);
    // Pressing through the accessibility interface has to change the grade just as a click does.
    // No settle() is needed, because the grade is read and not a widget.
    mono->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(f.shot().grade.look, "Mono");
}

TEST(Inspector, ImportedLooksPickerMenuAndCameraInput) {
    Panel f;
    ASSERT_TRUE(f.open(1));
    f.make();
    // Given out of order on purpose of the check below: the panel lists imported looks by name,
    // Amber, Dusk, Teal.
    ASSERT_TRUE(f.importLooks({f.cubeFile("Teal"), f.cubeFile("Amber"), f.cubeFile("Dusk")}));
    f.settle();
    const std::vector<std::string> imported = {"Amber", "Dusk", "Teal"};
    EXPECT_FALSE(f.inspector->picker()->isHidden());
    EXPECT_EQ(f.inspector->importedSegment()->text(), "Imported (3)");
    EXPECT_TRUE(f.inspector->importedSegment()->isChecked());
    EXPECT_FALSE(f.inspector->builtInSegment()->isChecked());
    EXPECT_EQ(f.inspector->lookGrid()->looks(), imported);
    EXPECT_EQ(f.shot().grade.look, "Clean");  // three imported: none applied

    // Choosing a segment changes the view's showCustom, and the grid's contents follow from that
    // on the next refresh.
    QTest::mouseClick(f.inspector->builtInSegment(), Qt::LeftButton);
    f.settle();
    EXPECT_FALSE(f.studio->view().showCustom());
    EXPECT_TRUE(f.inspector->builtInSegment()->isChecked());
    EXPECT_FALSE(f.inspector->importedSegment()->isChecked());
    EXPECT_EQ(f.inspector->lookGrid()->looks().size(), 6u);

    // The LUT menu as it opens: browse, import, the imported looks, the camera submenu.
    QMenu& menu = *f.inspector->lutMenu();
    // The menu's entries are made by this call, so it must run before they are read and again
    // after changes to the looks or the grade.
    f.inspector->rebuildLUTMenu();
    QStringList texts;
    for (QAction* action : menu.actions()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(texts, (QStringList{"Browse local LUTs…", "Import .cube looks…", "Amber", "Dusk", "Teal", "-",
                                  "Camera conversion"}));
    // A submenu hangs on its action, so the entry is looked up by its text first and then asked
    // for its menu.
    QMenu* camera = f.menuAction(menu, "Camera conversion")->menu();
    ASSERT_NE(camera, nullptr);
    QStringList cameraTexts;
    for (QAction* action : camera->actions()) cameraTexts << action->text();
    EXPECT_EQ(cameraTexts,
              (QStringList{"None", "Browse local LUTs…", "Import input LUT…", "Amber", "Dusk", "Teal"}));

    // A menu look applies at full strength and switches the picker.
    f.menuAction(menu, "Teal")->trigger();
    f.settle();
    EXPECT_EQ(f.shot().grade.look, "Teal");
    EXPECT_TRUE(f.inspector->importedSegment()->isChecked());
    EXPECT_EQ(f.inspector->strengthRow()->label(), "Teal");

    // Dusk as the camera input: its row shows, and its tile is refused.
    f.inspector->rebuildLUTMenu();
    f.menuAction(*f.menuAction(menu, "Camera conversion")->menu(), "Dusk")->trigger();
    f.settle();
    EXPECT_EQ(f.shot().grade.camera, "Dusk");
    ASSERT_FALSE(f.inspector->inputLUTRow()->isHidden());
    EXPECT_EQ(f.inspector->inputLUTName()->text(), "Dusk");
    // The full grade is kept, so the refused click is shown to change nothing at all, not just to
    // leave the look alone.
    const Grade before = f.shot().grade;
    f.clickTile("Dusk");
    EXPECT_EQ(f.shot().grade, before);
    EXPECT_EQ(f.studio->message(), "Already applied as the camera input");
    // Removing the input clears the optional camera field, and the row that named it disappears
    // with it.
    QTest::mouseClick(f.inspector->removeInputLUTButton(), Qt::LeftButton);
    f.settle();
    EXPECT_FALSE(f.shot().grade.camera.has_value());
    EXPECT_TRUE(f.inspector->inputLUTRow()->isHidden());

    // Browse opens the look browser; the camera submenu's browse the camera one.
    QTest::mouseClick(f.inspector->browseButton(), Qt::LeftButton);
    EXPECT_EQ(f.studio->view().lutBrowser(), LUTRole::look);
}

TEST(Inspector, OneImportedLookIsAppliedAMalformedOneChangesNothing) {
    Panel f;
    ASSERT_TRUE(f.open(1));
    f.make();
    Grade grade = f.shot().grade;
    grade.exposure = 0.5;
    f.setGrade(grade);
    // importLooks() waits until importing has ended, whether it succeeded or not. The ASSERT
    // therefore passes for the broken file too, and the failure is read from the issue.
    ASSERT_TRUE(f.importLooks({f.cubeFile("Broken", false)}));
    f.settle();
    ASSERT_TRUE(f.studio->issue());
    // rfind with position 0 can match just at the start, so this tests the beginning of the
    // message and leaves the detail after it open.
    EXPECT_EQ(f.studio->issue()->rfind("Couldn’t load Broken.cube.", 0), 0u) << *f.studio->issue();
    EXPECT_EQ(f.shot().grade, grade);
    EXPECT_TRUE(f.inspector->picker()->isHidden());
    EXPECT_EQ(f.inspector->lookGrid()->looks().size(), 6u);

    // Clears the first import's issue before the next import begins.
    f.studio->setIssue(std::nullopt);
    ASSERT_TRUE(f.importLooks({f.cubeFile("Dusk")}));
    f.settle();
    EXPECT_EQ(f.inspector->importedSegment()->text(), "Imported (1)");
    // A single imported look is applied at once, unlike the three in the test above, which left
    // Clean in place.
    EXPECT_EQ(f.shot().grade.look, "Dusk");
    EXPECT_EQ(f.inspector->lookGrid()->selected(), "Dusk");
}

TEST(Inspector, EntriesToolsAndTheirActions) {
    Panel f;
    ASSERT_TRUE(f.open(2));
    f.make();
    EXPECT_FALSE(f.inspector->visualGradeButton()->prominent());
    // isVisibleTo() asks whether the button would show if the inspector did, so the result does
    // not depend on windows further out.
    EXPECT_TRUE(f.inspector->gradeShootButton()->isVisibleTo(f.inspector.get()));
    QTest::mouseClick(f.inspector->visualGradeButton(), Qt::LeftButton);
    QTest::mouseClick(f.inspector->gradeShootButton(), Qt::LeftButton);
    QTest::mouseClick(f.inspector->toolButton(0), Qt::LeftButton);
    QTest::mouseClick(f.inspector->toolButton(1), Qt::LeftButton);
    QTest::mouseClick(f.inspector->toolButton(2), Qt::LeftButton);
    // Denoise, Crop and Masks open the noise, crop and masks sheets.
    EXPECT_EQ(f.opened, (std::array<int, 5>{1, 1, 1, 1, 1}));

    Grade grade = f.shot().grade;
    // A default Framing is enough: the tool lights up because a crop is present, whatever its
    // values.
    grade.crop = Framing{};
    f.setGrade(grade);
    f.settle();
    EXPECT_TRUE(f.inspector->toolButton(1)->active());
    EXPECT_FALSE(f.inspector->toolButton(0)->active());
}

TEST(Inspector, MatchMenuPassesEachMode) {
    Panel f;
    ASSERT_TRUE(f.open(3));
    f.make();
    EXPECT_TRUE(f.inspector->matchButton()->isEnabled());
    EXPECT_EQ(f.inspector->matchButton()->text(), "Match set");
    EXPECT_TRUE(f.inspector->matchButton()->prominent());
    QStringList texts;
    for (QAction* action : f.inspector->matchMenu()->actions()) texts << action->text();
    EXPECT_EQ(texts, (QStringList{"Match exposure, color and look", "Match exposure only", "Apply look only",
                                  "Copy adjustments exactly"}));

    // Runs one way of matching: an entry of the menu by its text, or the button itself for a null
    // text. The clock moves on first to part the edits, and the wait covers work that goes on
    // after the click returns.
    auto run = [&](const char* text) {
        f.main.advance(seconds(1));
        if (text) f.menuAction(*f.inspector->matchMenu(), text)->trigger();
        else QTest::mouseClick(f.inspector->matchButton(), Qt::LeftButton);
        return f.main.runUntil([&] { return !f.studio->busy(); });
    };
    // The return type is deduced without a reference, so callers get a copy of the grade. It does
    // not follow later matches, which is why other() is called anew for each check.
    auto other = [&](std::size_t i) { return f.studio->album().items[i].grade; };
    Grade reference = f.shot().grade;
    reference.look = "Mono";
    reference.mix = 0.7;
    reference.exposure = 1.5;
    // Shot 0 is current and serves as the reference; shots 1 and 2 are the targets.
    f.setGrade(reference);

    // The button: exposure, colour and look.
    ASSERT_TRUE(run(nullptr));
    EXPECT_EQ(other(1).look, "Mono");
    EXPECT_EQ(other(2).mix, 0.7);

    // Exposure only: the others keep their looks.
    reference.look = "Chrome";
    f.setGrade(reference);
    ASSERT_TRUE(run("Match exposure only"));
    EXPECT_EQ(other(1).look, "Mono");

    // Look only: the look and its strength, nothing else.
    Grade held = other(1);
    // Far from the reference's 1.5, so that a look match that touched exposure would be noticed.
    held.exposure = -2;
    // Puts the altered grade on shot 1 without selecting it. The lambda runs at once and returns
    // an edited copy of the album, which then becomes the studio's.
    f.studio->setAlbum([&] {
        Session s = f.studio->album();
        Frame shot = s.items[1];
        shot.grade = held;
        s.items.set(1, shot);
        return s;
    }());
    ASSERT_TRUE(run("Apply look only"));
    // The look comes from the reference's second grade and the strength of 0.7 with it, while the
    // exposure of -2 stays.
    EXPECT_EQ(other(1).look, "Chrome");
    EXPECT_EQ(other(1).mix, 0.7);
    EXPECT_EQ(other(1).exposure, -2);

    // Copy exactly: the reference's adjustments.
    ASSERT_TRUE(run("Copy adjustments exactly"));
    // The -2 set by hand is replaced with the reference's own 1.5, so this mode takes the number
    // as it stands.
    EXPECT_EQ(other(1).exposure, 1.5);
    EXPECT_EQ(other(2).exposure, 1.5);
}

TEST(Inspector, PlayingAndChoosingRows) {
    Panel f;
    ASSERT_TRUE(f.open(3));
    f.make();
    EXPECT_TRUE(f.inspector->statusRow()->isHidden());
    f.studio->view().setChoosing(true);
    // All three shots are marked, the current one among them, so the button counts 3 and the row 2
    // targets.
    f.studio->view().setMarked({f.studio->album().items[0].url, f.studio->album().items[1].url,
                                f.studio->album().items[2].url});
    f.settle();
    EXPECT_FALSE(f.inspector->statusRow()->isHidden());
    EXPECT_EQ(f.inspector->referenceName()->text(), "IMG_0.jpg");
    EXPECT_EQ(f.inspector->targetCount()->text(), "→  2 targets");
    EXPECT_EQ(f.inspector->matchButton()->text(), "Match selection (3)");

    // The choice stays as it was, but playback takes precedence over it: the button's text changes
    // from the selection to the pause hint, and matching, its menu and Auto are off.
    f.studio->view().setPlaying(true);
    f.settle();
    EXPECT_EQ(f.inspector->matchButton()->text(), "Pause to match");
    EXPECT_FALSE(f.inspector->matchButton()->isEnabled());
    EXPECT_FALSE(f.inspector->matchChoicesButton()->isEnabled());
    EXPECT_EQ(f.inspector->visualGradeButton()->text(), "Pause first");
    EXPECT_FALSE(f.inspector->autoButton()->isEnabled());
}

TEST(Inspector, TheLookGridPaintsOnlyVisibleTiles) {
    Panel f;
    ASSERT_TRUE(f.open(1));
    f.make();
    LookGrid& grid = *f.inspector->lookGrid();
    std::vector<std::string> many;
    // Starting at 100 keeps every name at three digits, and 64 looks make the grid far taller than
    // the strip painted below.
    for (int i = 0; i < 64; ++i) many.push_back("Look " + std::to_string(100 + i));
    grid.setLooks(many, "Look 100");
    // The height follows from the width, so the grid is large enough to hold every tile without a
    // scroll area.
    grid.resize(258, grid.heightForWidth(258));
    QImage image(grid.size(), QImage::Format_ARGB32_Premultiplied);
    // Just the top 80 pixels are asked for. At most three tiles may be painted for them; painting
    // all 64 here would make long lists slow to scroll.
    grid.render(&image, QPoint(), QRegion(0, 0, 258, 80));
    EXPECT_GT(grid.paintedTiles(), 0u);
    EXPECT_LE(grid.paintedTiles(), 3u);
    grid.render(&image);
    // The counter covers the latest paint alone: if it added up, the tiles of the strip would push
    // it above 64.
    EXPECT_EQ(grid.paintedTiles(), 64u);
}

}  // namespace
}  // namespace kelmo

namespace kelmo {
namespace {

// The section shows when two conditions hold together: a camera widget has been given and the
// current shot is a clip. The test meets them one after the other and then selects a photo to
// break the second.
TEST(InspectorCamera, TheCameraSectionShowsForClipsOnly) {
    test::InspectorStudio f;
    Session session;
    session.items.push_back(Frame{Url::fromFilePath("/set/A.MOV")});
    session.items.push_back(Frame{Url::fromFilePath("/set/b.jpg")});
    session.selected = session.items[0].url;
    f.studio->replaceSession(session);
    // The sheet actions are left empty, as nothing here clicks an entry that would call them.
    Inspector inspector(*f.studio, {});
    inspector.resize(294, 1200);
    inspector.show();
    inspector.refresh();
    EXPECT_TRUE(inspector.cameraSlot()->isHidden());  // nothing given yet
    // Created without a parent; setCameraSection() puts it into the slot, which from then on owns
    // it and deletes it with the inspector.
    auto* section = new QWidget;
    inspector.setCameraSection(section);
    EXPECT_FALSE(inspector.cameraSlot()->isHidden());
    EXPECT_EQ(section->parentWidget(), inspector.cameraSlot());
    EXPECT_FALSE(inspector.scrollContent()->isEnabled());  // no decoded picture yet
    // The session was never decoded, so the selection alone decides here, and the slot hides
    // although the section is still in it.
    f.studio->selectItem(session.items[1].url);
    inspector.refresh();
    EXPECT_TRUE(inspector.cameraSlot()->isHidden());
}

}  // namespace
}  // namespace kelmo
