/*
 * Drives ShotPin against a real studio while a held pool keeps its renders back, so a test decides
 * when a render runs and when its result arrives. A toggle records a pending URL and queues a
 * task; running the pool makes the picture, and running the main executor then turns the pending
 * pin into a still or a failure message. The tests step in between those two stages with a second
 * toggle, a changed set or the pin's destruction. The last two swap in a gated executor, to check
 * what destroying the pin does to a render that has already started.
 */
#include "viewer/views/ShotPin.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QToolButton>

#include <deque>

#include "ui/StudioShell.h"
#include "ui/ElidedLabel.h"
#include "viewer/PinnedStill.h"
#include "viewer/views/PinnedShotView.h"
#include "studio/GatedExecutor.h"
#include "support/HeldPicture.h"
#include "support/HeldReport.h"
#include "support/HeldExecutor.h"

namespace kelmo {
namespace {

using HeldPool = test::HeldExecutor;

// The pool and the main executor are pumped by hand, so nothing moves on until a test asks for it.
struct Pinning : test::StudioShell {
    std::shared_ptr<HeldPool> pool = std::make_shared<HeldPool>();
    int renders = 0;
    bool renderFails = false;
    // Declared last and therefore destroyed first: its render callback reaches renders and
    // renderFails through this.
    std::unique_ptr<ShotPin> pin;

    Pinning() {
        pin = std::make_unique<ShotPin>(
            main, pool, [this](const GradeSnapshot& snapshot, const CancellationToken& cancel) -> std::optional<Picture> {
                // Counted before the failure check, so a render that gives nothing is counted as
                // well.
                ++renders;
                if (renderFails) return std::nullopt;
                return renderPinnedStill(snapshot, cancel);
            });
        openSet(3);
        EXPECT_TRUE(previewed());
    }
    // The render runs and its result comes back to the main thread.
    void finishRender() {
        // The pool goes first because the render is what posts the result; pumping the main
        // executor first would find nothing and leave the pin pending.
        pool->runAll();
        main.runPending();
    }
    // The reference points into the studio's album, so i must be below the three shots opened
    // above, and the result should not be kept across a change of the set.
    const Url& shot(std::size_t i) { return studio().album().items[i].url; }
};

TEST(ShotPin, PinsTheCurrentShotsDevelopedStillOffTheMainThread) {
    Pinning f;
    EXPECT_FALSE(f.pin->isActive());
    EXPECT_TRUE(f.pin->isAvailable(f.studio()));
    f.pin->toggle(f.studio());
    EXPECT_EQ(f.pin->pending(), f.shot(0));
    EXPECT_TRUE(f.pin->isActive());
    EXPECT_FALSE(f.pin->still());
    EXPECT_EQ(f.renders, 0) << "the render waits for the pool";
    f.finishRender();
    ASSERT_TRUE(f.pin->still());
    EXPECT_FALSE(f.pin->pending());
    EXPECT_EQ(f.pin->still()->url, f.shot(0));
    EXPECT_EQ(f.pin->still()->version, "A");
    EXPECT_EQ(f.pin->still()->image.width(), 300);
    EXPECT_EQ(f.pin->still()->image.height(), 200);
    // Another shot selected: the still stays.
    f.studio().selectItem(f.shot(1));
    EXPECT_EQ(f.pin->still()->url, f.shot(0));
}

TEST(ShotPin, PressingTwiceQuicklyPinsThenReleasesAndDropsTheRender) {
    Pinning f;
    f.pin->toggle(f.studio());
    f.pin->toggle(f.studio());
    EXPECT_FALSE(f.pin->isActive());
    f.finishRender();
    EXPECT_FALSE(f.pin->still());
    EXPECT_FALSE(f.pin->pending());
    EXPECT_EQ(f.renders, 0) << "a render not yet started is not run at all";
    EXPECT_FALSE(f.studio().message());
    // A render already running finishes, and its result is dropped.
    f.pin->toggle(f.studio());
    // The earlier runAll emptied the queue, so the one task here belongs to the third toggle.
    ASSERT_EQ(f.pool->tasks.size(), 1u);
    // Taking the task out by hand runs the render without delivering its result. The next toggle
    // then releases the pin while that result still waits on the main executor.
    Task render = std::move(f.pool->tasks.front());
    f.pool->tasks.clear();
    render();
    f.pin->toggle(f.studio());
    f.main.runPending();
    // One render did run, so the empty pin comes from dropping its result and not from skipping
    // the work.
    EXPECT_EQ(f.renders, 1);
    EXPECT_FALSE(f.pin->isActive());
}

TEST(ShotPin, ABusyStudioOrALookImportMakesThePinUnavailableEvenToRelease) {
    Pinning f;
    for (bool importing : {false, true}) {
        SCOPED_TRACE(importing ? "importing looks" : "busy");
        // Gives each pass an empty pin; with a still left over, the toggle below would release it
        // instead of pinning.
        f.pin->unpin();
        f.pin->toggle(f.studio());
        f.finishRender();
        ASSERT_TRUE(f.pin->still());
        // One flag per pass, which shows that either of them blocks the pin by itself.
        if (importing) f.studio().setImportingLooks(true);
        else f.studio().setBusy("Matching…");
        EXPECT_FALSE(f.pin->isAvailable(f.studio()));
        f.pin->toggle(f.studio());
        EXPECT_TRUE(f.pin->still()) << "the command does nothing";
        // The unpin button on the still keeps working.
        PinnedShotView view(*f.pin->still(), [&] { f.pin->unpin(); });
        view.unpinButton()->click();
        EXPECT_FALSE(f.pin->still());
        f.pin->toggle(f.studio());
        EXPECT_FALSE(f.pin->pending()) << "nor can a new pin start";
        // Both flags are cleared whichever was set, so the next pass starts with the pin
        // available.
        f.studio().setImportingLooks(false);
        f.studio().setBusy(std::nullopt);
        EXPECT_TRUE(f.pin->isAvailable(f.studio()));
    }
}

TEST(ShotPin, VersionBIsLabelledAsPinnedB) {
    Pinning f;
    f.studio().selectVersion(true);
    // Selecting the other version may need loading, and a toggle without a grade snapshot does
    // nothing, so the wait has to come first.
    f.main.runUntil([&] { return f.studio().canGradeCurrentShot(); });
    f.pin->toggle(f.studio());
    f.finishRender();
    ASSERT_TRUE(f.pin->still());
    EXPECT_EQ(f.pin->still()->version, "B");
    // The unpin callback can be empty because the button is only read here, not pressed.
    PinnedShotView view(*f.pin->still(), {});
    EXPECT_EQ(view.badge()->text(), "Pinned · B");
    EXPECT_EQ(view.accessibleName(), "Pinned preview of IMG_0.jpg, version B");
    EXPECT_EQ(view.nameLabel()->text(), "IMG_0.jpg");
    EXPECT_EQ(view.unpinButton()->toolTip(), "Unpin preview  P");
    EXPECT_EQ(view.unpinButton()->accessibleName(), "Unpin preview");
}

TEST(ShotPin, FollowsTheSetOnlyWhenItsOwnShotLeaves) {
    Pinning f;
    f.pin->toggle(f.studio());
    f.finishRender();
    ASSERT_TRUE(f.pin->still());
    // Copies the studio's list minus one entry and leaves the album itself alone, so the pin
    // learns of the removal through follow() only.
    auto without = [&](std::size_t index) {
        ShotList items;
        for (std::size_t i = 0; i < f.studio().album().items.size(); ++i)
            if (i != index) items.push_back(f.studio().album().items[i]);
        return items;
    };
    f.pin->follow(without(2));
    EXPECT_TRUE(f.pin->still()) << "another shot left";
    f.pin->follow(without(0));
    EXPECT_FALSE(f.pin->still()) << "the pinned shot left";
    // A pending pin follows its shot too, and its late render is dropped.
    f.pin->toggle(f.studio());
    f.pin->follow(without(0));
    EXPECT_FALSE(f.pin->isActive());
    f.finishRender();
    EXPECT_FALSE(f.pin->still());
}

TEST(ShotPin, AShotRemovedWhileItRendersIsNotPinnedAndNothingIsSaid) {
    Pinning f;
    f.pin->toggle(f.studio());
    // The shot leaves the studio while the render is still queued, and the test does not call
    // follow() here.
    f.studio().clearSet(f.shot(0), true);
    f.finishRender();
    EXPECT_FALSE(f.pin->isActive());
    // Clearing the set may leave a message of its own, so this rules out the failure sentence and
    // does not demand silence.
    EXPECT_NE(f.studio().message(), ShotPin::kFailure);
}

TEST(ShotPin, WithoutAGradeSnapshotPinningDoesNothing) {
    Pinning f;
    f.studio().setLoading(true);  // the current shot is being read: no snapshot
    EXPECT_FALSE(f.studio().currentGradeSnapshot());
    f.pin->toggle(f.studio());
    EXPECT_FALSE(f.pin->isActive());
    // The refusal comes before the pool is touched: no task is queued that would find nothing to
    // draw.
    EXPECT_TRUE(f.pool->tasks.empty());
}

TEST(ShotPin, ARenderThatGivesNothingSaysSoAndPinsNothing) {
    Pinning f;
    // The callback reads this flag when it runs, so setting it after the pin was built still takes
    // effect.
    f.renderFails = true;
    f.pin->toggle(f.studio());
    f.finishRender();
    EXPECT_FALSE(f.pin->isActive());
    EXPECT_EQ(f.studio().message(), "Couldn’t pin this preview.");
}

TEST(ShotPin, APinGoneBeforeItsRenderReturnsTouchesNothing) {
    Pinning f;
    f.pin->toggle(f.studio());
    // The render is done and its result is queued on the main executor; the pin goes before that
    // result is delivered.
    f.pool->runAll();
    f.pin.reset();
    EXPECT_NO_FATAL_FAILURE(f.main.runPending());
}

TEST(ShotPin, DroppingThePinWaitsForTheRenderOnItsWay) {
    Pinning f;
    auto gated = std::make_shared<test::GatedExecutor>();
    // Must be set before the toggle, so that the report from the pool's thread is caught on its
    // way.
    f.main.holdPostsFrom(test::threadOf(*gated));
    // Replaces the fixture's pin, which is idle at this point.
    f.pin = std::make_unique<ShotPin>(f.main, gated, [](const GradeSnapshot& snapshot, const CancellationToken& cancel) {
        return renderPinnedStill(snapshot, cancel);
    });
    f.pin->toggle(f.studio());
    ASSERT_TRUE(f.main.waitForHeldPost()) << "the render reports back";
    EXPECT_TRUE(test::dropWaitsForTheHeldReport(f.main, [&] { f.pin.reset(); }));
    f.main.runPending();  // the report finds no pin
    EXPECT_FALSE(f.studio().message());
}


// A pin going mid-render stops the render at its next strip or tile, not after the
// whole picture, and reports nothing.
TEST(ShotPin, DroppingThePinStopsItsRenderUnderWay) {
    Pinning f;
    test::HeldPicture held(512, 4096);
    held.hold();
    // The pin reports to a main executor of its own, so that only its reports count.
    ManualMainExecutor pinMain;
    auto gated = std::make_shared<test::GatedExecutor>();
    // The callback holds references to locals that are destroyed before f, so this pin has to be
    // gone before the test ends; the reset below sees to that.
    f.pin = std::make_unique<ShotPin>(pinMain, gated, [&](const GradeSnapshot& snapshot, const CancellationToken& cancel) {
        GradeSnapshot large = snapshot;
        large.image = held.image();
        // Cancelling lets the held picture go. Without this the render would stay blocked while
        // the pin's destructor waits for it.
        cancel.onCancel([&] { held.release(); });
        return renderPinnedStill(large, cancel);
    });
    f.pin->toggle(f.studio());
    EXPECT_TRUE(held.waitUntilHeld());
    f.pin.reset();
    // Fewer than 2048 of the 4096 rows were drawn, so the render ended early.
    EXPECT_LT(held.rowsDrawn(), held.height() / 2);
    EXPECT_EQ(pinMain.runPending(), 0u) << "nothing reports back";
    EXPECT_FALSE(f.studio().message());
}

}  // namespace
}  // namespace kelmo
