/*
 * Checks the positions a TimelineDraft derives from its cuts, its history, its setters and the
 * lookups that turn timeline time into source time. Drafts come from draftOf, which adds the
 * media, sets the cuts and calls reindex() so that starts and duration match them. An edit pushes
 * the earlier state with a playhead onto undo; undoRedo() moves between the two stacks and returns
 * the stored playhead, clamped to the timeline. The canvas and motion setters return false when a
 * value is refused or changes nothing.
 */
#include "timeline/model/TimelineDraft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "timeline/model/TimelineDraftFixtures.h"

namespace kelmo {
namespace {

using test::clipMedia;
using test::clipUrl;
using test::cutOf;
using test::draftOf;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Unequal lengths of 2, 3 and 4 seconds put the starts at 0, 2 and 5, so a mix-up of cuts shows in
// the numbers.
TimelineDraft threeCuts() {
    return draftOf({clipMedia("a.mov", 10, 25)}, {cutOf("a.mov", 0, 2), cutOf("a.mov", 0, 3), cutOf("a.mov", 0, 4)});
}

TEST(TimelineDraft, StartsDurationAndCutIndex) {
    TimelineDraft draft = threeCuts();
    EXPECT_EQ(draft.starts, (std::vector<double>{0, 2, 5}));
    EXPECT_EQ(draft.duration, 9);
    // A time on a boundary belongs to the later cut: 4.999 is still cut 1, 5 is cut 2. Times
    // outside go to the nearest end; not-a-number, which compares false with everything, goes to
    // the first cut.
    const std::pair<double, std::optional<std::size_t>> cases[] = {
        {-1, 0}, {0, 0}, {2, 1}, {4.999, 1}, {5, 2}, {9, 2}, {20, 2}, {kNaN, 0}, {-kInf, 0}, {kInf, 2},
    };
    for (const auto& [time, expected] : cases) EXPECT_EQ(draft.cutIndex(time), expected) << time;

    EXPECT_EQ(TimelineDraft{}.cutIndex(1), std::nullopt);
    const TimelineDraft single = draftOf({clipMedia("a.mov", 10, 25)}, {cutOf("a.mov", 1, 3)});
    for (double t : {-5.0, 0.0, 1.0, 100.0, kNaN}) EXPECT_EQ(single.cutIndex(t), 0u) << t;
}

TEST(TimelineDraft, UndoKeepsEightyAndAPushEmptiesRedo) {
    TimelineDraft draft = threeCuts();
    // This makes 81 pushes, each marked by its playhead. The stack holds 80, so the oldest, 0,
    // goes and 0.1 is at the front.
    for (int i = 0; i <= 80; ++i) draft.pushUndo(i * 0.1);
    ASSERT_EQ(draft.undo.size(), 80u);
    EXPECT_EQ(draft.undo.front().playhead, 1 * 0.1);  // the first push was dropped
    EXPECT_EQ(draft.undo.back().playhead, 80 * 0.1);

    // Redo has to hold a step first, or the check that a push empties it would prove nothing.
    ASSERT_TRUE(draft.undoRedo(true, 0));
    EXPECT_EQ(draft.redo.size(), 1u);
    draft.pushUndo(0);
    EXPECT_TRUE(draft.redo.empty());
}

TEST(TimelineDraft, UndoRedoRoundTripAndClampedPlayhead) {
    TimelineDraft draft = threeCuts();
    const TimelineDraft before = draft;
    EXPECT_EQ(draft.undoRedo(true, 0), std::nullopt);
    EXPECT_EQ(draft.undoRedo(false, 0), std::nullopt);

    // The edit removes the 4 s cut; the stored playhead 8.5 lies past the shorter
    // timeline after redo, and -2 before its start.
    ASSERT_TRUE(draft.apply(TimelineDraft::Action::of(TimelineDraft::Action::Kind::remove), 2, 8.5));
    EXPECT_EQ(draft.duration, 5);
    // Each step stores the playhead it was taken at for the way back.
    EXPECT_EQ(draft.undoRedo(true, 42.0), 8.5);
    EXPECT_EQ(draft.cuts, before.cuts);
    EXPECT_EQ(draft.starts, before.starts);
    EXPECT_EQ(draft.duration, before.duration);
    EXPECT_EQ(draft.undoRedo(false, -2.0), 5.0);  // 42 clamped to the new duration
    EXPECT_EQ(draft.cuts.size(), 2u);
    EXPECT_EQ(draft.undoRedo(true, 1.0), 0.0);  // -2 raised to 0
    EXPECT_EQ(draft.cuts, before.cuts);
}

TEST(TimelineDraft, SetCanvasUndoRule) {
    TimelineDraft draft = threeCuts();
    EXPECT_FALSE(draft.setCanvas(draft.canvas, true, 0));
    EXPECT_TRUE(draft.undo.empty());

    TimelineCanvas wide;
    wide.width = 1920;
    wide.height = 1080;
    EXPECT_TRUE(draft.setCanvas(wide, false, 1));  // flag clear, nothing to join: pushes
    EXPECT_EQ(draft.undo.size(), 1u);
    TimelineCanvas coloured = wide;
    coloured.background = 0x112233;
    EXPECT_TRUE(draft.setCanvas(coloured, false, 2));  // joins the step on top
    EXPECT_EQ(draft.undo.size(), 1u);
    // One undo takes back size and colour together, because the colour joined the step of the
    // size.
    EXPECT_TRUE(draft.undoRedo(true, 0));
    EXPECT_EQ(draft.canvas, TimelineCanvas{});
    TimelineCanvas barred = wide;
    barred.bars = 0.1;
    EXPECT_TRUE(draft.setCanvas(barred, false, 3));  // a redo waiting: pushes
    EXPECT_EQ(draft.undo.size(), 1u);
    EXPECT_TRUE(draft.redo.empty());

    TimelineCanvas bad = wide;
    bad.bars = 2;
    EXPECT_FALSE(draft.setCanvas(bad, true, 0));
    EXPECT_EQ(draft.canvas, barred);
}

TEST(TimelineDraft, SetMotionRefusalsAndDefaultClears) {
    TimelineDraft draft = threeCuts();
    ClipMotion moved;
    moved.pose.x = 0.25;
    ClipMotion tooMany;
    for (int i = 0; i < 1001; ++i) tooMany.keys.push_back({i * 0.001, LayerPose{}});
    struct Case {
        ClipMotion motion;
        std::ptrdiff_t index;
        bool changed;
    };
    // Index 3 is one past the last cut. The last row puts a default motion on a cut that has none,
    // which changes nothing.
    const Case refusals[] = {{moved, -1, false}, {moved, 3, false}, {tooMany, 0, false}, {ClipMotion{}, 0, false}};
    for (const Case& c : refusals) EXPECT_EQ(draft.setMotion(c.motion, c.index, true, 0), c.changed) << c.index;
    EXPECT_TRUE(draft.undo.empty());

    EXPECT_TRUE(draft.setMotion(moved, 1, true, 0));
    // motions is keyed by cut index and mirrors the motion held in the cut, so a change must reach
    // both. A default motion is not stored; it clears both places.
    EXPECT_EQ(draft.motions.size(), 1u);
    EXPECT_EQ(draft.motions.at(1), moved);
    EXPECT_EQ(draft.cuts[1].motion, moved);
    EXPECT_FALSE(draft.setMotion(moved, 1, true, 0));
    EXPECT_TRUE(draft.setMotion(ClipMotion{}, 1, true, 0));
    EXPECT_TRUE(draft.motions.empty());
    EXPECT_EQ(draft.cuts[1].motion, std::nullopt);
}

TEST(TimelineDraft, LocateFallsOnWholeFrames) {
    const TimelineMedia media = clipMedia("a.mov", 20, 25);
    const double fd = media.frameDuration;
    const TimelineDraft draft = draftOf({media}, {cutOf("a.mov", 10, 12)});
    // Times round to the nearest frame of 0.04: 0.05 is 1.25 frames and gives 1, 0.07 is 1.75 and
    // gives 2. Frame 0 and frame 50, the two edges of the cut, give nothing; 1.98 is 49.5 frames
    // and already rounds to 50.
    const std::pair<double, std::optional<double>> cases[] = {
        {0, std::nullopt},  {0.04, 10 + 1 * fd}, {0.05, 10 + 1 * fd}, {0.07, 10 + 2 * fd},
        {1.96, 10 + 49 * fd}, {1.98, std::nullopt}, {1.99, std::nullopt},
    };
    for (const auto& [time, expected] : cases) EXPECT_EQ(draft.locate(time), expected) << time;
    EXPECT_EQ(TimelineDraft{}.locate(1), std::nullopt);
    const TimelineDraft noMedia = draftOf({}, {cutOf("a.mov", 10, 12)});
    EXPECT_EQ(noMedia.locate(1), std::nullopt);
}

TEST(TimelineDraft, Timecodes) {
    // The time is rounded before it is split, so 59.996 carries into the minutes instead of
    // reading 00:60. Minutes do not turn into hours: 3725 = 62 * 60 + 5. The negative,
    // not-a-number, infinite and huge values here read as zero.
    const struct {
        double seconds;
        bool hundredths;
        const char* text;
    } cases[] = {
        {75.456, false, "01:15"}, {75.456, true, "01:15.46"}, {59.996, false, "01:00"}, {59.996, true, "01:00.00"},
        {3725, false, "62:05"},   {-3, false, "00:00"},       {-3, true, "00:00.00"},   {kNaN, true, "00:00.00"},
        {kInf, false, "00:00"},   {1e300, false, "00:00"},    {0.005, true, "00:00.01"},
    };
    for (const auto& c : cases) EXPECT_EQ(TimelineDraft::timecode(c.seconds, c.hundredths), c.text) << c.seconds;
}

TEST(TimelineDraft, PlanExistsOnlyWithACanvasOrAMotion) {
    TimelineDraft draft = threeCuts();
    EXPECT_EQ(draft.plan(), std::nullopt);
    ClipMotion moved;
    moved.pose.y = 0.2;
    ASSERT_TRUE(draft.setMotion(moved, 2, true, 0));
    const auto plan = draft.plan();
    ASSERT_TRUE(plan);
    // One motion is enough for a plan over all three cuts; a cut without one reads as a default
    // motion. No canvas size was set here, and the plan has the clip's 1920 by 1080.
    EXPECT_EQ(plan->cutCount, 3u);
    EXPECT_EQ(plan->size, (MediaSize{1920, 1080}));
    EXPECT_EQ(plan->motion(2), moved);
    EXPECT_EQ(plan->motion(0), ClipMotion{});

    TimelineDraft coloured = threeCuts();
    TimelineCanvas canvas;
    canvas.background = 0xFF0000;
    coloured.canvas = canvas;
    EXPECT_TRUE(coloured.plan());
}

TEST(TimelineDraft, TargetOfCutsAndLayers) {
    TimelineMedia layerMedia = clipMedia("b.mov", 6, 25);
    TimelineDraft draft = draftOf({clipMedia("a.mov", 10, 25), layerMedia}, {cutOf("a.mov", 1, 5)});
    VideoLayer layer;
    layer.source = clipUrl("b.mov");
    layer.offset = 2;
    layer.start = 1;
    layer.end = 3;
    draft.canvas.layers.push_back(layer);
    VideoLayer stray;
    stray.source = clipUrl("gone.mov");
    draft.canvas.layers.push_back(stray);

    EXPECT_EQ(TimelineDraft{}.target(0, layer.id), std::nullopt);
    EXPECT_EQ(draft.target(0, stray.id), std::nullopt);

    const auto cut = draft.target(2.5, std::nullopt);
    ASSERT_TRUE(cut);
    EXPECT_FALSE(cut->layer);
    // Source time is timeline time plus the cut's start in the clip, less its start on the
    // timeline: 2.5 + 1 - 0 = 3.5.
    EXPECT_EQ(cut->time, 2.5 + 1 - 0);
    EXPECT_EQ(cut->motion, ClipMotion{});

    // The layer begins at 2 on the timeline, so 0.5 is too early and is held at the first source
    // time, 1. At the layer's end the time stops one frame before 3, at 2.96, because a range ends
    // where its last frame is over.
    const auto before = draft.target(0.5, layer.id);
    ASSERT_TRUE(before && before->layer);
    EXPECT_EQ(before->time, layer.start);
    const auto atEnd = draft.target(layer.timelineEnd(), layer.id);
    ASSERT_TRUE(atEnd);
    EXPECT_EQ(atEnd->time, layer.end - layerMedia.frameDuration);
}

TEST(TimelineDraft, ApplyingPoseReplacesTheKeyOnThisFrameOrInsertsOne) {
    TimelineTarget target;
    target.media = clipMedia("a.mov", 10, 25);
    const double f = target.media.frameDuration;
    LayerPose pose;
    pose.x = 0.9;

    target.motion.blend = LayerBlend::screen;
    const ClipMotion still = target.applyingPose(pose);
    EXPECT_EQ(still.pose, pose);
    EXPECT_EQ(still.blend, LayerBlend::screen);
    EXPECT_TRUE(still.keys.empty());

    target.motion.keys = {{1.0, LayerPose{}}, {2.0, LayerPose{}}};
    // At 0.4 of a frame from the key at 1.0 the pose is replaced and the key time stays 1.0. At
    // 0.6 a new key goes in, in time order. applyingPose returns a changed copy, so both calls
    // start from the same two keys.
    target.time = 1.0 + 0.4 * f;
    const ClipMotion replaced = target.applyingPose(pose);
    ASSERT_EQ(replaced.keys.size(), 2u);
    EXPECT_EQ(replaced.keys[0], (LayerKey{1.0, pose}));

    target.time = 1.0 + 0.6 * f;
    const ClipMotion inserted = target.applyingPose(pose);
    ASSERT_EQ(inserted.keys.size(), 3u);
    EXPECT_EQ(inserted.keys[1], (LayerKey{1.0 + 0.6 * f, pose}));
    EXPECT_EQ(inserted.keys[0].pose, LayerPose{});
}

TEST(TimelineDraft, MixTrimmedFramesAndAddMedia) {
    TimelineDraft draft = threeCuts();
    // A cut without a level is mixed at volume 1 with no fades, so the levels line up with the
    // cuts by index.
    EXPECT_EQ(draft.mix().levels, std::vector<TimelineLevel>(3, TimelineLevel{1, 0, 0}));
    EXPECT_EQ(draft.mix().master, 1);

    const auto frames = draft.trimmedFrames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1].trim, (ClipRange{0, 3}));
    EXPECT_TRUE(TimelineDraft{}.trimmedFrames().empty());

    // A cut without media is skipped rather than played as something else.
    TimelineDraft stray = draftOf({clipMedia("a.mov", 10, 25)}, {cutOf("a.mov", 0, 2), cutOf("gone.mov", 0, 2)});
    EXPECT_EQ(stray.trimmedFrames().size(), 1u);

    // The url is known already, so the first entry stays: 10 seconds, not 99.
    TimelineMedia again = clipMedia("a.mov", 99, 30);
    draft.addMedia(again);
    EXPECT_EQ(draft.media.at(clipUrl("a.mov")).duration, 10);
}

TEST(TimelineDraft, CutsAndLayersEndSlack) {
    const TimelineMedia media = clipMedia("a.mov", 10, 25);
    const double d = media.duration;
    // The slack at the clip end differs: a cut may run over by 0.00005, which a layer below may
    // not; the layer passes with 0.000005.
    const struct {
        double end;
        bool fits;
    } cuts[] = {{d + 0.00005, true}, {d + 0.0002, false}, {d, true}};
    for (const auto& c : cuts) EXPECT_EQ(TimelineDraft::cutFits(cutOf("a.mov", 1, c.end), media), c.fits) << c.end;

    // A cut of one full frame still fits, half a frame does not. The last row fails because its
    // source is another clip.
    const struct {
        TimelineCut cut;
        bool fits;
    } shapes[] = {
        {cutOf("a.mov", 0, media.frameDuration), true},  {cutOf("a.mov", 0, 0.5 * media.frameDuration), false},
        {cutOf("a.mov", -0.1, 2), false},                {cutOf("a.mov", 3, 2), false},
        {cutOf("a.mov", kNaN, 2), false},                {cutOf("b.mov", 0, 2), false},
    };
    for (const auto& c : shapes) EXPECT_EQ(TimelineDraft::cutFits(c.cut, media), c.fits) << c.cut.start;

    TimelineDraft draft = draftOf({media}, {cutOf("a.mov", 0, 10)});
    TimelineCanvas canvas;
    VideoLayer layer;
    layer.source = media.frame.url;
    layer.end = d + 0.00005;
    canvas.layers = {layer};
    EXPECT_FALSE(draft.canvasFits(canvas));
    canvas.layers[0].end = d + 0.000005;
    EXPECT_TRUE(draft.canvasFits(canvas));
}

}  // namespace
}  // namespace kelmo
