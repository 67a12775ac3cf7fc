/*
 * Checks how a saved timeline is turned back into a draft, and which clips are needed to do so.
 * Building either succeeds or throws a problem with one of three messages, and the order of the
 * checks decides which message appears when several things are wrong. A helper turns both results
 * into text, so one table can hold good and bad input alike. The remaining tests look at the
 * indexes of a built draft and at the choice of clips.
 */
#include <gtest/gtest.h>

#include "platform/core/Problem.h"
#include "timeline/model/TimelineDraft.h"
#include "timeline/model/TimelineDraftFixtures.h"

namespace kelmo {
namespace {

using test::clipMedia;
using test::clipUrl;
using test::cutOf;

// The messages stand in the order the rules are tried: audio first, then canvas, then cuts.
const std::string kAudio = "Check the saved audio levels and timing.";
const std::string kCanvas = "Check the canvas and layer durations against the original media.";
const std::string kCut = "A cut falls outside the available footage. Check the original clip and its trim.";

// The table is keyed by the clip's address. If two entries share one, emplace keeps the first.
TimelineMediaTable tableOf(const std::vector<TimelineMedia>& media) {
    TimelineMediaTable table;
    for (const TimelineMedia& m : media) table.emplace(m.frame.url, m);
    return table;
}

// Clip a lasts 10 s and clip b 5 s, both at 25 frames per second, and the limits in the cases rest
// on that. Only a Problem is turned into text; another exception would fail the test.
std::string outcome(const std::vector<TimelineCut>& cuts, const std::optional<TimelineMix>& mix,
                    const std::optional<TimelineCanvas>& canvas) {
    const TimelineMediaTable media = tableOf({clipMedia("a.mov", 10, 25), clipMedia("b.mov", 5, 25)});
    try {
        const TimelineDraft draft = TimelineDraft::validate(cuts, media, mix, canvas);
        return "built " + std::to_string(draft.cuts.size());
    } catch (const Problem& problem) {
        return problem.what();
    }
}

TEST(TimelineValidate, FirstFailingRuleGivesTheMessage) {
    const TimelineCut good = cutOf("a.mov", 0, 4);
    const double fd = 1.0 / 25;

    TimelineMix oneLevelTooMany;
    oneLevelTooMany.levels = {TimelineLevel{}, TimelineLevel{}};
    // Without levels there is nothing to compare with the cuts, so a mix that only sets the master
    // is accepted.
    TimelineMix emptyLevels;
    emptyLevels.master = 0.5;
    TimelineMix badMaster;
    badMaster.master = 2;
    // There is one level for one cut, so the count is right, but it differs from the plain level
    // the cut has.
    TimelineMix otherLevel;
    otherLevel.levels = {TimelineLevel{0.5, 0, 0}};

    // The key belongs to a cut's motion, yet its time is checked together with the canvas and
    // gives that message.
    TimelineCut keyedFar = good;
    keyedFar.motion = ClipMotion{};
    keyedFar.motion->keys = {{40'000'000, LayerPose{}}};
    TimelineCut repeated = cutOf("a.mov", 4, 6);
    repeated.id = good.id;
    // Fades of 1 + 1 s need 2 s, and the cut has 1.5 s.
    TimelineCut fadesTooLong = cutOf("a.mov", 0, 1.5);
    fadesTooLong.sound = TimelineLevel{1, 1, 1};
    TimelineCut loud = good;
    loud.sound = TimelineLevel{1.5, 0, 0};

    // Layers are held to a tighter tolerance than cuts. An end 0.00005 s past the clip is refused
    // here, while the same excess on a cut is accepted below.
    VideoLayer pastItsClip;
    pastItsClip.source = clipUrl("b.mov");
    pastItsClip.end = 5 + 0.00005;
    TimelineCanvas layerPast;
    layerPast.layers = {pastItsClip};
    TimelineCanvas layerWithin = layerPast;
    layerWithin.layers[0].end = 5 + 0.000005;
    // The layers are valid one by one, so only their number, one above the limit of eight, can be
    // the cause.
    TimelineCanvas nineLayers;
    for (int i = 0; i < 9; ++i) {
        VideoLayer l;
        l.source = clipUrl("b.mov");
        l.end = 1;
        nineLayers.layers.push_back(l);
    }

    // The two "before" cases each carry two faults, and the expected message shows which check ran
    // first. In "canvas before cut", the cut asks for 11 s of a 10 s clip and the layer is too
    // long as well.
    const struct {
        const char* name;
        std::vector<TimelineCut> cuts;
        std::optional<TimelineMix> mix;
        std::optional<TimelineCanvas> canvas;
        std::string expected;
    } cases[] = {
        {"plain", {good}, std::nullopt, std::nullopt, "built 1"},
        {"empty", {}, std::nullopt, std::nullopt, "built 0"},
        {"empty levels are not compared", {good}, emptyLevels, std::nullopt, "built 1"},
        {"more levels than cuts", {good}, oneLevelTooMany, std::nullopt, kAudio},
        {"a level other than the cut's", {good}, otherLevel, std::nullopt, kAudio},
        {"bad master", {good}, badMaster, std::nullopt, kAudio},
        {"layer past its clip", {good}, std::nullopt, layerPast, kCanvas},
        {"layer within its clip", {good}, std::nullopt, layerWithin, "built 1"},
        {"nine layers", {good}, std::nullopt, nineLayers, kCanvas},
        {"a key at 40,000,000 s", {keyedFar}, std::nullopt, std::nullopt, kCanvas},
        {"audio before canvas", {good}, oneLevelTooMany, layerPast, kAudio},
        {"canvas before cut", {cutOf("a.mov", 0, 11)}, std::nullopt, layerPast, kCanvas},
        {"repeated id", {good, repeated}, std::nullopt, std::nullopt, kCut},
        {"cut past its clip by 0.0002", {cutOf("a.mov", 5, 10.0002)}, std::nullopt, std::nullopt, kCut},
        {"cut past its clip by 0.00005", {cutOf("a.mov", 5, 10.00005)}, std::nullopt, std::nullopt, "built 1"},
        {"one frame", {cutOf("a.mov", 1, 1 + fd)}, std::nullopt, std::nullopt, "built 1"},
        {"half a frame", {cutOf("a.mov", 1, 1 + fd / 2)}, std::nullopt, std::nullopt, kCut},
        {"no media", {cutOf("gone.mov", 0, 1)}, std::nullopt, std::nullopt, kCut},
        {"fades 1 + 1 on 1.5 s", {fadesTooLong}, std::nullopt, std::nullopt, kCut},
        {"volume 1.5", {loud}, std::nullopt, std::nullopt, kCut},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(c.cuts, c.mix, c.canvas), c.expected) << c.name;
}

TEST(TimelineValidate, BuiltDraftIsIndexed) {
    TimelineCut moved = cutOf("b.mov", 1, 3);
    moved.motion = ClipMotion{};
    moved.motion->pose.x = 0.2;
    TimelineMix mix;
    mix.master = 0.7;
    const TimelineDraft draft = TimelineDraft::validate(
        {cutOf("a.mov", 0, 4), moved}, tableOf({clipMedia("a.mov", 10, 25), clipMedia("b.mov", 5, 25)}), mix,
        std::nullopt);
    // The second cut starts where the first ends, at 4, and its 2 s bring the duration to 6.
    // Motions are indexed by the position of the cut, so the moved one is found under 1.
    EXPECT_EQ(draft.starts, (std::vector<double>{0, 4}));
    EXPECT_EQ(draft.duration, 6);
    EXPECT_EQ(draft.motions.count(1), 1u);
    EXPECT_EQ(draft.master, 0.7);
    EXPECT_EQ(draft.canvas, TimelineCanvas{});
    // Loading is not an edit, so the first undo cannot lead back to a state before the saved one.
    EXPECT_TRUE(draft.undo.empty());
}

TEST(TimelineValidate, NeededClips) {
    std::vector<Frame> clips;
    for (const char* name : {"a.mov", "b.mov", "c.mov", "d.mov", "e.mov"}) {
        Frame f;
        f.url = clipUrl(name);
        clips.push_back(f);
    }
    const auto names = [](const std::vector<Frame>& frames) {
        std::string text;
        for (const Frame& f : frames) text += f.url.lastPathComponent() + " ";
        return text;
    };
    TimelineCanvas canvas;
    VideoLayer layer;
    layer.source = clipUrl("b.mov");
    canvas.layers = {layer};
    // Clip d is used twice and gone.mov is not among the clips. The result names d once, leaves
    // the lost one out, adds b from the canvas layer and keeps the order of the clip list.
    const std::vector<TimelineCut> saved = {cutOf("d.mov", 0, 1), cutOf("a.mov", 0, 1), cutOf("d.mov", 1, 2),
                                            cutOf("gone.mov", 0, 1)};
    const std::string all = "a.mov b.mov c.mov d.mov e.mov ";
    EXPECT_EQ(names(TimelineDraft::neededClips(clips, {}, saved, canvas)), "a.mov b.mov d.mov ");
    // An empty list of cuts means a saved timeline that needs nothing. No list at all means
    // nothing is saved, and then the whole set is offered.
    EXPECT_EQ(names(TimelineDraft::neededClips(clips, {}, std::vector<TimelineCut>{}, std::nullopt)), "");
    EXPECT_EQ(names(TimelineDraft::neededClips(clips, {}, std::nullopt, std::nullopt)), all);
    // A selection that matches no clip, here a photo, counts as no selection. The canvas alone
    // does not narrow the result either.
    EXPECT_EQ(names(TimelineDraft::neededClips(clips, {Url::fromFilePath("/photos/p.jpg")}, std::nullopt, canvas)), all);
    // The selection decides which clips are taken but not their order, so e and c come out as c
    // and e.
    EXPECT_EQ(names(TimelineDraft::neededClips(clips, {clipUrl("e.mov"), clipUrl("c.mov")}, std::nullopt, std::nullopt)),
              "c.mov e.mov ");
}

}  // namespace
}  // namespace kelmo
