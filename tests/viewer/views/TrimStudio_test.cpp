/*
 * Runs the trim sheet in a real dialog over a studio with two clips, using a fake player and a
 * frame source that answers with grey. Marks, steps and scrubbing change the sheet's own edits;
 * the studio's clip changes only on Apply, which adds one undo step if the range differs. Times
 * shown are seconds of a ten-second clip, while cursor and player positions are fractions of it.
 * One executor serves both the main thread and the frame reader, so pictures arrive only when a
 * test pumps it. Key presses are sent after the dialog has been made the active window.
 */
#include "viewer/views/TrimStudio.h"

#include "ui/LensButton.h"
#include "ui/TestApplication.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "studio/Studio.h"
#include "support/InstantSource.h"
#include "support/ShowingPlayer.h"
#include "viewer/views/TrimFilmstrip.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

namespace kelmo {
namespace {

using test::ShowingPlayer;

// Answers every ask at once with a grey frame.
class GreyFrames final : public TrimFrameSource {
public:
    // Reports the asked time as the frame's own time, as if the clip had a frame at every instant.
    TrimGrab grab(const MediaTime& time, const MediaTime&, const MediaTime&, const CancellationToken&) override {
        // The crop gives the constant colour a size of 32 × 18; the preview test recognises these
        // frames by that width.
        return {pixel::Image::constant({0.5, 0.5, 0.5, 1}).cropped({0, 0, 32, 18}), time.seconds()};
    }
};

// Members are destroyed in reverse order, so the dialog with the sheet goes before the studio, and
// the executor goes last.
struct Sheet {
    ManualMainExecutor main;
    // The studio's player is kept apart from the sheet's, so checks on player see only what the
    // sheet started.
    std::shared_ptr<ShowingPlayer> mainPlayer = std::make_shared<ShowingPlayer>();
    std::shared_ptr<ShowingPlayer> player = std::make_shared<ShowingPlayer>();
    // An aliasing pointer with no owner: it refers to main without keeping it alive or deleting
    // it. Reader tasks therefore wait on main with everything else.
    std::shared_ptr<Executor> queue{std::shared_ptr<Executor>(), &main};
    std::unique_ptr<Studio> studio;
    std::unique_ptr<QDialog> dialog;
    // Not owned here; it is usable only as long as the dialog it was made for.
    TrimStudio* trim = nullptr;

    // The cursor is a fraction of the clip: 0.4 opens the sheet at 4.000 s.
    explicit Sheet(std::optional<ClipRange> stored = std::nullopt, double cursor = 0) {
        test::application();
        StudioEnvironment environment{&main, false, nullptr, 8'000'000'000ull};
        environment.loader = test::instantSource(1920, 1080, 160, 90);
        environment.player = mainPlayer;
        studio = std::make_unique<Studio>(environment);
        Frame clip{Url::fromFilePath("/clips/A001.mov")};
        clip.trim = stored;
        // A second clip gives the stale-snapshot test something else to select.
        Frame other{Url::fromFilePath("/clips/B002.mov")};
        Session session;
        session.items = {clip, other};
        studio->replaceSession(session);
        studio->reconcilePreviews();
        // The clip has to be ready before open(), which expects make() to return a sheet.
        EXPECT_TRUE(main.runUntil([&] { return studio->canGradeCurrentShot(); }, seconds(20)));
        studio->view().setCursor(cursor);
        open();
    }
    // Can be called again: the old dialog is destroyed and trim is replaced, while the studio
    // keeps its clip and its undo history.
    void open() {
        dialog = std::make_unique<QDialog>();
        TrimStudio::Options options;
        options.playback = player;
        options.makeReader = [this] {
            return std::make_shared<TrimReader>(
                [](const Url&, const TrimFrameKind&, const CancellationToken&) {
                    return std::make_unique<GreyFrames>();
                },
                queue);
        };
        trim = TrimStudio::make(*studio, *dialog, options);
        EXPECT_TRUE(trim);
    }
    // Qt delivers shortcuts to the active window, so the key tests must wait for activation before
    // they press anything.
    void showActive() {
        dialog->show();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }
    QString label(QLabel* l) const { return l->text(); }
    const TrimEdits& edits() const { return trim->edits(); }
};

TEST(TrimStudio, OpensOnTheWholeClipWithItsControlsNamed) {
    Sheet s(std::nullopt, 0.4);
    EXPECT_EQ(s.trim->keptLabel()->text(), "00:10.000 kept");
    EXPECT_EQ(s.trim->pointLabel(TrimEdits::Point::in)->text(), "00:00.000");
    EXPECT_EQ(s.trim->pointLabel(TrimEdits::Point::out)->text(), "00:10.000");
    EXPECT_EQ(s.trim->currentLabel()->text(), "00:04.000");
    EXPECT_GE(s.dialog->minimumWidth(), 725);
    EXPECT_GE(s.dialog->minimumHeight(), 540);
    EXPECT_EQ(s.dialog->size(), QSize(850, 590));
    EXPECT_EQ(s.trim->stepper(TrimEdits::Point::in)->accessibleName(), "Move in point");
    EXPECT_EQ(s.trim->stepper(TrimEdits::Point::out)->accessibleName(), "Move out point");
    EXPECT_EQ(s.trim->playButton()->toolTip(), "Play trimmed range  Space");
    EXPECT_EQ(s.trim->playButton()->accessibleName(), "Play trimmed range");
    EXPECT_EQ(s.trim->soundButton()->toolTip(), "Toggle preview sound");
    EXPECT_TRUE(s.trim->applyButton()->isEnabled());
    EXPECT_TRUE(s.trim->applyButton()->prominent());

    // The handles, as assistive technology sees them: adjustable timecodes.
    TrimHandle* in = s.trim->filmstrip()->handle(TrimEdits::Point::in);
    EXPECT_EQ(in->size(), QSize(24, 69));
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(in);
    ASSERT_TRUE(access);
    EXPECT_EQ(access->text(QAccessible::Name), "In point");
    EXPECT_EQ(access->text(QAccessible::Value), "00:00.000");
    ASSERT_TRUE(access->actionInterface());
    // One increase moves the point by a single frame of this clip, 0.04 s. The decrease below does
    // the same from the end: 10 - 0.04 = 9.96.
    access->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_DOUBLE_EQ(s.edits().inPoint(), 0.04);
    EXPECT_EQ(access->text(QAccessible::Value), "00:00.040");
    QAccessibleInterface* out = QAccessible::queryAccessibleInterface(s.trim->filmstrip()->handle(TrimEdits::Point::out));
    EXPECT_EQ(out->text(QAccessible::Name), "Out point");
    out->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_DOUBLE_EQ(s.edits().outPoint(), 9.96);
    // 9.96 - 0.04 = 9.92 s is left between the two points.
    EXPECT_EQ(s.trim->keptLabel()->text(), "00:09.920 kept");
}

TEST(TrimStudio, TheKeysMarkPlayAndApplyInTheSheetOnly) {
    Sheet s(std::nullopt, 0.4);
    s.showActive();
    QTest::keyClick(s.dialog.get(), Qt::Key_O);
    // The out point marks the end of the frame under the playhead, so that frame is kept: 4.0 +
    // 0.04 = 4.04. The playhead itself stays at 4.0.
    EXPECT_NEAR(s.edits().outPoint(), 4.04, 1e-9);
    EXPECT_NEAR(s.edits().playhead(), 4.0, 1e-9);
    TrimFilmstrip* strip = s.trim->filmstrip();
    // A fifth of the way along the strip, past its inset, stands for 2.0 s. The position is
    // rounded to a whole pixel, hence the tolerance of one frame on the playhead below.
    const QPoint at(int(std::lround(TrimFilmstrip::kInset + 0.2 * strip->stripWidth())), 35);
    QTest::mousePress(strip, Qt::LeftButton, {}, at);  // a click on the thumbnails scrubs
    QTest::mouseRelease(strip, Qt::LeftButton, {}, at);
    EXPECT_NEAR(s.edits().playhead(), 2.0, 0.04);
    // The in point takes the start of the playhead's frame, with no frame added as the out point
    // has.
    QTest::keyClick(s.dialog.get(), Qt::Key_I);
    EXPECT_NEAR(s.edits().inPoint(), 2.0, 1e-9);

    // Space plays from the in point, within the kept range.
    QTest::keyClick(s.dialog.get(), Qt::Key_Space);
    ASSERT_TRUE(s.player->running);
    EXPECT_DOUBLE_EQ(s.player->shown.position, 0.2);
    // The player is handed the sheet's unsaved range; the studio's clip has no trim yet.
    ASSERT_TRUE(s.player->started.trim);
    EXPECT_NEAR(s.player->started.trim->start, 2.0, 1e-9);
    EXPECT_NEAR(s.player->started.trim->end, 4.04, 1e-9);
    EXPECT_EQ(s.trim->playButton()->accessibleName(), "Pause");
    // 0.5 is 5.0 s, past the out point. The label follows the player as it is, and stopping brings
    // the playhead back to the last kept frame, 4.04 - 0.04 = 4.0.
    s.player->show(0.5);  // shown beyond the last kept frame: the stop clamps
    EXPECT_EQ(s.trim->currentLabel()->text(), "00:05.000");
    QTest::keyClick(s.dialog.get(), Qt::Key_Space);
    EXPECT_FALSE(s.player->running);
    EXPECT_NEAR(s.edits().playhead(), 4.0, 1e-9);
    QTest::keyClick(s.dialog.get(), Qt::Key_Space);  // again: from the in point, not the playhead
    EXPECT_DOUBLE_EQ(s.player->shown.position, 0.2);
    QTest::keyClick(s.dialog.get(), Qt::Key_Space);

    // Return applies: one undo step, and the sheet closes.
    const std::size_t steps = s.studio->undoStack().size();
    QTest::keyClick(s.dialog.get(), Qt::Key_Return);
    EXPECT_EQ(s.studio->undoStack().size(), steps + 1);
    ASSERT_TRUE(s.studio->album().items[0].trim);
    EXPECT_NEAR(s.studio->album().items[0].trim->start, 2.0, 1e-9);
    EXPECT_NEAR(s.studio->album().items[0].trim->end, 4.04, 1e-9);
    EXPECT_EQ(s.dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(s.dialog->isVisible());
}

TEST(TrimStudio, FullClipRestoresTheClipAndAnUnchangedApplyAddsNoStep) {
    Sheet s(ClipRange{2, 6});
    EXPECT_EQ(s.trim->keptLabel()->text(), "00:04.000 kept");
    std::size_t steps = s.studio->undoStack().size();
    // The range equals the stored one, so the sheet closes as accepted without touching the
    // history.
    s.trim->applyTrim();  // nothing changed
    EXPECT_EQ(s.studio->undoStack().size(), steps);
    EXPECT_EQ(s.dialog->result(), QDialog::Accepted);

    // A fresh sheet on the same studio; the count in steps still holds because the first Apply
    // added nothing.
    s.open();
    s.trim->fullClip();
    EXPECT_EQ(s.trim->keptLabel()->text(), "00:10.000 kept");
    EXPECT_TRUE(s.studio->album().items[0].trim) << "nothing is saved before Apply";
    s.trim->applyTrim();
    EXPECT_EQ(s.studio->undoStack().size(), steps + 1);
    // The whole clip is stored as no trim at all, not as a range from 0 to 10.
    EXPECT_FALSE(s.studio->album().items[0].trim);
    s.studio->stepHistory(false);  // one step undoes it
    ASSERT_TRUE(s.studio->album().items[0].trim);
    EXPECT_EQ(*s.studio->album().items[0].trim, (ClipRange{2, 6}));
}

TEST(TrimStudio, AStaleSnapshotDisablesApplyAndARefusalShowsInTheAlert) {
    Sheet s;
    s.showActive();
    // Makes a real edit, so Apply has something to save; the in point of 0.04 checked later shows
    // that the refusal did not lose it.
    s.trim->stepPoint(TrimEdits::Point::in, 1);
    // The sheet was made for the first clip, so selecting the other one makes its snapshot stale.
    s.studio->selectItem(Url::fromFilePath("/clips/B002.mov"));
    EXPECT_FALSE(s.trim->applyButton()->isEnabled());
    const std::size_t steps = s.studio->undoStack().size();
    // Return goes through the disabled Apply button, so the studio is not even asked and no alert
    // appears.
    QTest::keyClick(s.dialog.get(), Qt::Key_Return);  // dead
    EXPECT_EQ(s.studio->undoStack().size(), steps);
    EXPECT_FALSE(s.trim->alert());

    // Calling the method directly passes by the disabled button and reaches the studio's refusal.
    s.trim->applyTrim();  // refused by the studio: the sentence in the alert, the sheet open
    ASSERT_TRUE(s.trim->alert());
    EXPECT_EQ(s.trim->alert()->windowTitle(), "Trim clip");
    EXPECT_EQ(s.trim->alert()->informativeText(), "The clip changed. Reopen Trim to use the current clip.");
    EXPECT_EQ(*s.trim->failure(), "The clip changed. Reopen Trim to use the current clip.");
    EXPECT_TRUE(s.dialog->isVisible());
    EXPECT_DOUBLE_EQ(s.edits().inPoint(), 0.04);
    // Dismissing the alert also clears the stored failure.
    s.trim->alert()->button(QMessageBox::Ok)->click();
    EXPECT_FALSE(s.trim->failure());
}

TEST(TrimStudio, APlaybackFailureStopsAndShowsItsSentence) {
    Sheet s;
    s.trim->togglePlay();
    // The sheet hands the player this callback when playback starts; the test needs it to end
    // playback itself.
    ASSERT_TRUE(s.player->finish);
    s.player->show(0.3);
    // Ending with a sentence means failure. The playhead keeps the last position shown, 0.3 of ten
    // seconds.
    s.player->finish(std::string("This frame could not be rendered."));
    EXPECT_FALSE(s.edits().playing());
    EXPECT_FALSE(s.player->running);
    EXPECT_NEAR(s.edits().playhead(), 3.0, 1e-9);
    ASSERT_TRUE(s.trim->failure());
    EXPECT_EQ(*s.trim->failure(), "This frame could not be rendered.");
}

TEST(TrimStudio, TheTasksFillTheFilmstripAndThePreview) {
    Sheet s(std::nullopt, 0.5);
    // Moving the clock on makes delayed work due. The reader's queue is this same executor, so
    // pumping it runs the frame requests too.
    s.main.advance(seconds(0.05));
    s.main.runPending();
    EXPECT_EQ(s.trim->pictures().thumbnails.size(), 12u);
    ASSERT_TRUE(s.trim->pictures().preview);
    EXPECT_EQ(s.trim->pictures().preview->width(), 32);
    EXPECT_FALSE(s.trim->previewPane()->showsUnavailable());
    // The pane must hold the grabbed frame itself, known by its width of 32, and not just report
    // that it has one.
    EXPECT_EQ(s.trim->previewPane()->picture().width(), 32);
}

TEST(TrimStudio, ClosingWhilePlayingStopsThePlayback) {
    Sheet s;
    s.trim->togglePlay();
    ASSERT_TRUE(s.player->running);
    // Rejecting must stop the player while the dialog still exists; destroying the dialog
    // afterwards must not start it again.
    s.dialog->reject();
    EXPECT_FALSE(s.player->running);
    s.dialog.reset();
    EXPECT_FALSE(s.player->running);
}

}  // namespace
}  // namespace kelmo
