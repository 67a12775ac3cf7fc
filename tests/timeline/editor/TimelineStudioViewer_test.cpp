/*
 * Checks what the viewer shows and how it recovers: the poster for a peeked edge, the canvas
 * handles, adding a clip that has to be probed first, and retrying playback. The tests set the
 * playhead and the playing state directly on the fake player and then read the editor's answer.
 * The poster's delay runs on the fake main queue, which advance() moves by an exact time.
 */
#include <gtest/gtest.h>

#include "timeline/editor/TimelineEditorFixtures.h"

namespace kelmo {
namespace {

using test::Editor;
using test::clipUrl;

TEST(TimelineStudioViewer, ThePosterTimeOfAnEdge) {
    Editor f;
    f.addClip("a.mov", 10, 25);
    f.make();
    struct Case {
        TimelinePeek peek;
        std::optional<double> time;
    };
    // At 25 frames per second one frame lasts 0.04 s. A start edge shows its own time, while an
    // end edge at 2.0 shows 1.96, since the out point itself is no longer part of the cut. At 0.02
    // the same step would give -0.02, so it stops at 0.
    const std::vector<Case> cases = {
        {{0, true, 2.0}, 2.0},
        {{0, false, 2.0}, 2.0 - 0.04},  // the last frame before the out point
        {{0, false, 0.02}, 0.0},        // never before the start
        {{1, true, 1.0}, std::nullopt}, // no such cut
    };
    for (const Case& c : cases) {
        const auto t = f.editor->posterTime(c.peek);
        ASSERT_EQ(t.has_value(), c.time.has_value());
        if (t) EXPECT_NEAR(*t, *c.time, 1e-12);
    }
}

TEST(TimelineStudioViewer, ThePosterWaitsAndOnlyTheNewestPeekWrites) {
    Editor f;
    f.addClip("a.mov", 10, 25);
    TimelineStudio::Options options;
    options.services = f.services();
    std::vector<double> asked;
    options.services.poster = [&](const TimelineMedia&, double time, const SharedCubeLibrary&,
                                  const CancellationToken&) {
        asked.push_back(time);
        // The width encodes the time asked for, so the test can tell which poster arrived: 2.0
        // gives 2.0 × 10 + 1 = 21.
        return pixel::Bitmap(int(time * 10) + 1, 1, pixel::PixelFormat::RGBA8);
    };
    options.worker = &f.worker;
    f.editor = std::make_unique<TimelineStudio>(f.host, f.player, f.main, std::move(options));
    f.editor->prepareDraft();
    f.settle();
    f.editor->setPeek(TimelinePeek{0, true, 1.0});
    f.main.advance(seconds(0.02));
    f.editor->setPeek(TimelinePeek{0, true, 2.0});  // within 36 ms: the first is never decoded
    // The clock now stands at 20 + 35 = 55 ms. The first peek would have been due at 36 and was
    // dropped; the second started at 20 and is due at 56, so nothing has been decoded yet. Two
    // more milliseconds pass that point.
    f.main.advance(seconds(0.035));
    f.settle();
    EXPECT_TRUE(asked.empty());
    f.main.advance(seconds(0.002));
    f.settle();
    ASSERT_EQ(asked, std::vector<double>{2.0});
    ASSERT_TRUE(f.editor->poster());
    EXPECT_EQ(f.editor->poster()->width(), 21);
    // Ending the peek removes the poster at once, without the delay.
    f.editor->setPeek(std::nullopt);
    EXPECT_FALSE(f.editor->poster());
}

TEST(TimelineStudioViewer, TheSixConditionsOfTheHandles) {
    struct Case {
        const char* name;
        std::function<void(Editor&)> arrange;
        bool shown;
    };
    const std::vector<Case> cases = {
        {"canvas mode on a cut", {}, true},
        {"canvas mode off", [](Editor& f) { f.editor->toggleCanvas(); }, false},
        {"playing", [](Editor& f) { f.player.isPlaying = true; }, false},
        {"a peek", [](Editor& f) { f.editor->setPeek(TimelinePeek{0, true, 1}); }, false},
        {"an issue", [](Editor& f) { f.player.problem = "Playback stopped. Check the source files."; }, false},
        {"no cut under the playhead",
         [](Editor& f) {
             for (int i = 0; i < 1; ++i) f.editor->applyToSelection(TimelineStudio::SelectionCommand::remove);
             // Removing the last cut has ended canvas mode, so it is toggled again to leave the
             // missing cut as the reason for no handles.
             f.editor->toggleCanvas();
         },
         false},
        {"a layer spanning the playhead", [](Editor& f) { f.editor->addVideoLayer(clipUrl("a.mov")); }, true},
        {"a hidden layer",
         [](Editor& f) {
             f.editor->addVideoLayer(clipUrl("a.mov"));
             f.editor->applyLayerAction(TimelineDraft::LayerAction::toggleHidden);
         },
         false},
        {"the playhead at the layer's end tick",
         [](Editor& f) {
             f.editor->addVideoLayer(clipUrl("a.mov"));
             // A layer's range leaves out its end, so a playhead exactly there is no longer over
             // the layer.
             f.player.now = f.editor->currentLayer()->timelineEnd();
         },
         false},
    };
    for (const Case& c : cases) {
        Editor f;
        f.addClip("a.mov", 10, 25);
        f.make();
        f.player.now = 1;
        f.editor->toggleCanvas();
        // The first case has no function, and calling an empty std::function throws.
        if (c.arrange) c.arrange(f);
        EXPECT_EQ(f.editor->handlesTarget().has_value(), c.shown) << c.name;
    }
}

TEST(TimelineStudioViewer, AClipThatCannotOpenLeavesTheDraftAsItWas) {
    Editor f;
    f.addClip("a.mov", 10);
    // With a saved timeline that uses a.mov alone, opening does not probe b.mov. Otherwise its
    // failure would stop the draft from opening at all.
    f.host.session.timeline = {test::cutOf("a.mov", 0, 10)};
    const Frame b = f.addClip("b.mov", 6);
    f.probeFailures[b.url] = "No playable frames in b.mov.";
    f.make();
    ASSERT_FALSE(f.draft().media.contains(b.url));
    f.editor->chooseClip(b);
    // Media for b.mov is not known yet, so the choice starts an import and the cut has to wait for
    // the probe.
    EXPECT_TRUE(f.editor->importing());
    f.settle();
    EXPECT_EQ(f.editor->alertMessage(), "Unable to open b.mov. Check the original and try again.");
    EXPECT_EQ(f.draft().cuts.size(), 1u);
    EXPECT_FALSE(f.editor->importing());
    // With the file back, the same choice probes it and adds the cut.
    f.probeFailures.clear();
    f.editor->acknowledgeAlert();
    f.editor->chooseClip(b);
    f.settle();
    EXPECT_EQ(f.draft().cuts.size(), 2u);
    EXPECT_TRUE(f.draft().media.contains(b.url));
}

TEST(TimelineStudioViewer, RetryRebuildsAtThePlayersTime) {
    Editor f;
    f.addClip("a.mov", 10);
    f.make();
    f.player.now = 3.5;
    // The program was first prepared at 0, so 3.5 shows that the retry takes the player's present
    // time and the user keeps their place.
    f.editor->retryPlayback();
    EXPECT_DOUBLE_EQ(f.player.prepared.back().time, 3.5);
}

}  // namespace
}  // namespace kelmo
