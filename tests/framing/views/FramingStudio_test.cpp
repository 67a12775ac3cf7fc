// The crop and masks editor model on a real studio with a hand-driven main thread and
// clock, a preview renderer over frame sources made by the test, and a tracker that the
// test drives by hand.
#include "framing/views/FramingStudio.h"

#include "platform/core/Problem.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "platform/dispatch/QueueExecutor.h"
#include "studio/Studio.h"
#include "support/InstantSource.h"
#include "support/BoxWriter.h"
#include "support/HeldReport.h"
#include "support/SyntheticClip.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace kelmo {
namespace {

using test::ScratchFolder;

// A 10-second clip at 25 fps or a photo, 6000 × 4000, decoded at once.
const auto decoded = test::instantSource(6000, 4000, 60, 40);

// Frames of the clip, grey, each at the asked time; `gate` holds reads back until opened
// or their render is cancelled.
struct Gate {
    // Guards `open` and pairs with `opened`. A reader sleeps on the condition variable while the
    // gate is closed and tests the flag again each time it is woken.
    std::mutex mutex;
    std::condition_variable opened;
    bool open = true;
    // Atomic because a test polls it without the lock. It goes up before the wait, so a count of 1
    // behind a closed gate means that the read is under way and held, not that it has finished.
    std::atomic<int> reads{0};
    void set(bool on) {
        std::lock_guard lock(mutex);
        open = on;
        opened.notify_all();
    }
};
class GreyFrames final : public FramingFrameSource {
public:
    explicit GreyFrames(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
    ClipPicture frameAt(double seconds, const CancellationToken& token) override {
        // Registered before the lock below is taken: a token that is cancelled already runs the
        // callback at once on this thread, and it locks the same mutex. The callback holds the
        // gate itself, not this object, so it can run after the frame source is gone. Its lock
        // keeps the wake-up from falling between the reader's check and its sleep.
        token.onCancel([gate = gate_] {
            std::lock_guard lock(gate->mutex);
            gate->opened.notify_all();
        });
        std::unique_lock lock(gate_->mutex);
        ++gate_->reads;
        gate_->opened.wait(lock, [&] { return gate_->open || token.isCancelled(); });
        // A closed gate here means that cancellation ended the wait. With the gate open the read
        // goes on even when its token is cancelled, so a picture can still arrive late for a
        // render that nobody wants any more.
        if (!gate_->open) throw Cancelled{};
        // 8 s itself can still be read. A time such as 9 s lies inside the 10-second clip and
        // fails, which gives the tests a render failure without a broken file.
        if (seconds > 8) throw Problem("This frame cannot be read.");
        // The width of 64 tells this picture from the decoded one when a test looks at the size of
        // the preview.
        return {pixel::Image::constant({0.5, 0.5, 0.5, 1}).cropped({0, 0, 64, 36}), seconds};
    }

private:
    std::shared_ptr<Gate> gate_;
};

// The tracker, answered by the test: it records each call and waits for an answer
// (or for its token).
struct HandTracker {
    // The arguments of one call, copied, so a test can still report progress through them or look
    // at the token after the run has ended or the model is gone.
    struct Call {
        LocalMask mask;
        Frame frame;
        double start = 0;
        MaskTracker::Progress progress;
        CancellationToken token;
        std::thread::id thread;  // where the run works
    };
    std::mutex mutex;
    std::condition_variable answered;
    std::vector<Call> calls;
    // A result answers one run, which takes it away. A failure stays set and would answer each
    // later run of the same tracker too.
    std::optional<LocalMask> result;
    std::optional<std::string> failure;

    // The function holds a bare pointer to this object, so the tracker has to outlive the runs
    // made with it. Editor sees to that by closing the model and draining its queues first.
    MaskTracker::Track function() {
        return [this](const LocalMask& mask, const Frame& frame, double start, const MaskTracker::Progress& progress,
                      const CancellationToken& token) {
            {
                // This lock ends with the inner block, before the cancel callback is registered.
                // Nothing is notified here, because awaitCalls polls the count.
                std::lock_guard lock(mutex);
                calls.push_back({mask, frame, start, progress, token, std::this_thread::get_id()});
            }
            // Outside the lock: a token cancelled already runs the callback at once, here.
            token.onCancel([this] {
                std::lock_guard inner(mutex);
                answered.notify_all();
            });
            std::unique_lock lock(mutex);
            // Three things end the wait, and the checks below rank them: a failure comes first,
            // then a result, then cancellation. A run that finds both a result and a cancelled
            // token therefore returns the result.
            answered.wait(lock, [&] { return result || failure || token.isCancelled(); });
            if (failure) throw Problem(*failure);
            // The exchange empties `result` under the lock, so a second run waits for an answer of
            // its own instead of returning the same mask again.
            if (result) return *std::exchange(result, std::nullopt);
            throw Cancelled{};
        };
    }
    void succeed(LocalMask mask) {
        std::lock_guard lock(mutex);
        result = std::move(mask);
        answered.notify_all();
    }
    void fail(std::string sentence) {
        std::lock_guard lock(mutex);
        failure = std::move(sentence);
        answered.notify_all();
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return calls.size();
    }
    // Waits (in real time, at most 10 s) until the tracker was called `n` times.
    bool awaitCalls(std::size_t n) {
        // Polls the count once a millisecond, since a call is recorded on the tracking queue's
        // thread and not announced.
        for (int i = 0; i < 10000 && count() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return count() >= n;
    }
    // Needs at least one recorded call, as back() on an empty vector is undefined, so tests go
    // through awaitCalls first. The copy is made under the lock and stays good when later calls
    // make the vector grow.
    Call last() {
        std::lock_guard lock(mutex);
        return calls.back();
    }
};

// A tracked result of a mask: moved to the right, with a two-sample track.
LocalMask trackedFrom(LocalMask mask) {
    // Only the centre and the track differ from the input, so a test can tell a stored result from
    // the mask it began with. 0.7 lies midway between the 0.6 and 0.8 of the two samples.
    mask.centerX = 0.7;
    mask.track = MaskTrack{{{0, 0.6, 0.5, 1}, {10, 0.8, 0.5, 2}}, 0, 10, false, false, 2.0};
    return mask;
}

// The test bench: a studio with one shot ready to grade, and the model under test on top of it.
// The order of the members matters, since they are destroyed from last to first: the model goes
// before the queues, the tracker and the studio it works with, and the main executor goes last.
struct Editor {
    ManualMainExecutor main;
    std::unique_ptr<Studio> studio;
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    HandTracker tracker;
    std::shared_ptr<QueueExecutor> renderQueue = QueueExecutor::serial("test.framing");
    std::shared_ptr<QueueExecutor> trackingQueue = QueueExecutor::serial("test.tracking");
    std::unique_ptr<FramingStudio> model;

    // Closes the model, then lets what its queues still run finish before the tracker,
    // the studio and the main thread go.
    ~Editor() {
        model.reset();
        // Opened after the model is closed, so that a read still held at the gate returns. Without
        // this, a test that ends with a closed gate could keep the render queue busy for the whole
        // of the wait below.
        gate->set(true);
        for (int i = 0; i < 10000 && (renderQueue->pendingCount() || trackingQueue->pendingCount()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // A set of a shot (a clip or a photo) and one other photo; the shot is current.
    explicit Editor(const std::string& shot = "/clips/A001.mov", std::optional<ClipRange> trim = std::nullopt,
                    double position = 0.2, bool gateFrames = true) {
        StudioEnvironment environment{&main, false, nullptr, 8'000'000'000ull};
        // The loader answers for any path the tests name, so "/clips/A001.mov" and the photos need
        // not exist on disk.
        environment.loader = decoded;
        studio = std::make_unique<Studio>(environment);
        Frame first{Url::fromFilePath(shot)};
        first.trim = trim;
        first.position = position;
        Session session;
        session.items = {first, Frame{Url::fromFilePath("/photos/B.jpg")}};
        studio->replaceSession(session);
        studio->reconcilePreviews();
        // The decoded shot arrives through the main executor, which runs only when it is driven.
        // The model is opened after this, so it starts on a shot that can be graded.
        EXPECT_TRUE(main.runUntil([&] { return studio->canGradeCurrentShot(); }, seconds(20)));
        // With `gateFrames` false there is no model yet: the test has to call open() with an
        // opener of its own before it touches `model`.
        if (gateFrames) open(); 
    }
    void open(FramingRenderer::Opener opener = {}) {
        // The lambda shares ownership of the gate and ignores the address, so each opened source
        // gives grey frames under the one gate that the test controls.
        if (!opener) opener = [gate = gate](const Url&, const CancellationToken&) {
            return std::make_unique<GreyFrames>(gate);
        };
        FramingStudio::Options options;
        options.track = tracker.function();
        options.trackingQueue = trackingQueue;
        // The renderer takes its time from the manual clock, so a pause before a render passes
        // only when a test advances `main`. Both queues belong to the editor, which lets the
        // destructor watch their pending counts.
        options.renderer = std::make_shared<FramingRenderer>(main.manualClock(), opener, renderQueue);
        model = std::make_unique<FramingStudio>(*studio, true, options);
    }
    // Runs the main thread until the preview shows the requested time and the draft.
    bool settle(Clock::Duration timeout = seconds(10)) {
        return main.runUntil(
            [&] {
                // The time alone is not enough: after an edit at the same time the old picture
                // still matches it. The grade it was rendered with has to be there and equal the
                // draft's edited grade as well.
                return model->renderedTime() == model->time() && model->renderedGrade() &&
                       *model->renderedGrade() == model->draft().editedGrade();
            },
            timeout);
    }
    // Lets a render at another time through its pause, moving the clock until it is shown.
    bool renderAcrossPause() {
        // Each round gives the worker up to 0.01 s to deliver and then moves the manual clock by
        // 0.01 s, at most 5 s in 500 rounds. The last settle() waits on with the clock standing
        // still.
        for (int i = 0; i < 500 && !settle(seconds(0.01)); ++i) main.advance(seconds(0.01));
        return settle();
    }
    // The first call adds a mask at the centre; later calls change the selected one, so
    // brighten(1) and then brighten(2) leave one mask at 2. `selected` is used as an index
    // unchecked and has to name an existing mask.
    void brighten(double exposure) {
        model->editDraft([&](FramingDraft& d) {
            if (d.masks.empty()) d.addMask(0.5, 0.5, 6000, 4000);
            d.masks[std::size_t(d.selected)].exposure = exposure;
        });
    }
    // A mask brightened by a stop, shown, then tracked: true once the tracker is called.
    bool startBrightenedRun() {
        brighten(1);
        if (!settle()) return false;
        model->startTracking();
        return tracker.awaitCalls(1);
    }
};

TEST(FramingStudio, OpensOnAPhotoWithNothingToApply) {
    Editor e("/photos/A.jpg");
    const FramingStudio& m = *e.model;
    EXPECT_TRUE(m.draft().framing.isIdentity());
    EXPECT_TRUE(m.draft().masks.empty());
    EXPECT_EQ(m.draft().selected, 0);
    // No render has been delivered, because the main executor has not run since the model was
    // made. -1 cannot be mistaken for a photo's own time, which is 0.
    EXPECT_EQ(m.renderedTime(), -1);
    EXPECT_FALSE(m.canApply());
    EXPECT_FALSE(m.isClip());
    EXPECT_EQ(m.versionLetter(), "A");
    EXPECT_EQ(m.cropSizeText(), "6000 × 4000");
    // A photo has no frame rate or length of its own: the model answers with a thirtieth of a
    // second and an empty range.
    EXPECT_DOUBLE_EQ(m.frameDuration(), 1.0 / 30);
    EXPECT_EQ(m.clipRange(), std::make_pair(0.0, 0.0));
    ASSERT_TRUE(e.settle());
    EXPECT_TRUE(m.preview());
    EXPECT_EQ(m.renderedTime(), 0);
    EXPECT_FALSE(m.canApply());  // the edited grade is the base grade
    EXPECT_FALSE(m.draft().hasChanges(false));

    // Zoom 2 halves both sides of the crop, 6000 / 2 by 4000 / 2, and gives the draft its first
    // real change, so once it is rendered there is something to apply.
    e.model->editDraft([](FramingDraft& d) { d.framing.zoom = 2; });
    EXPECT_EQ(m.cropSizeText(), "3000 × 2000");
    ASSERT_TRUE(e.settle());
    EXPECT_TRUE(m.canApply());
}

TEST(FramingStudio, AddMaskSizesForThePictureAndSelects) {
    Editor e("/photos/A.jpg");
    // Switched off first, so that the check below proves that adding a mask brings the guides
    // back.
    e.model->setShowGuides(false);
    ASSERT_TRUE(e.model->addMaskAtCenter());
    const FramingDraft& d = e.model->draft();
    ASSERT_EQ(d.masks.size(), 1u);
    EXPECT_EQ(d.selected, 0);
    EXPECT_NEAR(d.masks[0].radius, 0.3, 1e-9);
    EXPECT_TRUE(e.model->showGuides());
    e.model->editDraft([](FramingDraft& d) {
        while (d.masks.size() < FramingDraft::kMaskLimit) d.addMask(0.5, 0.5, 60, 40);
    });
    // At the limit the model refuses and reports it, and the count stays at 128.
    EXPECT_FALSE(e.model->addMaskAtCenter());
    EXPECT_EQ(e.model->draft().masks.size(), 128u);
}

// Each case starts from a brightened clip that could be applied once shown, and then breaks one
// condition. The `shown` case is the control that breaks none.
TEST(FramingStudio, ApplyNeedsTheCurrentPictureOfTheEdit) {
    enum class State { beforePreview, shown, timeMoved, renderFailed, tracking, shotChanged };
    struct Case {
        State state;
        bool canApply;
    };
    const Case cases[] = {{State::beforePreview, false}, {State::shown, true},   {State::timeMoved, false},
                          {State::renderFailed, false},  {State::tracking, false}, {State::shotChanged, false}};
    for (const Case& c : cases) {
        Editor e;
        e.brighten(1);
        if (c.state != State::beforePreview) ASSERT_TRUE(e.settle());
        switch (c.state) {
            case State::timeMoved:
                e.model->setTime(5);
                // Runs what is queued but leaves the clock alone, so the preview still shows the
                // old time while the model already asks for 5 s.
                e.main.runPending();
                break;
            case State::renderFailed:
                e.model->setTime(9);  // the frame source cannot read past 8 s
                // The clock has to move for the render to start, and the worker needs real time to
                // fail, so each of the at most 100 rounds gives a little of both.
                for (int i = 0; i < 100 && !e.model->renderFailed(); ++i) {
                    e.main.advance(seconds(0.01));
                    e.main.runUntil([&] { return e.model->renderFailed(); }, seconds(0.05));
                }
                ASSERT_TRUE(e.model->renderFailed());
                break;
            case State::tracking:
                e.model->startTracking();
                ASSERT_TRUE(e.model->tracking());
                break;
            case State::shotChanged:
                // The model was opened on the clip. With the photo current, its edit no longer
                // belongs to the shot that apply would write to.
                e.studio->selectItem(Url::fromFilePath("/photos/B.jpg"));
                e.main.runPending();
                break;
            default:
                break;
        }
        EXPECT_EQ(e.model->canApply(), c.canApply) << int(c.state);
        // Asked last because a successful apply changes the studio. Its answer has to agree with
        // canApply() in each state, so a caller that skips the check is still refused.
        EXPECT_EQ(e.model->apply(), c.canApply) << int(c.state);
    }
}

TEST(FramingStudio, ApplyLandsOneUndoStepAndRefusesAChangedShot) {
    Editor e;
    e.brighten(0.5);
    ASSERT_TRUE(e.settle());
    const std::size_t undo = e.studio->undoStack().size();
    // Copied before apply, to compare with what reaches the frame.
    const Grade edited = e.model->draft().editedGrade();
    ASSERT_TRUE(e.model->apply());
    EXPECT_TRUE(e.model->applying());
    EXPECT_EQ(e.studio->undoStack().size(), undo + 1);
    EXPECT_EQ(e.studio->currentFrame()->grade, edited);

    // The same draft again: the snapshot no longer describes the shot.
    EXPECT_FALSE(FramingStudio::commitEdit(*e.studio, e.model->snapshot(), edited, e.model->draft()));
    EXPECT_EQ(e.studio->undoStack().size(), undo + 1);

    // A rendered grade other than the edit, or none, is refused too.
    Editor f;
    f.brighten(0.5);
    ASSERT_TRUE(f.settle());
    EXPECT_FALSE(FramingStudio::commitEdit(*f.studio, f.model->snapshot(), std::nullopt, f.model->draft()));
    EXPECT_FALSE(FramingStudio::commitEdit(*f.studio, f.model->snapshot(), Grade{}, f.model->draft()));
    EXPECT_FALSE(FramingStudio::commitEdit(*f.studio, std::nullopt, f.model->renderedGrade(), f.model->draft()));
    EXPECT_EQ(f.studio->undoStack().size(), 0u);
}

TEST(FramingStudio, ALateRenderIsDroppedAndTheOldPictureStays) {
    Editor e;
    ASSERT_TRUE(e.settle());
    const pixel::Bitmap first = *e.model->preview();
    const double shownTime = e.model->renderedTime();
    // Closed before the time changes, so that the read of 3 s is certain to be held and the edit
    // below falls in the middle of it.
    e.gate->set(false);
    e.model->setTime(3);
    // The read of 3 s gets under way; the user moves a slider meanwhile.
    for (int i = 0; i < 2000 && e.gate->reads == 0; ++i) {
        e.main.advance(seconds(0.01));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Exactly one: the first picture came from the decoded frame without a read, so the count
    // belongs to the read of 3 s.
    ASSERT_EQ(e.gate->reads, 1);
    e.brighten(2);
    // The held read can now return a frame for 3 s, but it was asked for before the brightening,
    // so it must not reach the preview.
    e.gate->set(true);
    // The condition is never true, so this runs the main thread for the full 0.2 s and gives a
    // late report its chance. The clock stands still, so the render of the new edit is not
    // expected yet.
    e.main.runUntil([] { return false; }, seconds(0.2));
    EXPECT_EQ(e.model->renderedTime(), shownTime);
    EXPECT_EQ(e.model->preview()->width(), first.width());  // the decoded picture, not the 64 × 36 frame
    EXPECT_EQ(e.model->preview()->row<std::uint8_t>(0)[0], first.row<std::uint8_t>(0)[0]);
    EXPECT_FALSE(e.model->renderFailed());
    ASSERT_TRUE(e.renderAcrossPause());
    EXPECT_EQ(e.model->renderedTime(), 3);
    EXPECT_EQ(e.model->frameTime(), 3);
    EXPECT_EQ(e.model->renderedGrade()->masks->at(0).exposure, 2);
}

TEST(FramingStudio, AClipCutShortFailsTheRenderAndKeepsTheDraft) {
    ScratchFolder folder;
    test::ClipOptions options;
    options.frames = 250;
    // Faststart puts the index at the front of the file. Cut to a tenth, the file keeps its index
    // but loses the later frames, so it can be opened while the read at 5 s fails.
    options.faststart = true;
    const std::string path = folder.pathOf("short.mov");
    test::writeSyntheticClip(path, options);
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 10);

    Editor e(path, std::nullopt, 0.05, false);
    // The real opener, since this test is about reading a file from disk and not about the grey
    // frames.
    e.open(&FramingRenderer::openClip);
    e.brighten(1);
    ASSERT_TRUE(e.settle());  // at the decoded frame: no read
    const pixel::Bitmap shown = *e.model->preview();
    const FramingDraft draft = e.model->draft();
    e.model->setTime(5);
    for (int i = 0; i < 300 && !e.model->renderFailed(); ++i) {
        e.main.advance(seconds(0.01));
        e.main.runUntil([&] { return e.model->renderFailed(); }, seconds(0.05));
    }
    EXPECT_TRUE(e.model->renderFailed());
    EXPECT_EQ(e.model->preview()->width(), shown.width());
    EXPECT_EQ(e.model->draft().masks, draft.masks);
    EXPECT_FALSE(e.model->canApply());
    EXPECT_FALSE(e.model->canTrack());
}

TEST(FramingStudio, TrackingProgressRisesOnlyForTheCurrentRun) {
    Editor e;
    ASSERT_TRUE(e.startBrightenedRun());
    const HandTracker::Call call = e.tracker.last();
    EXPECT_EQ(call.start, e.model->frameTime());
    EXPECT_EQ(call.mask, e.model->draft().masks[0]);
    // 0.2 comes after 0.3 and must not pull the bar back. The reports take effect when the main
    // thread runs, and the highest, 0.5, remains.
    for (const double f : {0.1, 0.3, 0.2, 0.5}) call.progress(f);
    e.main.runPending();
    EXPECT_EQ(e.model->progress(), 0.5);

    e.model->stopTracking();
    EXPECT_FALSE(e.model->tracking());
    e.model->startTracking();
    ASSERT_TRUE(e.tracker.awaitCalls(2));
    EXPECT_EQ(e.model->progress(), 0);
    // Sent before the new run's 0.25. Had it counted, progress would stand at 0.9, and the lower
    // value could not have replaced it.
    call.progress(0.9);  // the stopped run
    e.tracker.last().progress(0.25);
    e.main.runPending();
    EXPECT_EQ(e.model->progress(), 0.25);
    EXPECT_TRUE(call.token.isCancelled());
}

// A result is kept only if the run is still wanted and the time, the selection and the mask are
// those it started with. Each case but the first changes one of these while the tracker is
// waiting.
TEST(FramingStudio, TrackingResultsLandOnlyOnTheMaskTheyWereMadeFor) {
    enum class Meanwhile { nothing, stopped, frameMoved, selectionMoved, maskChanged };
    struct Case {
        Meanwhile meanwhile;
        bool stored;
    };
    const Case cases[] = {{Meanwhile::nothing, true},
                          {Meanwhile::stopped, false},
                          {Meanwhile::frameMoved, false},
                          {Meanwhile::selectionMoved, false},
                          {Meanwhile::maskChanged, false}};
    for (const Case& c : cases) {
        Editor e;
        e.brighten(1);
        e.model->editDraft([](FramingDraft& d) {
            d.addMask(0.2, 0.2, 6000, 4000);
            // Adding a mask selects it, so the selection goes back to the first. The second mask
            // gives the selection somewhere to move and shows that a stored result leaves its
            // neighbour alone.
            d.selected = 0;
        });
        ASSERT_TRUE(e.settle());
        const FramingDraft before = e.model->draft();
        e.model->setShowGuides(false);
        e.model->startTracking();
        ASSERT_TRUE(e.tracker.awaitCalls(1));
        switch (c.meanwhile) {
            case Meanwhile::stopped: e.model->stopTracking(); break;
            case Meanwhile::frameMoved:
                e.model->setTime(4);
                ASSERT_TRUE(e.renderAcrossPause());
                break;
            case Meanwhile::selectionMoved: e.model->editDraft([](FramingDraft& d) { d.selected = 1; }); break;
            case Meanwhile::maskChanged: e.model->editDraft([](FramingDraft& d) { d.masks[0].warmth = 3; }); break;
            default: break;
        }
        // Taken after the change made meanwhile: a refused result has to leave that change
        // standing, not return the draft to its state before tracking.
        const FramingDraft edited = e.model->draft();
        e.tracker.succeed(trackedFrom(before.masks[0]));
        // The run's answer comes back through the main thread whether it is kept or not.
        e.main.runUntil([] { return false; }, seconds(0.1));
        EXPECT_FALSE(e.model->tracking()) << int(c.meanwhile);
        if (c.stored) {
            EXPECT_EQ(e.model->draft().masks[0], trackedFrom(before.masks[0]));
            EXPECT_EQ(e.model->draft().masks[1], before.masks[1]);
            EXPECT_TRUE(e.model->showGuides());
        } else {
            EXPECT_EQ(e.model->draft().masks, edited.masks) << int(c.meanwhile);
        }
        // A result that is dropped is no failure, so the user is told nothing in any of the cases.
        EXPECT_FALSE(e.model->message());
    }
}

TEST(FramingStudio, ATrackingFailureSetsTheMessage) {
    Editor e;
    e.brighten(1);
    ASSERT_TRUE(e.settle());
    const FramingDraft before = e.model->draft();
    e.model->startTracking();
    ASSERT_TRUE(e.tracker.awaitCalls(1));
    e.tracker.fail("Lost the subject. Try a smaller mask on a distinct, well-lit detail.");
    ASSERT_TRUE(e.main.runUntil([&] { return !e.model->tracking(); }));
    EXPECT_EQ(e.model->message(), "Lost the subject. Try a smaller mask on a distinct, well-lit detail.");
    // The failed run leaves the masks as they were, with no partial track.
    EXPECT_EQ(e.model->draft().masks, before.masks);
    e.model->clearMessage();
    EXPECT_FALSE(e.model->message());
}

TEST(FramingStudio, TrackNeedsAClipLongEnoughAndASelectedMask) {
    struct Case {
        std::string shot;
        std::optional<ClipRange> trim;
        bool selectMask;
        bool can;
    };
    // The last two rows sit on either side of the shortest range: 0.0404 s × 25 is 1.01 frames and
    // is refused, 0.0405 s × 25 is 1.0125 frames and is enough.
    const Case cases[] = {
        {"/clips/A001.mov", std::nullopt, true, true},
        {"/clips/A001.mov", std::nullopt, false, false},
        {"/photos/A.jpg", std::nullopt, true, false},
        {"/clips/A001.mov", ClipRange{2, 2.0404}, true, false},  // 1.01 frames at 25 fps
        {"/clips/A001.mov", ClipRange{2, 2.0405}, true, true},
    };
    for (const Case& c : cases) {
        Editor e(c.shot, c.trim);
        e.brighten(1);
        // The draft holds one mask, so index 5 selects none. This comes after brighten(), which
        // indexes with `selected`.
        if (!c.selectMask) e.model->editDraft([](FramingDraft& d) { d.selected = 5; });
        ASSERT_TRUE(e.settle());
        EXPECT_EQ(e.model->canTrack(), c.can) << c.shot;
        // Called even when canTrack() is false, to show that the start itself refuses. A run that
        // does start gets no answer and ends when the editor closes the model.
        e.model->startTracking();
        EXPECT_EQ(e.model->tracking(), c.can) << c.shot;
    }
}

TEST(FramingStudio, RemoveTrackingLeavesTheMaskWhereTheTrackHadIt) {
    Editor e;
    LocalMask mask;
    mask.radius = 0.5;
    mask.exposure = 1;
    // Both samples are alike, so the track gives the same place and scale at any time and the
    // expected values do not depend on the frame shown. The scale of 2 goes into the radius: 0.5 ×
    // 2 = 1.0.
    mask.track = MaskTrack{{{0, 0.25, 0.75, 2}, {10, 0.25, 0.75, 2}}, 0, 10, false, false, 2.0};
    e.model->editDraft([&](FramingDraft& d) { d.masks = {mask}; });
    ASSERT_TRUE(e.settle());
    e.model->removeTracking();
    const LocalMask& still = e.model->draft().masks[0];
    EXPECT_FALSE(still.track);
    EXPECT_DOUBLE_EQ(still.radius, 1.0);
    EXPECT_DOUBLE_EQ(still.centerX, 0.25);
    EXPECT_DOUBLE_EQ(still.centerY, 0.75);
    EXPECT_EQ(still.exposure, 1);
}

TEST(FramingStudio, ClosingCancelsTheRunAndAppliesNothing) {
    Editor e;
    ASSERT_TRUE(e.startBrightenedRun());
    const HandTracker::Call call = e.tracker.last();
    // Leaves a report waiting on the main thread, which is not run before the model closes.
    call.progress(0.5);
    e.model.reset();
    EXPECT_TRUE(call.token.isCancelled());
    // What the run still posts finds no model and changes nothing.
    e.main.runUntil([] { return false; }, seconds(0.05));
    EXPECT_EQ(e.studio->undoStack().size(), 0u);
}

TEST(FramingStudio, ClosingWaitsForTheTrackingRunOnItsWay) {
    Editor e;
    ASSERT_TRUE(e.startBrightenedRun());
    // The run ends and its report is held as it posts it.
    e.main.holdPostsFrom(e.tracker.last().thread);
    e.tracker.succeed(trackedFrom(*e.model->draft().selectedMask()));
    ASSERT_TRUE(e.main.waitForHeldPost()) << "the run reports back";
    EXPECT_TRUE(test::dropWaitsForTheHeldReport(e.main, [&] { e.model.reset(); }));
    e.main.runPending();  // the report finds no model
    EXPECT_EQ(e.studio->undoStack().size(), 0u);
}

}  // namespace
}  // namespace kelmo
