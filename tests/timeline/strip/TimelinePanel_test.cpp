/*
 * Hands small drafts to the panel's free functions and compares the state they return: whether a
 * layer can be added, the menu rows, a layer's own controls and the inspector's slider rows. Most
 * tests first ask the draft for a target at a playhead time, by layer id or with nullopt for the
 * cut, and then pass that target on. The target carries its own motion, so the crop test changes
 * it there and asks for fresh rows without touching the draft. Rows hold display values such as
 * percent, not the stored fractions.
 */
#include "timeline/strip/TimelinePanel.h"

#include <gtest/gtest.h>

#include "timeline/model/TimelineDraftFixtures.h"

namespace kelmo {
namespace {

using test::clipMedia;
using test::clipUrl;
using test::cutOf;
using test::draftOf;
namespace IP = TimelinePanel;

// The offset is the layer's first second on the timeline, while start and end select a part of its
// source. Offset 1 with source 0 … 2 therefore covers timeline seconds 1 … 3.
VideoLayer layerOf(const std::string& name, double offset, double start, double end, bool hidden = false) {
    VideoLayer layer;
    layer.source = clipUrl(name);
    layer.offset = offset;
    layer.start = start;
    layer.end = end;
    layer.hidden = hidden;
    return layer;
}

// Ten seconds of a.mov on V1 and the given layers of b.mov above it.
TimelineDraft draftWith(std::vector<VideoLayer> layers) {
    // b.mov is square, 1000 by 1000, and the crop test depends on that shape.
    TimelineDraft draft = draftOf({clipMedia("a.mov", 20, 25), clipMedia("b.mov", 20, 25, true, {1000, 1000})},
                                  {cutOf("a.mov", 0, 10)});
    draft.canvas.layers = std::move(layers);
    return draft;
}

TEST(TimelinePanel, AddLayerControl) {
    struct Case {
        std::size_t layers;
        std::size_t clips;
        bool busy;
        bool enabled;
        bool chooser;
    };
    // The first two cases bracket the layer limit: with 7 layers one more may be added, with 8
    // none. The next two bracket the chooser, which opens at 25 clips but not at 24. A busy panel
    // disables the control whatever the counts are.
    const Case cases[] = {
        {7, 3, false, true, false}, {8, 3, false, false, false}, {0, 24, false, true, false},
        {0, 25, false, true, true}, {0, 3, true, false, false},
    };
    for (const Case& c : cases) {
        const auto state = IP::addLayer(draftWith(std::vector<VideoLayer>(c.layers)), c.clips, c.busy);
        EXPECT_EQ(state.enabled, c.enabled) << c.layers << " layers, " << c.clips << " clips";
        EXPECT_EQ(state.opensChooser, c.chooser) << c.layers << " layers, " << c.clips << " clips";
    }
}

TEST(TimelinePanel, LayerMenuAndHiddenLayer) {
    const TimelineDraft draft = draftWith({layerOf("b.mov", 0, 0, 5), layerOf("b.mov", 0, 0, 5, true)});
    const auto menu = IP::layerMenu(draft, 1);
    ASSERT_EQ(menu.size(), 3u);
    // Layers are listed in stack order from V2 upwards, and the cut follows last as V1. Its entry
    // has no layer id, which tells it apart from the layers.
    EXPECT_EQ(menu[0].title, "V2   b.mov");
    EXPECT_EQ(menu[1].title, "V3   b.mov  ·  Hidden");
    EXPECT_EQ(menu[1].layer, draft.canvas.layers[1].id);
    EXPECT_EQ(menu[2].title, "V1   a.mov");
    EXPECT_FALSE(menu[2].layer);

    const TimelineTarget hidden = *draft.target(1, draft.canvas.layers[1].id);
    EXPECT_EQ(IP::targetTitle(draft, hidden), "V3   b.mov");
    EXPECT_TRUE(IP::inactive(hidden, 1));  // its sections are off
    const auto controls = IP::layerControls(draft, hidden, 1);
    ASSERT_TRUE(controls);  // while its own controls stay
    EXPECT_TRUE(controls->hidden);
    // Hidden layers keep their position in the stack: this one is the upper of two, so it can go
    // below V2 but no higher.
    EXPECT_TRUE(controls->canSendBackward);
    EXPECT_FALSE(controls->canBringForward);
    // The playhead at 1 s lies inside 0 … 5, so no jump or move is offered even though the layer
    // is hidden.
    EXPECT_EQ(controls->place, IP::LayerControls::Place::none);

    const TimelineTarget cut = *draft.target(1, std::nullopt);
    EXPECT_EQ(IP::targetTitle(draft, cut), "V1   a.mov");
    EXPECT_FALSE(IP::inactive(cut, 1));
    EXPECT_FALSE(IP::layerControls(draft, cut, 1));
}

TEST(TimelinePanel, JumpOrMoveAndStackEnds) {
    const TimelineDraft draft = draftWith({layerOf("b.mov", 4, 0, 2), layerOf("b.mov", 10, 0, 2)});
    const auto later = IP::layerControls(draft, *draft.target(1, draft.canvas.layers[0].id), 1);
    ASSERT_TRUE(later);
    // The layer covers 4 … 6 s and the playhead is at 1 s. It begins before the timeline ends at
    // 10 s, so there is a time to jump to: its offset.
    EXPECT_EQ(later->place, IP::LayerControls::Place::jump);
    EXPECT_EQ(later->jumpTime, 4);
    EXPECT_FALSE(later->canSendBackward);
    EXPECT_TRUE(later->canBringForward);
    const auto past = IP::layerControls(draft, *draft.target(1, draft.canvas.layers[1].id), 1);
    EXPECT_EQ(past->place, IP::LayerControls::Place::moveHere);  // offset at the end of the timeline
    // Under the playhead: neither.
    EXPECT_EQ(IP::layerControls(draft, *draft.target(5, draft.canvas.layers[0].id), 5)->place,
              IP::LayerControls::Place::none);
    // A single layer can go neither way.
    const TimelineDraft one = draftWith({layerOf("b.mov", 0, 0, 2)});
    const auto single = IP::layerControls(one, *one.target(1, one.canvas.layers[0].id), 1);
    EXPECT_FALSE(single->canSendBackward);
    EXPECT_FALSE(single->canBringForward);
}

TEST(TimelinePanel, CoversThePlayheadInWholeTicks) {
    // Both sides are rounded to ticks of 1/600,000 s before comparing, and the span is half open.
    // 1 s less 0.4 tick rounds to the first covered tick, and 3 s less 0.4 tick rounds to the end,
    // which is already outside. 0.999999 s is 599,999.4 ticks and rounds to the tick before the
    // start.
    const VideoLayer layer = layerOf("b.mov", 1, 0, 2);
    const std::pair<double, bool> cases[] = {
        {0.999999, false}, {1 - 0.4 / 600'000, true}, {1, true}, {2.999, true}, {3, false}, {3 - 0.4 / 600'000, false},
    };
    for (auto [playhead, covers] : cases) EXPECT_EQ(IP::coversPlayhead(layer, playhead), covers) << playhead;
}

TEST(TimelinePanel, TransformRows) {
    TimelineDraft draft = draftWith({});
    TimelineCut cut = draft.cuts[0];
    ClipMotion motion;
    motion.pose.scale = 1;
    const TimelineTarget target = *draft.target(1, std::nullopt);
    const auto rows = IP::transformRows(target);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].row.label, "Scale");
    EXPECT_EQ(rows[0].row.value, 100);
    // In stored terms the slider runs from scale 0.02 to scale 10.
    EXPECT_EQ(rows[0].row.range, (SliderRange{2, 1000}));
    EXPECT_EQ(rows[2].row.unit, "°");
    // A typed 150 commits scale 1.5.
    EXPECT_EQ(InspectorMotion::setPoseValue(target, rows[0].field, 150, rows[0].divisor).pose.scale, 1.5);
    EXPECT_FALSE(IP::resetAsks(target));
}

TEST(TimelinePanel, CropCentreRows) {
    TimelineDraft draft = draftWith({layerOf("b.mov", 0, 0, 5)});
    TimelineTarget target = *draft.target(1, draft.canvas.layers[0].id);
    // Original aspect at zoom 100 %: the crop spans the clip, both centre rows off at 50.
    auto rows = IP::cropRows(target);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].row.value, 100);
    for (int i : {1, 2}) {
        EXPECT_FALSE(rows[i].row.enabled);
        EXPECT_EQ(rows[i].row.value, 50);
        // The range of a disabled row is a sliver rather than 50 … 50, so its upper bound stays
        // above its lower one.
        EXPECT_EQ(rows[i].row.range, (SliderRange{50, 50.001}));
    }
    // Zoom 200 %: the centre runs 25 … 75 %, the stored centre clamped into it.
    target.motion.crop = Framing{0, 2, 0, 0.1, 0.9};
    // At zoom 2 the crop is half the clip on each axis, so its centre must keep a quarter of the
    // clip from either edge.
    rows = IP::cropRows(target);
    for (int i : {1, 2}) {
        EXPECT_TRUE(rows[i].row.enabled);
        EXPECT_EQ(rows[i].row.range, (SliderRange{25, 75}));
    }
    EXPECT_EQ(rows[1].row.value, 25);
    EXPECT_EQ(rows[2].row.value, 75);
    // A 16:9 crop of a square clip spans its width only.
    target.motion.crop = Framing{16.0 / 9.0, 1, 0, 0.5, 0.5};
    // The crop is as wide as the clip but only 9/16 = 56.25 % of its height, so the horizontal
    // centre is fixed while the vertical one can still move.
    rows = IP::cropRows(target);
    EXPECT_FALSE(rows[1].row.enabled);
    EXPECT_TRUE(rows[2].row.enabled);
    EXPECT_EQ(IP::aspectItems().size(), 8u);
    EXPECT_EQ(IP::aspectItems()[6].title, "9:8 · Stacked portrait");
}

}  // namespace
}  // namespace kelmo
