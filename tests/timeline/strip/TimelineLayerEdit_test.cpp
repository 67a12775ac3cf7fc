// A video layer's move and edge trims: the limits of the timeline and the clip, and
// snapping to cut boundaries, the playhead and other visible layers.
#include <gtest/gtest.h>

#include "timeline/strip/StripFixtures.h"
#include "timeline/strip/TimelineLayerEdit.h"

namespace kelmo {
namespace {

using Mode = TimelineLayerEdit::Mode;

VideoLayer layerOf(double offset, double in, double out, const std::string& clip = "clip0.mov") {
    VideoLayer layer;
    layer.source = test::stripClip(clip);  // 18 s long at 25 fps in the fixture
    layer.offset = offset;
    layer.start = in;
    layer.end = out;
    return layer;
}

// Three 8 s cuts, 32 pt per second; the playhead far away unless a case sets it.
TimelineLayerEdit editOf(const VideoLayer& layer, double playhead = 23,
                         std::shared_ptr<TimelineDraft> draft = test::stripDraft({8, 8, 8})) {
    return {layer, test::stripLayout(draft, 768), playhead};
}

TEST(TimelineLayerEdit, SnapDistancesAreStrictlyUnderSevenPoints) {
    struct Case {
        const char* name;
        double cx;  // from a press at 80 pt (2.5 s)
        double offset;
    };
    const std::vector<Case> cases = {
        {"6.9 pt before a boundary snaps", 265.1, 8},
        {"7 pt does not", 265, 7.78125},
        {"Alt held: no snapping at 6.9", 265.1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool snapping = c.offset >= 0;
        VideoLayer r = editOf(layerOf(2, 0, 3)).dragged(Mode::move, snapping, 80, c.cx);
        if (snapping) EXPECT_DOUBLE_EQ(r.offset, c.offset);
        else EXPECT_NEAR(r.offset, 8 - 6.9 / 32, 1e-9);
    }
}

TEST(TimelineLayerEdit, TargetsThePlayheadAndVisibleOtherLayersOnly) {
    auto draft = test::stripDraft({8, 8, 8});
    VideoLayer hidden = layerOf(10, 0, 2, "clip1.mov");
    hidden.hidden = true;
    VideoLayer shown = layerOf(11.5, 0, 4, "clip1.mov");
    VideoLayer moving = layerOf(2, 0, 3);
    draft->canvas.layers = {hidden, shown, moving};
    // Candidate start 10.1 s: the hidden layer's edge (10 s) is 3.2 pt away but does not
    // count; nothing else is near.
    EXPECT_NEAR(editOf(moving, 23, draft).dragged(Mode::move, true, 80, 80 + 8.1 * 32).offset, 10.1, 1e-9);
    // Candidate end 11.4 s: the shown layer's start (11.5 s) is 3.2 pt away.
    EXPECT_NEAR(editOf(moving, 23, draft).dragged(Mode::move, true, 80, 284.8).offset, 8.5, 1e-9);
    // The playhead inside the moving layer still attracts its start.
    EXPECT_NEAR(editOf(moving, 2.1, draft).dragged(Mode::move, true, 80, 78).offset, 2.1, 1e-9);
    // The moving layer's own edges never do, and neither does anything for a candidate
    // outside the timeline.
    TimelineLayerEdit edit = editOf(moving, 23, draft);
    EXPECT_EQ(edit.snapOffset({-0.05, 24.05}), 0);
}

TEST(TimelineLayerEdit, WithoutMediaOrTimelineTheLayerStaysAsItIs) {
    const VideoLayer orphan = layerOf(1, 0, 2, "gone.mov");
    const VideoLayer layer = layerOf(1, 0, 2);
    for (Mode mode : {Mode::move, Mode::trimStart, Mode::trimEnd}) {
        EXPECT_EQ(editOf(orphan).dragged(mode, true, 40, 200), orphan);
        auto empty = std::make_shared<TimelineDraft>(*test::stripDraft({8}));
        empty->cuts = {};
        empty->reindex();
        EXPECT_EQ(editOf(layer, 0, empty).dragged(mode, true, 40, 200), layer);
    }
}

TEST(TimelineLayerEdit, LimitsOfMovesAndTrims) {
    struct Case {
        const char* name;
        std::vector<double> cuts;
        VideoLayer layer;
        Mode mode;
        double sx, cx;
        double offset, start, end;
    };
    // One 6 s cut in 768 pt is 128 pt per second.
    const std::vector<Case> cases = {
        {"a 10 s layer on a 6 s timeline cannot move right", {6}, layerOf(1, 0, 10), Mode::move, 300, 428, 1, 0, 10},
        {"it can move left", {6}, layerOf(1, 0, 10), Mode::move, 300, 236, 0.5, 0, 10},
        {"but not before 0", {6}, layerOf(1, 0, 10), Mode::move, 300, 0, 0, 0, 10},
        {"a start trimmed by −10 s stops at source 0", {8, 8, 8}, layerOf(3, 0.5, 4.5), Mode::trimStart, 96, 96 - 320,
         2.5, 0, 4.5},
        {"a start trimmed past the end keeps one frame", {8, 8, 8}, layerOf(3, 0.5, 4.5), Mode::trimStart, 96, 416,
         6.96, 4.46, 4.5},
        {"an end trimmed before the start keeps one frame", {8, 8, 8}, layerOf(3, 0.5, 4.5), Mode::trimEnd, 224, -96,
         3, 0.5, 0.54},
        {"an end trimmed past the clip stops at its length", {8, 8, 8}, layerOf(3, 0.5, 4.5), Mode::trimEnd, 224, 864,
         3, 0.5, 18},
        {"an overhanging end dragged at the timeline's end stays", {6}, layerOf(1, 0, 10), Mode::trimEnd, 760, 768, 1,
         0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoLayer r = editOf(c.layer, 100, test::stripDraft(c.cuts)).dragged(c.mode, false, c.sx, c.cx);
        EXPECT_NEAR(r.offset, c.offset, 1e-9);
        EXPECT_NEAR(r.start, c.start, 1e-9);
        EXPECT_NEAR(r.end, c.end, 1e-9);
        EXPECT_EQ(r.id, c.layer.id);
    }
}

}  // namespace
}  // namespace kelmo
