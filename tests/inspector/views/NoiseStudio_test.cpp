/*
 * Drives the Denoise sheet through its widgets and checks what reaches the studio. The fixture
 * opens the sheet in a dialog with a loader that stands in for the full-resolution read; results
 * come in only while events are pumped, so a test looks at the loading state first and waits for a
 * pair before using Apply. From there the tests follow a change to its grade and undo message, or
 * a cancel or failed load to an untouched undo stack.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "ui/LensButton.h"
#include "assist/views/GradeWipe.h"
#include "inspector/views/NoiseNavigator.h"
#include "inspector/views/NoiseStudio.h"
#include "inspector/views/ViewFixtures.h"
#include "platform/core/Problem.h"
#include "platform/dispatch/QueueExecutor.h"

namespace kelmo {
namespace {

// 800 × 600 is larger than the 472 × 346 patch both ways, so the patch keeps its full size and has
// room to move.
Source noisySource(const Frame&, double, double, const CancellationToken&) {
    Source s;
    s.image = pixel::Image::constant({0.3, 0.25, 0.2, 1}).cropped({0, 0, 800, 600});
    return s;
}

// The studio sits in the base, which is built before the dialog and destroyed after it, so it
// outlives the sheet that works on it.
struct Sheet : test::GradingStudio {
    QDialog dialog;
    NoiseStudio* view = nullptr;
    explicit Sheet(std::vector<std::string> names, NoiseReader::Loader loader = noisySource)
        : GradingStudio(std::move(names)) {
        auto state = std::make_unique<DenoiseSheet>(*studio, *studio->currentGradeSnapshot(), 1,
                                                    std::make_shared<NoiseReader>(std::move(loader)),
                                                    QueueExecutor::serial("test.denoise.view"));
        view = new NoiseStudio(std::move(state), &dialog, &dialog);
        dialog.show();
    }
    // A pair counts only when it was made for the patch now chosen; one left from an earlier
    // position does not end the wait. Gives false when the pump runs out of rounds.
    bool awaitPair() {
        return pump([&] {
            const auto& pair = view->state().detail().pair();
            return pair && pair->patch == view->state().patch();
        });
    }
};

TEST(NoiseStudio, ShowsThePhotoSheetAndItsDetail) {
    Sheet f({"a.jpg"});
    EXPECT_EQ(f.view->width(), NoiseStudio::kWidth);
    // Nothing has been pumped yet, so the sheet is still waiting for its first pair and Apply is
    // off.
    EXPECT_TRUE(f.view->loadingLabel()->isVisible());
    EXPECT_EQ(f.view->loadingLabel()->text(), "Loading full resolution…");
    EXPECT_FALSE(f.view->temporalSlider()->isVisibleTo(f.view));
    EXPECT_EQ(f.view->reductionSlider()->value(), 50);
    EXPECT_EQ(f.view->keepDetailSlider()->value(), 60);
    EXPECT_FALSE(f.view->applyButton()->isEnabled());
    ASSERT_TRUE(f.awaitPair());
    EXPECT_FALSE(f.view->loadingLabel()->isVisible());
    EXPECT_TRUE(f.view->wipe()->isVisible());
    // 800 × 600 at 1×: a 472 × 346 patch, one screen pixel per picture pixel.
    EXPECT_EQ(f.view->captionLabel()->text(), "Drag to inspect another area.");
    EXPECT_EQ(f.view->wipe()->size(), QSize(472, 346));
    EXPECT_EQ(f.view->wipe()->mode(), GradeViewMode::split);
    EXPECT_EQ(f.view->wipe()->beforeChip(), "Before · Off");
    EXPECT_EQ(f.view->wipe()->afterChip(), "After");
    EXPECT_TRUE(f.view->applyButton()->isEnabled());
    EXPECT_EQ(f.view->applyButton()->text(), "Apply");
    EXPECT_EQ(f.view->scopePicker()->count(), 1);

    QTest::mouseClick(f.view->presetButton(NoisePreset::strong), Qt::LeftButton);
    // The preset moves the slider from 50 to 85, and the same 85 must be in the shot's grade after
    // Apply.
    EXPECT_EQ(f.view->reductionSlider()->value(), 85);
    EXPECT_FALSE(f.view->applyButton()->isEnabled());  // until the new pair arrives
    ASSERT_TRUE(f.awaitPair());
    QTest::mouseClick(f.view->applyButton(), Qt::LeftButton);
    EXPECT_EQ(f.dialog.result(), QDialog::Accepted);
    EXPECT_EQ(f.shot().grade.reduction, 85);
    EXPECT_EQ(f.studio->message(), "Noise reduction updated · Ctrl+Z to undo");
}

TEST(NoiseStudio, ClipsShowTemporalAndTheNavigatorMovesThePatch) {
    Sheet f({"c.mov", "d.mov"});
    EXPECT_TRUE(f.view->temporalSlider()->isVisibleTo(f.view));
    EXPECT_EQ(f.view->temporalSlider()->value(), 65);
    EXPECT_EQ(f.view->scopePicker()->count(), 2);
    EXPECT_EQ(f.view->scopePicker()->itemText(1), "Whole shoot · 2");
    ASSERT_TRUE(f.awaitPair());
    EXPECT_EQ(f.view->explanationLabel()->text(), "No adjacent frame here. Only spatial cleanup is visible.");
    NoiseNavigator* navigator = f.view->navigator();
    const QRectF picture = navigator->pictureFrame();
    QTest::mousePress(navigator, Qt::LeftButton, {}, picture.topLeft().toPoint());
    // The centre goes right to the corner, but the patch is held inside the picture: its top left
    // meets the picture's instead of half of it hanging outside.
    EXPECT_EQ(f.view->state().model().centerX(), 0);
    EXPECT_EQ(f.view->state().model().centerY(), 0);
    const QRectF patch = navigator->patchFrame();
    EXPECT_NEAR(patch.left(), picture.left(), 0.01);
    EXPECT_NEAR(patch.top(), picture.top(), 0.01);
    // Two targets ask first; Cancel leaves the sheet open with nothing applied.
    f.view->scopePicker()->setCurrentIndex(1);
    // QComboBox sends activated only for a choice made by the user, not for setCurrentIndex, so
    // the test sends it by hand.
    emit f.view->scopePicker()->activated(1);
    ASSERT_TRUE(f.awaitPair());
    EXPECT_EQ(f.view->applyButton()->text(), "Apply to 2");
    QTest::mouseClick(f.view->applyButton(), Qt::LeftButton);
    // The click returns while the question is still open, which lets the test answer it from here.
    ASSERT_TRUE(f.view->confirmation());
    EXPECT_EQ(f.view->confirmation()->text(), "Update 2 active versions?");
    f.view->confirmation()->reject();
    // Lets work queued by the answer run first, so that a late apply would show up in the undo
    // stack.
    QApplication::processEvents();
    EXPECT_TRUE(f.studio->undoStack().empty());
    EXPECT_TRUE(f.dialog.isVisible());
}

TEST(NoiseStudio, CancelIsTheGlassButtonBesideTheProminentApplyAndClosesTheSheet) {
    Sheet f({"a.jpg"});
    LensButton* cancel = f.view->cancelButton();
    EXPECT_EQ(cancel->text(), "Cancel");
    EXPECT_TRUE(cancel->framed());
    EXPECT_FALSE(cancel->prominent());
    EXPECT_EQ(cancel->controlSize(), f.view->applyButton()->controlSize());
    EXPECT_EQ(cancel->height(), f.view->applyButton()->height()) << "the footer's two buttons line up";
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(f.dialog.result(), QDialog::Rejected);
    // Rejected is also the result of a dialog nobody has answered, so it is the hidden dialog that
    // proves the sheet closed.
    EXPECT_FALSE(f.dialog.isVisible());
}

TEST(NoiseStudio, AMissingFileShowsTheLoadSentenceAndKeepsApplyOff) {
    // The return type is written out because a lambda that only throws would otherwise return void
    // and not fit the loader.
    Sheet f({"a.jpg"}, [](const Frame&, double, double, const CancellationToken&) -> Source {
        throw Problem("Couldn’t open a.jpg.");
    });
    // Waits for the message, since a failed load brings no pair and awaitPair would use up all its
    // rounds.
    ASSERT_TRUE(f.pump([&] { return f.view->state().detail().message().has_value(); }));
    EXPECT_TRUE(f.view->messageLabel()->isVisible());
    EXPECT_EQ(f.view->messageLabel()->text(), "Couldn’t open a.jpg.");
    EXPECT_FALSE(f.view->loadingLabel()->isVisible());
    EXPECT_FALSE(f.view->applyButton()->isEnabled());
    // A disabled button ignores the click, so neither the grade nor the undo stack may change.
    QTest::mouseClick(f.view->applyButton(), Qt::LeftButton);
    EXPECT_FALSE(f.shot().grade.reduction);
    EXPECT_TRUE(f.studio->undoStack().empty());
}

}  // namespace
}  // namespace kelmo
