// The crop and masks sheet's widgets on a real studio with a hand-driven main thread,
// a preview renderer over grey frames made by the test and a tracker that never
// answers until it is cancelled.
#include "framing/views/FramingSheet.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>

#include "ui/LensButton.h"
#include "framing/views/FramingCanvas.h"
#include "platform/core/Problem.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "platform/dispatch/QueueExecutor.h"
#include "studio/Studio.h"
#include "support/InstantSource.h"

#include <gtest/gtest.h>

#include <thread>

namespace kelmo {
namespace {

// A 10-second clip at 25 fps or a photo, 6000 × 4000, decoded at once.
const auto decoded = test::instantSource(6000, 4000, 60, 40);

// Supplies flat grey frames of 60 × 40, the size of the decoded picture, without opening a file.
// Times after 8 s throw, which gives the failed-render test its error; 8 s itself can still be
// read. The requested time is handed back unchanged as the time of the picture.
class GreyFrames final : public FramingFrameSource {
public:
    ClipPicture frameAt(double seconds, const CancellationToken&) override {
        if (seconds > 8) throw Problem("This frame cannot be read.");
        return {pixel::Image::constant({0.5, 0.5, 0.5, 1}).cropped({0, 0, 60, 40}), seconds};
    }
};

// Waits for its cancellation: a tracking run that stays under way.
LocalMask endlessTracking(const LocalMask&, const Frame&, double, const MaskTracker::Progress&,
                          const CancellationToken& token) {
    while (!token.isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Reached only after a cancel, so a run with this tracker never delivers a mask.
    throw Cancelled{};
}

// Holds a real studio and the sheet under test, with main standing in for the main thread. Work
// posted to it waits until a test drives it, so a test decides when results arrive. A test calls
// open() before it uses sheet or model().
struct Sheet : ::testing::Test {
    ManualMainExecutor main;
    std::unique_ptr<Studio> studio;
    std::shared_ptr<QueueExecutor> renderQueue = QueueExecutor::serial("test.framing");
    std::shared_ptr<QueueExecutor> trackingQueue = QueueExecutor::serial("test.tracking");
    std::unique_ptr<QDialog> dialog;
    // Set by open() and not owned here; do not use it after the dialog has been reset.
    FramingSheet* sheet = nullptr;
    // Read once by open(), so a test that wants another tracker assigns it before that call.
    MaskTracker::Track tracker = endlessTracking;
    bool finished = false;
    // Starts at a value that is neither Rejected (0) nor Accepted (1), so a dialog that never
    // finished cannot look like a closed one.
    int result = -1;

    Sheet() {
        // QApplication keeps referring to argc and argv for as long as it lives, and it outlives
        // this fixture, so they are static. A process can have just one application object, hence
        // the check before it is created.
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
    ~Sheet() override {
        // The dialog goes first because endlessTracking leaves its queue only once it is
        // cancelled. Then both queues get up to 10,000 rounds of at least 1 ms to empty, while
        // main moves on so that work waiting for it can finish before the members are destroyed.
        dialog.reset();
        for (int i = 0; i < 10000 && (renderQueue->pendingCount() || trackingQueue->pendingCount()); ++i) {
            main.advance(seconds(0.01));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Builds a studio with the shot and a second photo, waits for the picture and shows the sheet
    // on it. The tests pass a .jpg path for a photo and a .mov path for a clip.
    void open(const std::string& shot, bool masks) {
        StudioEnvironment environment{&main, false, nullptr, 8'000'000'000ull};
        environment.loader = decoded;
        studio = std::make_unique<Studio>(environment);
        Session session;
        Frame first{Url::fromFilePath(shot)};
        first.position = 0.2;
        session.items = {first, Frame{Url::fromFilePath("/photos/B.jpg")}};
        studio->replaceSession(session);
        studio->reconcilePreviews();
        // The sheet works on the current shot's decoded picture, so it is not created until the
        // studio can grade that shot.
        ASSERT_TRUE(main.runUntil([&] { return studio->canGradeCurrentShot(); }, seconds(20)));
        FramingStudio::Options options;
        options.track = tracker;
        options.trackingQueue = trackingQueue;
        // The renderer takes its time from main's manual clock and its frames from GreyFrames, so
        // previews depend on neither real time nor files.
        options.renderer = std::make_shared<FramingRenderer>(
            main.manualClock(), [](const Url&, const CancellationToken&) { return std::make_unique<GreyFrames>(); },
            renderQueue);
        dialog = std::make_unique<QDialog>();
        sheet = new FramingSheet(*studio, *dialog, masks, options);
        // Connected before the dialog is shown, so no way of closing it goes unrecorded.
        QObject::connect(dialog.get(), &QDialog::finished, [this](int r) {
            finished = true;
            result = r;
        });
        dialog->show();
        // Tests then begin with the opening preview already rendered.
        settle();
    }
    FramingStudio& model() { return sheet->model(); }
    // Waits until the preview shows both the draft's time and its edited grade. The rendered grade
    // is empty before the first render, so it is tested before it is compared. No call here
    // advances the clock; after a change of time use renderAcrossPause().
    bool settle() {
        return main.runUntil(
            [&] {
                return model().renderedTime() == model().time() && model().renderedGrade() &&
                       *model().renderedGrade() == model().draft().editedGrade();
            },
            seconds(10));
    }
    // A render at another time waits a moment first: the clock moves until it is shown.
    bool renderAcrossPause() {
        for (int i = 0; i < 500; ++i) {
            // Each round first gives the render a chance to arrive and then moves the clock by
            // 0.01 s, up to 5 s in all. Once the time matches, settle() also waits for the grade.
            if (main.runUntil([&] { return model().renderedTime() == model().time(); }, seconds(0.01))) return settle();
            main.advance(seconds(0.01));
        }
        return settle();
    }
    void key(int code) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        // Sends the event straight to the dialog, so window focus plays no part, and it has been
        // handled when key() returns.
        QApplication::sendEvent(dialog.get(), &press);
    }
    // Looks a button up by its exact text in the open question. Returns null when no question is
    // open or no button has that title.
    QPushButton* confirmationButton(const QString& title) {
        if (!sheet->confirmation()) return nullptr;
        for (QAbstractButton* b : sheet->confirmation()->buttons())
            if (b->text() == title) return static_cast<QPushButton*>(b);
        return nullptr;
    }
};

TEST_F(Sheet, OpensOnTheToolAskedFor) {
    for (bool masks : {false, true}) {
        open("/photos/A.jpg", masks);
        EXPECT_EQ(model().masksMode(), masks);
        EXPECT_TRUE(sheet->toolButton(masks).isChecked());
        EXPECT_FALSE(sheet->toolButton(!masks).isChecked());
        EXPECT_TRUE(sheet->showsEditor());
        EXPECT_EQ(sheet->sidePanel().width(), FramingSheet::kSidePanelWidth);
        EXPECT_GE(dialog->width(), FramingSheet::kMinimumWidth);
        EXPECT_EQ(sheet->bottomHint().text(), "The original file stays unchanged. Press Ctrl+Z to undo.");
        // open() replaces the studio before it replaces the dialog, so the old sheet has to go
        // first or it would outlive the studio it refers to.
        dialog.reset();
    }
}

TEST_F(Sheet, CropPanelFollowsTheDraft) {
    open("/photos/A.jpg", false);
    EXPECT_EQ(sheet->aspectMenu().currentText(), "Original");
    EXPECT_EQ(sheet->slider(kZoomSlider).valueText(), "1.00×");
    EXPECT_EQ(sheet->slider(kStraightenSlider).valueText(), "+0.0°");
    EXPECT_FALSE(sheet->centerButton().isEnabled());
    EXPECT_FALSE(sheet->resetButton().isEnabled());
    EXPECT_EQ(sheet->hintLabel().text(), "Zoom in or choose a ratio to reframe.");
    EXPECT_FALSE(sheet->applyButton().isEnabled());

    sheet->aspectMenu().setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the test emits it itself.
    emit sheet->aspectMenu().activated(1);
    EXPECT_EQ(model().draft().framing.aspect, 1);
    EXPECT_TRUE(sheet->resetButton().isEnabled());
    // A new ratio changes the shape of the crop but leaves its centre in the middle, so there is
    // nothing to centre yet.
    EXPECT_FALSE(sheet->centerButton().isEnabled());
    // The largest square in 6000 × 4000 has sides of 4000. Zoom 2 below halves that to 2000.
    EXPECT_EQ(sheet->cropSizeLabel().text(), "4000 × 4000");
    // The slider snaps before it writes: 2.004 becomes exactly 2 in the draft.
    sheet->slider(kZoomSlider).drag(2.004);
    EXPECT_EQ(model().draft().framing.zoom, 2);
    EXPECT_EQ(sheet->cropSizeLabel().text(), "2000 × 2000");
    ASSERT_TRUE(settle());
    // Lets Qt deliver waiting events, so the canvas has its picture and layout when the displayed
    // rectangle is read.
    QApplication::processEvents();

    // A drag on the picture moves the centre; Center is enabled then.
    FramingCanvas& canvas = sheet->canvas();
    const DisplayedRect r = canvas.displayed();
    ASSERT_GT(r.width, 0);
    const QPointF middle(r.x + r.width / 2, r.y + r.height / 2);
    // The first call starts the drag at the middle; the true in the second marks its end.
    canvas.dragTo(middle, false);
    canvas.dragTo(middle + QPointF(r.width / 10, 0), true);
    // Pulling the picture to the right by a tenth of its width brings in more of its left side, so
    // the crop's centre moves below 0.5.
    EXPECT_LT(model().draft().framing.centerX, 0.5);
    EXPECT_TRUE(sheet->centerButton().isEnabled());
    EXPECT_EQ(sheet->hintLabel().text(), "Drag the image to reframe.");

    // Straighten back to level reads +0.0°.
    sheet->slider(kStraightenSlider).drag(-0.04);
    EXPECT_EQ(sheet->slider(kStraightenSlider).valueText(), "+0.0°");
    // −0.04 rounds to zero at one decimal. Since −0.0 compares equal to 0, the sign bit is checked
    // directly; a negative zero could otherwise show as "-0.0°".
    EXPECT_FALSE(std::signbit(model().draft().framing.angle));

    sheet->resetButton().click();
    EXPECT_TRUE(model().draft().framing.isIdentity());
}

TEST_F(Sheet, AspectOutsideTheMenuShowsNoEntryAndIsKept) {
    open("/photos/A.jpg", false);
    model().editDraft([](FramingDraft& d) { d.framing.aspect = 1.9; });
    // −1 is Qt's index for no selection. Showing the draft in the menu must not write a menu entry
    // back over the 1.9.
    EXPECT_EQ(sheet->aspectMenu().currentIndex(), -1);
    EXPECT_EQ(model().draft().framing.aspect, 1.9);
}

TEST_F(Sheet, MaskPanelAddsSelectsAndDeletes) {
    open("/photos/A.jpg", true);
    // isVisibleTo() tells whether the controls would show if the sheet did, so the answer does not
    // depend on the window being on screen.
    EXPECT_FALSE(sheet->maskControls().isVisibleTo(sheet));
    EXPECT_EQ(sheet->hintLabel().text(), "Click the image to add a mask.");
    for (int i = 0; i < 3; ++i) sheet->addMaskButton().click();
    ASSERT_EQ(model().draft().masks.size(), 3u);
    // A mask just added becomes the selected one.
    EXPECT_EQ(sheet->maskPicker().currentText(), "Mask 3");
    EXPECT_TRUE(sheet->maskControls().isVisibleTo(sheet));
    EXPECT_EQ(sheet->slider(kRadiusSlider).valueText(), "30%");
    EXPECT_EQ(sheet->slider(kFeatherSlider).valueText(), "65%");
    EXPECT_EQ(sheet->slider(kExposureSlider).valueText(), "+0.35 EV");
    EXPECT_EQ(sheet->slider(kWarmthSlider).valueText(), "+0");
    // Tell the masks apart, then delete Mask 2 of 3: the old Mask 3 is selected.
    model().editDraft([](FramingDraft& d) {
        // Warmth serves as a tag here: the masks carry 1, 2 and 3, which still tell them apart
        // after their labels change.
        for (std::size_t i = 0; i < d.masks.size(); ++i) d.masks[i].warmth = double(i + 1);
    });
    // Indexes count from 0, so this is Mask 2.
    sheet->selectMask(1);
    sheet->deleteMaskButton().click();
    ASSERT_EQ(model().draft().masks.size(), 2u);
    // The index stays 1 while the list closes up, so it now points at the mask tagged 3. Labels
    // follow the position, which makes that one "Mask 2".
    EXPECT_EQ(model().draft().selected, 1);
    EXPECT_EQ(model().draft().selectedMask()->warmth, 3);
    EXPECT_EQ(sheet->maskPicker().currentText(), "Mask 2");
    // Deleting the last selects the one before.
    sheet->deleteMaskButton().click();
    // Index 1 was the end of the list, so the selection falls back to 0, the mask tagged 1.
    EXPECT_EQ(model().draft().selected, 0);
    EXPECT_EQ(model().draft().selectedMask()->warmth, 1);
    sheet->deleteMaskButton().click();
    EXPECT_TRUE(model().draft().masks.empty());
    EXPECT_FALSE(sheet->maskControls().isVisibleTo(sheet));
    EXPECT_FALSE(sheet->deleteMaskButton().isVisibleTo(sheet));

    // Sliders write snapped values.
    sheet->addMaskButton().click();
    sheet->slider(kExposureSlider).drag(0.02);
    EXPECT_EQ(sheet->slider(kExposureSlider).valueText(), "+0.00 EV");
    sheet->slider(kWarmthSlider).drag(-7.5);
    // −7.5 lies halfway between two steps and goes to −8, away from zero.
    EXPECT_EQ(model().draft().selectedMask()->warmth, -8);
}

TEST_F(Sheet, AddMaskStopsAtTheLimit) {
    open("/photos/A.jpg", true);
    model().editDraft([](FramingDraft& d) {
        while (d.masks.size() < FramingDraft::kMaskLimit) d.addMask(0.5, 0.5, 60, 40);
        for (LocalMask& m : d.masks) m.exposure = 0;  // no effect: the preview stays quick
    });
    EXPECT_FALSE(sheet->addMaskButton().isEnabled());
    // Qt ignores click() on a disabled button, so the count must stay at the limit.
    sheet->addMaskButton().click();
    EXPECT_EQ(model().draft().masks.size(), FramingDraft::kMaskLimit);
}

TEST_F(Sheet, ClipShowsTheScrubberAndTheTrackingControls) {
    open("/clips/A001.mov", true);
    EXPECT_TRUE(sheet->scrubberRow().isVisibleTo(sheet));
    EXPECT_EQ(sheet->endLabel().text(), "00:10.00");
    EXPECT_EQ(sheet->bottomHint().text(), "Tracking uses the kept range. Untracked masks stay fixed.");
    sheet->addMaskButton().click();
    ASSERT_TRUE(settle());
    EXPECT_EQ(sheet->hintLabel().text(), "Center the mask on a distinct detail, then track.");
    EXPECT_EQ(sheet->trackButton().text(), "Track motion");
    EXPECT_TRUE(sheet->trackButton().isEnabled());
    EXPECT_FALSE(sheet->removeTrackButton().isVisibleTo(sheet));
    // Scrubbing writes whole frames; until the frame arrives Track is off.
    sheet->timeSlider().setValue(100);
    // The clip runs at 25 frames a second and the slider counts frames: 100 / 25 = 4 s.
    EXPECT_DOUBLE_EQ(model().time(), 4.0);
    EXPECT_EQ(sheet->timeLabel().text(), "00:04.00");
    // The picture on show still belongs to the earlier time, and tracking has to start from the
    // frame the user sees.
    EXPECT_FALSE(sheet->trackButton().isEnabled());
    // The time has changed, so the clock must move before the new frame is rendered; settle()
    // alone does not advance it.
    ASSERT_TRUE(renderAcrossPause());
    EXPECT_TRUE(sheet->trackButton().isEnabled());

    // Tracking: the side panel is off, the status row shows the run, Cancel asks.
    sheet->trackButton().click();
    // endlessTracking never reports or returns by itself, so the run stays under way at 0% while
    // the controls are checked.
    ASSERT_TRUE(model().tracking());
    EXPECT_FALSE(sheet->sidePanel().isEnabled());
    EXPECT_FALSE(sheet->scrubberRow().isEnabled());
    EXPECT_EQ(sheet->progressLabel().text(), "Tracking · 0%");
    EXPECT_FALSE(sheet->applyButton().isEnabled());
    sheet->stopButton().click();
    // The model leaves the tracking state at once, without waiting for the worker to notice the
    // cancel. The destructor waits for the worker.
    EXPECT_FALSE(model().tracking());
    EXPECT_TRUE(sheet->sidePanel().isEnabled());
}

TEST_F(Sheet, ATrackedMaskShowsItsSummaryAndRemove) {
    open("/clips/A001.mov", true);
    LocalMask mask;
    mask.exposure = 1;
    // The samples stop at 9.5 s although the track's range ends at 10 s, and the subject is marked
    // as lost after them.
    mask.track = MaskTrack{{{0, 0.4, 0.5, 1}, {9.5, 0.6, 0.5, 1}}, 0, 10, false, true, 0.0};
    model().editDraft([&](FramingDraft& d) {
        d.masks = {mask};
        d.selected = 0;
    });
    ASSERT_TRUE(settle());
    EXPECT_EQ(sheet->trackButton().text(), "Track again");
    EXPECT_TRUE(sheet->removeTrackButton().isVisibleTo(sheet));
    // The times shown are those of the first and last sample, not of the track's range, so the end
    // reads 9.5 s and not 10 s.
    EXPECT_EQ(sheet->trackStatusLabel().text(), "Partial · 00:00.00 – 00:09.50");  // lost after
    EXPECT_EQ(sheet->hintLabel().text(), "Scrub to review. Drag to move the entire path.");
    sheet->removeTrackButton().click();
    // Just the track is removed. The mask itself stays selected, so its controls go back to
    // offering a first run.
    EXPECT_FALSE(model().draft().selectedMask()->track);
    EXPECT_EQ(sheet->trackButton().text(), "Track motion");
}

TEST_F(Sheet, CancelClosesAtOnceOnlyWithoutChanges) {
    open("/photos/A.jpg", false);
    key(Qt::Key_Return);  // Apply is off: nothing happens
    EXPECT_FALSE(finished);
    key(Qt::Key_Escape);
    EXPECT_TRUE(finished);
    // Without changes Escape closes the sheet with no question in between.
    EXPECT_EQ(result, QDialog::Rejected);
}

TEST_F(Sheet, CancelAsksWithChangesAndDiscardLeavesTheDocument) {
    open("/photos/A.jpg", false);
    const Grade before = studio->currentFrame()->grade;
    model().editDraft([](FramingDraft& d) { d.framing.zoom = 1.5; });
    sheet->cancelButton().click();
    ASSERT_TRUE(sheet->confirmation());
    EXPECT_EQ(sheet->confirmation()->text(), "Discard crop and mask edits?");
    EXPECT_EQ(sheet->confirmation()->informativeText(),
              "You’ll lose any changes made here, including motion tracking.");
    // The question does not block: cancel returns with it still open, and the sheet is not
    // finished until a button is chosen.
    EXPECT_FALSE(finished);
    confirmationButton("Keep Editing")->click();
    EXPECT_FALSE(finished);
    EXPECT_EQ(model().draft().framing.zoom, 1.5);
    // Keeping the edits ends that question but not the unsaved state, so the next cancel asks
    // again.
    key(Qt::Key_Escape);
    ASSERT_TRUE(sheet->confirmation());
    confirmationButton("Discard")->click();
    EXPECT_TRUE(finished);
    EXPECT_EQ(result, QDialog::Rejected);
    // Edits live in the draft until Apply, so discarding them leaves the document's grade equal to
    // the copy taken at the start.
    EXPECT_EQ(studio->currentFrame()->grade, before);
}

TEST_F(Sheet, CancelAsksDuringTrackingEvenWithoutChanges) {
    open("/clips/A001.mov", true);
    model().editDraft([](FramingDraft& d) { d.masks.push_back(LocalMask{}); d.selected = 0; });
    model().setDraft(FramingDraft::of(model().draft().grade));  // back to the opened grade
    model().editDraft([](FramingDraft& d) { d.masks.push_back(LocalMask{}); d.selected = 0; });
    // Tracking needs the preview to have caught up with the draft, so the run is started after
    // this wait.
    ASSERT_TRUE(settle());
    model().startTracking();
    ASSERT_TRUE(model().tracking());
    sheet->cancel();
    EXPECT_TRUE(sheet->confirmation());
    EXPECT_FALSE(finished);
}

TEST_F(Sheet, AReplacedPictureShowsTheStaleScreen) {
    open("/photos/A.jpg", false);
    EXPECT_TRUE(sheet->showsEditor());
    std::optional<Source> source = studio->source();
    // A new image of the same size takes the place of the one the sheet was opened on. The sheet
    // must notice the change of picture even though its dimensions match.
    source->image = pixel::Image::constant({0.6, 0.6, 0.6, 1}).cropped({0, 0, 60, 40});
    studio->setSource(source);
    QApplication::processEvents();
    EXPECT_FALSE(sheet->showsEditor());
    EXPECT_FALSE(sheet->applyButton().isEnabled());
}

TEST_F(Sheet, ApplyClosesAsOneUndoStep) {
    open("/photos/A.jpg", false);
    const Grade before = studio->currentFrame()->grade;
    model().editDraft([](FramingDraft& d) { d.framing.zoom = 1.5; });
    // Apply becomes available once the preview shows the edited grade; before that the Return key
    // does nothing.
    ASSERT_TRUE(settle());
    ASSERT_TRUE(sheet->applyButton().isEnabled());
    key(Qt::Key_Return);
    // Runs what the key press left queued on main, so the result and the closed dialog can be
    // checked.
    main.runPending();
    EXPECT_TRUE(finished);
    EXPECT_EQ(result, QDialog::Accepted);
    ASSERT_TRUE(studio->currentFrame()->grade.crop);
    EXPECT_EQ(studio->currentFrame()->grade.crop->zoom, 1.5);
    EXPECT_TRUE(studio->canUndo());
    // One step back must restore the whole earlier grade; had Apply recorded several steps, this
    // single one would not be enough.
    studio->stepHistory(false);
    main.runPending();
    EXPECT_EQ(studio->currentFrame()->grade, before);
}

TEST_F(Sheet, AFailedRenderShowsItsTextAndKeepsApplyOff) {
    open("/clips/A001.mov", true);
    sheet->addMaskButton().click();
    // GreyFrames throws for times after 8 s, so this render is bound to fail.
    model().setTime(9);  // past what the frames can read
    // A render at a new time waits for the clock, so each round advances it by 0.01 s and then
    // gives the failure a moment to reach main. 200 rounds cover 2 s of that clock.
    for (int i = 0; i < 200 && !model().renderFailed(); ++i) {
        main.advance(seconds(0.01));
        main.runUntil([&] { return model().renderFailed(); }, seconds(0.05));
    }
    ASSERT_TRUE(model().renderFailed());
    EXPECT_TRUE(sheet->canvas().failureShown());
    EXPECT_FALSE(sheet->applyButton().isEnabled());
    // A failed preview blocks Apply but does not touch the draft.
    EXPECT_EQ(model().draft().masks.size(), 1u);
}

TEST_F(Sheet, AFailedTrackingRunShowsItsMessageAndKeepsTheMask) {
    // Must be assigned before open(), which copies the tracker into the sheet's options.
    tracker = [](const LocalMask&, const Frame&, double, const MaskTracker::Progress&,
                 const CancellationToken&) -> LocalMask { throw Problem("This clip is too small to track."); };
    open("/clips/A001.mov", true);
    sheet->addMaskButton().click();
    ASSERT_TRUE(settle());
    const LocalMask before = *model().draft().selectedMask();
    sheet->trackButton().click();
    // The exception is thrown on the tracking queue, and its outcome reaches the model through
    // main, so main has to be driven until the run ends.
    ASSERT_TRUE(main.runUntil([&] { return !model().tracking(); }, seconds(10)));
    QApplication::processEvents();
    ASSERT_TRUE(sheet->trackingAlert());
    EXPECT_EQ(sheet->trackingAlert()->text(), "Motion tracking");
    EXPECT_EQ(sheet->trackingAlert()->informativeText(), "This clip is too small to track.");
    EXPECT_EQ(*model().draft().selectedMask(), before);
    sheet->trackingAlert()->button(QMessageBox::Ok)->click();
    // Closing the alert also clears the model's message; if that stayed set, the sheet would still
    // have a failure to show.
    EXPECT_FALSE(model().message());
    EXPECT_FALSE(sheet->trackingAlert());
}

}  // namespace
}  // namespace kelmo
