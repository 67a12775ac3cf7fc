/*
 * Checks how a detail tile is requested, rendered and dropped as the viewer zooms, pans, edits,
 * changes shot or goes away. A test changes the zoom, grade or shot, calls evaluate() in place of
 * the view, then moves the main thread's clock past the delay. The render runs on the queue the
 * task was given, and its result takes effect through the main thread. The tests follow that path
 * through the tile, the badge, the failure text and the counts of loads and renders. Those that
 * need a render caught part way hold back the queue, the report or the picture.
 */
#include "viewer/ViewerDetailTask.h"

#include <gtest/gtest.h>

#include <deque>

#include "platform/core/Problem.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "support/Pictures.h"
#include "studio/GatedExecutor.h"
#include "support/HeldPicture.h"
#include "support/HeldReport.h"

namespace kelmo {
namespace {

// Runs each task when the test says so (or at once), standing in for the reader's queue.
struct HeldQueue : Executor {
    bool inlineRun = true;
    std::deque<Task> held;
    // With inlineRun set, the render runs inside the call that posts it, so advancing the clock
    // past the delay is enough to render. Otherwise the task waits in held until the test calls
    // it; calling it leaves it in the deque.
    void post(Task t) override {
        if (inlineRun)
            t();
        else
            held.push_back(std::move(t));
    }
};

struct Fixture : ::testing::Test {
    ManualMainExecutor main;
    std::shared_ptr<HeldQueue> queue = std::make_shared<HeldQueue>();
    int loads = 0;
    // While set, the loader throws this instead of returning a source. The load is counted first,
    // so failed loads show in loads too.
    std::optional<Problem> loadFailure;
    pixel::Image image = test::flatPicture(4000, 3000, {0.3f, 0.4f, 0.5f});
    std::shared_ptr<ViewerReader> reader = std::make_shared<ViewerReader>(
        [this](const Frame&, double, double, const CancellationToken&) {
            ++loads;
            if (loadFailure) throw *loadFailure;
            Source s;
            s.image = image;
            s.size = {4000, 3000};
            return s;
        });
    ViewerSnapshot current;
    bool comparing = false;
    bool gradeable = true;
    int changes = 0;
    // Declared after the reader and the values its host callbacks read, so it is destroyed before
    // them.
    std::unique_ptr<ViewerDetailTask> task;
    ViewerLayout layout;
    ViewerZoom zoom;

    Fixture() {
        current.frame.url = Url::fromFilePath("/shots/a.jpg");
        current.image = image;
        // The identity is built from current when it is asked for, not when the request was made.
        // A test can therefore edit current between the two and make a finished render out of
        // date.
        ViewerDetailTask::Host host{[this]() -> std::optional<ViewerDetailID> {
                                        if (!gradeable) return std::nullopt;
                                        return ViewerDetailID::make(current, comparing);
                                    },
                                    [this] { ++changes; }};
        task = std::make_unique<ViewerDetailTask>(main, host, reader, queue);
        setZoom(ViewerZoom::fit());
    }

    // Sets zoom and layout together, since a request is made from both. At display scale 1 the
    // 4000 by 3000 picture fits the 800 by 600 view at 0.2.
    void setZoom(const ViewerZoom& z) {
        zoom = z;
        layout = ViewerLayout::make({800, 600}, {4000, 3000}, 1, zoom);
    }

    std::optional<ViewerRequest> request(bool playing = false) const {
        return ViewerDetailTask::makeRequest(zoom, layout, playing, gradeable ? &current : nullptr, comparing);
    }

    // The task gets its own copy of the snapshot, so later edits to current reach it only through
    // the host's identity or the next evaluate().
    void evaluate(bool playing = false) {
        task->update({request(playing), std::make_shared<const ViewerSnapshot>(current), zoom.isFit(), playing,
                      current.frame.url});
    }

    // Two steps: the advance ends the quiet time and starts the render, then runPending() handles
    // what has been posted to the main thread, such as the result.
    void settle() {
        main.advance(kDetailDelay);
        main.runPending();
    }

    ViewerDetailTask::Badge badge(bool playing = false) const {
        return task->badge(request(playing), zoom.isFit(), playing);
    }
};

using ViewerDetailTaskTest = Fixture;
using Badge = ViewerDetailTask::Badge;

TEST_F(ViewerDetailTaskTest, AtFitThereIsNoRequestNoTileAndNoBadge) {
    evaluate();
    EXPECT_FALSE(request());
    EXPECT_EQ(badge(), Badge::none);
    settle();
    EXPECT_EQ(reader->renderCount(), 0u);
}

TEST_F(ViewerDetailTaskTest, SpinnerUntilTheFirstTileThenPansWithinACellRenderNothing) {
    setZoom(ViewerZoom{1.0, {0.5, 0.5}});
    evaluate();
    EXPECT_EQ(badge(), Badge::loading);
    // One millisecond short of the 32 ms delay nothing has rendered; the next millisecond starts
    // it.
    main.advance(seconds(0.031));
    EXPECT_EQ(reader->renderCount(), 0u);
    main.advance(seconds(0.001));
    main.runPending();
    ASSERT_TRUE(task->tile());
    EXPECT_EQ(badge(), Badge::none);
    EXPECT_EQ(task->tile()->request, *request());

    // At scale 1 the view covers x 1600 to 2400, which rounds outward to cells 1536 to 2688. Three
    // points of pan give 1597 to 2397, still the same cells, so the request is equal and the tile
    // is kept.
    setZoom(layout.pan(3, 3));  // within the same 384-pixel cells
    evaluate();
    settle();
    EXPECT_EQ(reader->renderCount(), 1u);

    // A pan onto other cells keeps the old tile drawn (no spinner) until the new one comes.
    setZoom(layout.pan(500, 0));
    evaluate();
    EXPECT_NE(task->tile()->request.region, request()->region);
    EXPECT_TRUE(task->shownTile(request()));
    EXPECT_EQ(badge(), Badge::none);
    settle();
    EXPECT_EQ(reader->renderCount(), 2u);
    EXPECT_EQ(task->tile()->request.region, request()->region);
}

TEST_F(ViewerDetailTaskTest, FiveStepsWithin32MillisecondsRenderOnce) {
    for (int i = 0; i < 5; ++i) {
        // Five steps of 6 ms take 30 ms, so not even the first request's wait can end inside the
        // loop. Each zoom starts from a fresh fit layout, which gives scales 0.5 to 1.3 without
        // building on the step before.
        setZoom(ViewerLayout::make({800, 600}, {4000, 3000}, 1, ViewerZoom::fit()).zoom(0.5 + 0.2 * i, {400, 300}));
        evaluate();
        main.advance(seconds(0.006));
    }
    settle();
    EXPECT_EQ(reader->renderCount(), 1u);
    ASSERT_TRUE(task->tile());
    EXPECT_EQ(task->tile()->request, *request());
}

TEST_F(ViewerDetailTaskTest, AGradeEditHidesTheTileUntilTheNewOneArrives) {
    setZoom(ViewerZoom{1.0, {0.5, 0.5}});
    evaluate();
    settle();
    current.frame.grade.exposure = 0.5;
    evaluate();
    // Unlike a pan, an edit changes what the pixels should look like, so the old tile may not
    // stand in while the new one renders.
    EXPECT_FALSE(task->shownTile(request()));
    EXPECT_EQ(badge(), Badge::loading);
    settle();
    EXPECT_TRUE(task->shownTile(request()));
    // The grade is applied after loading: the second render reuses the source already held.
    EXPECT_EQ(loads, 1);
}

TEST_F(ViewerDetailTaskTest, AResultForAnIdentityNoLongerCurrentIsDropped) {
    setZoom(ViewerZoom{1.0, {0.5, 0.5}});
    queue->inlineRun = false;
    evaluate();
    main.advance(kDetailDelay);
    ASSERT_EQ(queue->held.size(), 1u);
    current.frame.grade.exposure = 1;  // edited while rendering, before the view evaluated again
    // Runs the render by hand after the edit. Its result carries exposure 0 while the host now
    // reports exposure 1, so it must not become the tile.
    queue->held.front()();
    main.runPending();
    EXPECT_FALSE(task->tile());
}

TEST_F(ViewerDetailTaskTest, RetryCarriesTheSentenceAndRendersAgain) {
    loadFailure = Problem("The original is unavailable.");
    setZoom(ViewerZoom{1.0, {0.5, 0.5}});
    evaluate();
    settle();
    ASSERT_TRUE(task->failure());
    EXPECT_EQ(*task->failure(), "The original is unavailable.");
    EXPECT_EQ(badge(), Badge::retry);
    loadFailure.reset();
    task->retry();
    // retry() clears the sentence and brings the spinner back before any new work has run.
    EXPECT_FALSE(task->failure());
    EXPECT_EQ(badge(), Badge::loading);
    settle();
    EXPECT_TRUE(task->tile());
    // The failed load and the one after retry().
    EXPECT_EQ(loads, 2);
}

TEST_F(ViewerDetailTaskTest, FitAndBackWithinEightSecondsReusesTheDecodeLaterReloads) {
    setZoom(ViewerZoom{1.0, {0.5, 0.5}});
    evaluate();
    settle();
    setZoom(ViewerZoom::fit());
    evaluate();
    EXPECT_FALSE(task->tile());
    // Going to fit drops the tile at once but keeps the decoded source for a while, as it is the
    // costly part to get back.
    main.advance(seconds(7.9));
    EXPECT_TRUE(reader->holdsSource());
    setZoom(ViewerZoom{1.0, {0.5, 0.5}});
    evaluate();
    settle();
    EXPECT_EQ(loads, 1);

    setZoom(ViewerZoom::fit());
    evaluate();
    main.advance(kDetailKeep);
    main.runPending();
    EXPECT_FALSE(reader->holdsSource());
    setZoom(ViewerZoom{1.0, {0.5, 0.5}});
    evaluate();
    settle();
    EXPECT_EQ(loads, 2);
}

TEST_F(ViewerDetailTaskTest, AnotherShotAtFitOrPlaybackReleasesAtOnce) {
    setZoom(ViewerZoom{1.0, {0.5, 0.5}});
    evaluate();
    settle();
    setZoom(ViewerZoom::fit());
    // Fit alone would keep the source for a while; the changed address makes it go in the same
    // evaluate(), with no time passing.
    current.frame.url = Url::fromFilePath("/shots/b.jpg");
    evaluate();
    EXPECT_FALSE(reader->holdsSource());

    current.frame.url = Url::fromFilePath("/shots/a.jpg");
    setZoom(ViewerZoom{1.0, {0.5, 0.5}});
    evaluate();
    settle();
    ASSERT_TRUE(reader->holdsSource());
    // Still zoomed in, but playing leaves no request, so tile, source and badge all go.
    evaluate(true);
    EXPECT_FALSE(task->tile());
    EXPECT_FALSE(reader->holdsSource());
    EXPECT_EQ(badge(true), Badge::none);

    // Zoomed in while the shot has no snapshot: released at once too.
    evaluate();
    settle();
    ASSERT_TRUE(reader->holdsSource());
    gradeable = false;
    evaluate();
    EXPECT_FALSE(reader->holdsSource());
}

TEST_F(ViewerDetailTaskTest, ARenderInFlightWhenTheViewGoesAwayIsDropped) {
    setZoom(ViewerZoom{1.0, {0.5, 0.5}});
    queue->inlineRun = false;
    evaluate();
    main.advance(kDetailDelay);
    ASSERT_EQ(queue->held.size(), 1u);
    // The queued render outlives the task here, because the fixture's queue still holds it.
    // Running it afterwards must not reach into the destroyed task.
    task.reset();
    queue->held.front()();  // the token was cancelled: nothing renders
    main.runPending();
    EXPECT_EQ(reader->renderCount(), 0u);
    EXPECT_EQ(changes, 0);
}

TEST_F(ViewerDetailTaskTest, DroppingTheTaskWaitsForTheRenderOnItsWay) {
    auto gated = std::make_shared<test::GatedExecutor>();
    // Set up before the render can start, so that its report is sure to be held.
    main.holdPostsFrom(test::threadOf(*gated));
    task = std::make_unique<ViewerDetailTask>(main, ViewerDetailTask::Host{}, reader, gated);
    setZoom(ViewerZoom{1.0, {0.5, 0.5}});
    evaluate();
    main.advance(kDetailDelay);
    ASSERT_TRUE(main.waitForHeldPost()) << "the render reports back";
    EXPECT_TRUE(test::dropWaitsForTheHeldReport(main, [&] { task.reset(); }));
    main.runPending();  // the report finds no task
    // This render had finished, so it counts; just its report is dropped.
    EXPECT_EQ(reader->renderCount(), 1u);
}


// The task going mid-render stops the render at its next strip or tile, not after
// the whole region, and reports nothing.
TEST_F(ViewerDetailTaskTest, DroppingTheTaskStopsItsRenderUnderWay) {
    test::HeldPicture held(4000, 3000);
    current.image = held.image();
    auto heldReader = std::make_shared<ViewerReader>([&](const Frame&, double, double, const CancellationToken& cancel) {
        // Dropping the task waits for a render under way, and this one is stopped inside the
        // picture. Letting go on cancel lets it run on to the point where it sees the cancel, so
        // that the drop can return.
        cancel.onCancel([&] { held.release(); });
        Source s;
        s.image = held.image();
        s.size = {4000, 3000};
        return s;
    });
    task = std::make_unique<ViewerDetailTask>(main, ViewerDetailTask::Host{}, heldReader,
                                              std::make_shared<test::GatedExecutor>());
    setZoom(ViewerZoom{1.0, {0.5, 0.5}});
    // Must follow setZoom(), which lays out the smaller 800 by 600 view.
    layout = ViewerLayout::make({4000, 3000}, {4000, 3000}, 1, zoom);  // the whole picture at 1:1
    held.hold();
    evaluate();
    main.advance(kDetailDelay);
    ASSERT_TRUE(held.waitUntilHeld());
    // Also needed before the test ends: the loader refers to held, a local, while the task belongs
    // to the fixture.
    task.reset();
    EXPECT_LT(held.rowsDrawn(), held.height() / 2);
    EXPECT_EQ(main.runPending(), 0u) << "nothing reports back";
}

}  // namespace
}  // namespace kelmo
