/*
 * Drives ShootTileRenders with executors that the tests step by hand, so the order of painting,
 * rendering and reporting back is fixed by the test. A show() call puts a render on the queue, and
 * its result travels back through the main executor to the second function passed in. The Harness
 * records both ends, which tells a render that never ran from one whose result was dropped. The
 * last test uses a gated executor instead, to cover destruction while a report is outstanding.
 */
#include "shoot/ShootTileRenders.h"

#include "platform/core/Problem.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "studio/GatedExecutor.h"
#include "support/HeldReport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace kelmo;
using namespace kelmo::shoot;

namespace {

Url url(const std::string& name) { return Url::fromFilePath("/shoot/" + name); }

Grade exposed(double ev) {
    Grade g;
    g.exposure = ev;
    return g;
}

// The main thread and the tile queue both run only when the test says so.
struct Harness {
    // The executors stand before renders because members are built in this order and destroyed in
    // reverse, so renders never outlives them.
    ManualMainExecutor main;
    ManualMainExecutor queue;
    ShootTileRenders renders{main, queue};
    std::vector<std::pair<std::string, double>> rendered;  // (file, exposure) per render that ran
    std::map<std::string, int> shown;                     // results handed back, per file
    std::map<std::string, int> blank;                     // of which none
    std::optional<std::string> failing;

    void show(const std::string& name, double ev) {
        renders.show(
            url(name), exposed(ev),
            [this, name, ev](const CancellationToken&) -> std::optional<pixel::Bitmap> {
                // Recorded before the throw, so a failed attempt counts as a render that ran.
                rendered.emplace_back(name, ev);
                if (failing == name) throw Problem("The file is missing.");
                return pixel::Bitmap(4, 3, pixel::PixelFormat::RGBA8);
            },
            [this, name](std::optional<pixel::Bitmap> image) {
                ++shown[name];
                if (!image) ++blank[name];
            });
    }
    // The queue goes first: its renders post their results to main, and with the order swapped
    // those results would stay pending after the call.
    void runAll() {
        queue.runPending();
        main.runPending();
    }
};

TEST(ShootTileRenders, ATileRendersOncePerGrade) {
    Harness h;
    h.show("a.jpg", 0.5);
    EXPECT_TRUE(h.renders.isRendering(url("a.jpg")));
    h.runAll();
    EXPECT_EQ(h.shown["a.jpg"], 1);
    EXPECT_FALSE(h.renders.isRendering(url("a.jpg")));
    h.show("a.jpg", 0.5);  // painted again
    h.runAll();
    EXPECT_EQ(h.rendered.size(), 1u);
    h.show("a.jpg", 0.7);  // a new proposal
    h.runAll();
    EXPECT_EQ(h.rendered.back(), std::pair(std::string("a.jpg"), 0.7));
    // Three paints but two results: the repeat at 0.5 neither rendered nor called back.
    EXPECT_EQ(h.shown["a.jpg"], 2);
}

TEST(ShootTileRenders, ANewGradeCancelsTheRenderStillQueued) {
    Harness h;
    h.show("a.jpg", 0.5);
    h.show("a.jpg", 0.7);
    h.runAll();
    ASSERT_EQ(h.rendered.size(), 1u);
    EXPECT_EQ(h.rendered[0].second, 0.7);
    EXPECT_EQ(h.shown["a.jpg"], 1);
}

TEST(ShootTileRenders, TilesScrolledOutOfViewAreCancelled) {
    Harness h;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) h.show(name, 0.5);
    // b and c are still waiting in the queue here, so they leave without having rendered and only
    // a is left to count.
    h.renders.keepOnly({url("a.jpg")});
    EXPECT_EQ(h.renders.renderingCount(), 1u);
    h.runAll();
    EXPECT_EQ(h.rendered, (std::vector<std::pair<std::string, double>>{{"a.jpg", 0.5}}))
        << "the renders of b and c never ran";
    // count() looks without inserting, whereas operator[] would create a zero entry.
    EXPECT_EQ(h.shown.count("b.jpg"), 0u);
    // Scrolled back into view, the tile renders then.
    h.show("b.jpg", 0.5);
    h.runAll();
    EXPECT_EQ(h.shown["b.jpg"], 1);
}

TEST(ShootTileRenders, AResultThatArrivesAfterTheTileLeftIsDropped) {
    Harness h;
    h.show("a.jpg", 0.5);
    h.queue.runPending();  // rendered; the result waits for the main thread
    h.renders.keepOnly({});
    h.main.runPending();
    EXPECT_EQ(h.rendered.size(), 1u);
    EXPECT_EQ(h.shown.count("a.jpg"), 0u);
}

TEST(ShootTileRenders, FinishedTilesOutOfViewKeepTheirRender) {
    Harness h;
    h.show("a.jpg", 0.5);
    h.runAll();
    // Unlike a queued render, a finished one survives keepOnly, which is why the next show at 0.5
    // starts nothing.
    h.renders.keepOnly({});
    h.show("a.jpg", 0.5);
    h.runAll();
    EXPECT_EQ(h.rendered.size(), 1u) << "its image is still current";
}

TEST(ShootTileRenders, AForgottenTileRendersAnewWithTheSameGrade) {
    // A shot skipped and included again, with the proposal it had.
    Harness h;
    h.show("a.jpg", 0.5);
    h.runAll();
    h.renders.forget(url("a.jpg"));
    h.show("a.jpg", 0.5);
    h.runAll();
    EXPECT_EQ(h.rendered.size(), 2u);
    EXPECT_EQ(h.shown["a.jpg"], 2);
}

TEST(ShootTileRenders, AFailedTileShowsNothingAndIsNotRetriedOnEveryPaint) {
    Harness h;
    h.failing = "a.jpg";
    h.show("a.jpg", 0.5);
    h.runAll();
    EXPECT_EQ(h.blank["a.jpg"], 1);
    // The failure is remembered for this grade just as an image would be, so the second paint
    // queues no render.
    h.show("a.jpg", 0.5);
    h.runAll();
    EXPECT_EQ(h.rendered.size(), 1u);
}

TEST(ShootTileRenders, ClearingCancelsEverything) {
    Harness h;
    h.show("a.jpg", 0.5);
    h.renders.clear();
    h.runAll();
    EXPECT_TRUE(h.rendered.empty());
    EXPECT_TRUE(h.shown.empty());
}

TEST(ShootTileRenders, GoingWaitsForTheRenderOnItsWay) {
    ManualMainExecutor main;
    auto queue = std::make_shared<test::GatedExecutor>();
    // Set before the first show, because the first tile may finish on the other thread at once and
    // its report has to be caught.
    main.holdPostsFrom(test::threadOf(*queue));
    auto renders = std::make_unique<ShootTileRenders>(main, *queue);
    int rendered = 0, shown = 0;
    for (const char* name : {"a.jpg", "b.jpg"})
        renders->show(
            url(name), exposed(0.5),
            [&](const CancellationToken&) -> std::optional<pixel::Bitmap> {
                ++rendered;
                return pixel::Bitmap(4, 3, pixel::PixelFormat::RGBA8);
            },
            [&](std::optional<pixel::Bitmap>) { ++shown; });
    ASSERT_TRUE(main.waitForHeldPost()) << "the first tile reports back";
    EXPECT_TRUE(test::dropWaitsForTheHeldReport(main, [&] { renders.reset(); }));
    test::threadOf(*queue);  // the second tile's turn has come
    main.runPending();
    EXPECT_EQ(rendered, 1) << "the second tile never rendered";
    EXPECT_EQ(shown, 0);
}

}  // namespace
