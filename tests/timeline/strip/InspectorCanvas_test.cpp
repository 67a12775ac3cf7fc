/*
 * Checks the canvas inspector's helpers: the texts it shows for size, preset and bars, the rules
 * for typed sizes, and the functions that derive a changed canvas. Those functions return a new
 * canvas and leave the draft alone; a change reaches the draft when it is assigned or passed to
 * setCanvas, which also keeps the undo steps. Bars are stored per edge as a fraction of the canvas
 * height, from 0 to 0.45.
 */
#include "timeline/strip/InspectorCanvas.h"

#include <gtest/gtest.h>

#include <cmath>

#include "timeline/model/TimelineDraftFixtures.h"
#include "timeline/strip/CanvasSliderRule.h"

namespace kelmo {
namespace {

using test::clipMedia;
using test::cutOf;
using test::draftOf;
namespace IC = InspectorCanvas;

TimelineDraft draftWithFirstClip(MediaSize size) {
    return draftOf({clipMedia("a.mov", 10, 25, true, size)}, {cutOf("a.mov", 0, 4)});
}

// The result is dereferenced unchecked, so the draft needs a cut at time 0.
TimelineTarget targetOf(const TimelineDraft& draft) { return *draft.target(0, std::nullopt); }

TEST(InspectorCanvas, MatchFirstClipAndSwap) {
    TimelineDraft draft = draftWithFirstClip({1920, 1080});
    const CanvasSize size = IC::canvasSize(draft, targetOf(draft));
    EXPECT_EQ(IC::presetTitle(draft.canvas), "Match first clip");
    EXPECT_EQ(IC::sizeText(size), "1920 × 1080 px");
    EXPECT_EQ(IC::aspectText(size), "1.78:1");
    ASSERT_TRUE(IC::canSwap(size));
    // The canvas is still set to match the clip, so the resolved size is passed in beside it. The
    // result carries an explicit 1080 × 1920 and is therefore named after a preset.
    const TimelineCanvas swapped = IC::swapped(draft.canvas, size);
    EXPECT_EQ(swapped.width, 1080);
    EXPECT_EQ(swapped.height, 1920);
    EXPECT_EQ(IC::presetTitle(swapped), "Reels / TikTok / Shorts");
    // An explicit size equal to the first clip's reads as its preset, never "Match".
    EXPECT_EQ(IC::presetTitle(IC::withSize(draft.canvas, 1920, 1080)), "YouTube · HD");

    // A clip may have an odd side, but swapping would turn it into an explicit size, and those
    // need even sides.
    TimelineDraft odd = draftWithFirstClip({1921, 1080});
    EXPECT_FALSE(IC::canSwap(IC::canvasSize(odd, targetOf(odd))));

    TimelineCanvas custom = IC::withSize(draft.canvas, 2000, 1000);
    EXPECT_EQ(IC::presetTitle(custom), "Custom size");
    draft.canvas = custom;
    const CanvasSize opened = IC::canvasSize(draft, targetOf(draft));
    EXPECT_EQ(IC::sideText(opened.width), "2000");
    EXPECT_EQ(IC::sideText(opened.height), "1000");
}

TEST(InspectorCanvas, EffectiveSizeFallsBackToTheTarget) {
    TimelineDraft draft = draftWithFirstClip({1280, 720});
    TimelineTarget target = targetOf(draft);
    // The target gets a size of its own so that the two sources differ and the checks show which
    // one wins: the first cut's media, then the target.
    target.media.size = {640, 480};
    EXPECT_EQ(IC::canvasSize(draft, target), (CanvasSize{1280, 720}));
    draft.media.clear();  // the first cut is not probed
    EXPECT_EQ(IC::canvasSize(draft, target), (CanvasSize{640, 480}));
}

TEST(InspectorCanvas, PresetMenuTitles) {
    const auto& all = CanvasPreset::all();
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all[0].menuTitle(), "Match first clip");
    EXPECT_EQ(all[1].menuTitle(), "YouTube · HD   1920 × 1080");
    EXPECT_EQ(all[7].menuTitle(), "DCI 4K   4096 × 2160");
}

TEST(InspectorCanvas, CustomSizeApply) {
    struct Case {
        const char* width;
        const char* height;
        bool applies;
    };
    // Sides must be even and lie between 128 and 8192, and the pair has a limit as well: 4096 ×
    // 8192 passes, while 8192 × 4322 does not. A leading plus is accepted; spaces, letters and an
    // empty field are not.
    const Case cases[] = {
        {"8192", "4320", true},   {"8192", "4322", false}, {"8191", "4320", false}, {"126", "1000", false},
        {"8194", "100", false},   {"", "1080", false},     {"abc", "1080", false},  {"99999999999999999999", "1080", false},
        {"1920", "1080x", false}, {"+1920", "1080", true}, {"-1920", "1080", false}, {"128", "128", true},
        {" 1920", "1080", false}, {"4096", "8192", true},  {"8192", "8192", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IC::canApplyCustomSize(c.width, c.height), c.applies) << c.width << " × " << c.height;
    // Twenty digits overflow a 64-bit integer. The parser answers 0, which is below the smallest
    // side, so the size is refused without a separate check.
    EXPECT_EQ(IC::parseSide("99999999999999999999"), 0);
    EXPECT_EQ(IC::parseSide("+64"), 64);
}

TEST(InspectorCanvas, BarsOnSixteenByNine) {
    const double aspect = 1920.0 / 1080.0;
    // 1.78 is so close to 16:9 (1.7778) that it counts as the canvas's own ratio and would give no
    // visible bars.
    EXPECT_FALSE(IC::barRatioEnabled(1.78, aspect));
    EXPECT_TRUE(IC::barRatioEnabled(1.85, aspect));
    EXPECT_NEAR(IC::barsFor(1.85, aspect), 0.0195, 0.001);
    const double bars = IC::barsFor(2.39, aspect);
    // Each edge takes half of what the picture leaves free: (1 − 1.7778 / 2.39) / 2 ≈ 0.128.
    EXPECT_NEAR(bars, 0.128, 0.001);
    EXPECT_EQ(IC::barsLabel(bars, aspect), "2.39:1");
    EXPECT_EQ(IC::barsLabel(0, aspect), "Off");
    EXPECT_EQ(IC::ratioText(2.0), "2.00:1");
    // Narrower than the canvas: no bars, never negative.
    EXPECT_EQ(IC::barsFor(1.5, aspect), 0);

    const double tall = 512.0 / 2048.0;
    // On this 0.25 canvas 2.76 would need (1 − 0.25 / 2.76) / 2 ≈ 0.455 per edge, above the limit
    // of 0.45. 2.39 needs about 0.448 and just fits.
    EXPECT_FALSE(IC::barRatioEnabled(2.76, tall));
    EXPECT_TRUE(IC::barRatioEnabled(2.39, tall));
    const double deep = IC::barsFor(2.39, tall);
    EXPECT_LT(deep, 0.45);
    EXPECT_GT(deep, 0.44);
}

TEST(InspectorCanvas, PerEdgeAndOneDragOneUndoStep) {
    EXPECT_EQ(IC::barsFromPercent(CanvasSliderRule::clampField(60, {0, 45})), 0.45);
    // The conversion caps the value itself, so it holds even for a number that skipped clampField.
    EXPECT_EQ(IC::barsFromPercent(60), 0.45);
    EXPECT_EQ(IC::barsFromPercent(-3), 0);
    // NaN fails every comparison and can slip through an ordinary clamp, so its result is pinned
    // down here.
    EXPECT_EQ(IC::barsFromPercent(std::nan("")), 0);

    TimelineDraft draft = draftWithFirstClip({1920, 1080});
    CanvasSliderRule rule;
    rule.setEditing(true);
    double shown = 0;
    for (double v = 1; v <= 20; v += 1) {
        // The rule supplies the flag that setCanvas takes for undo. Passing it on is what lets
        // twenty changes within one drag end up as a single undo step.
        const auto flag = rule.slid(shown, v);
        ASSERT_TRUE(flag);
        ASSERT_TRUE(draft.setCanvas(IC::withBars(draft.canvas, IC::barsFromPercent(v)), *flag, 0));
        shown = v;
    }
    rule.setEditing(false);
    EXPECT_EQ(draft.undo.size(), 1u);
    EXPECT_DOUBLE_EQ(draft.canvas.bars, 0.2);
    ASSERT_TRUE(draft.undoRedo(true, 0));
    // Undo goes back to the value before the drag, not to the 19 % of the step before the last.
    EXPECT_EQ(draft.canvas.bars, 0);
}

TEST(InspectorCanvas, ResetKeepsLayersAndColourPacking) {
    TimelineCanvas canvas;
    canvas.width = 1080;
    canvas.height = 1920;
    canvas.background = 0x336699;
    canvas.bars = 0.1;
    canvas.layers.push_back(VideoLayer{});
    canvas.layers.push_back(VideoLayer{});
    // Size, bars and background return to their defaults, while the layers stay.
    const TimelineCanvas reset = IC::reset(canvas);
    EXPECT_EQ(reset.layers, canvas.layers);
    EXPECT_EQ(IC::presetTitle(reset), "Match first clip");
    EXPECT_EQ(IC::barsLabel(reset.bars, 1), "Off");
    EXPECT_EQ(reset.background, 0);

    EXPECT_EQ(IC::packBackground({1, 1, 1}), 0xFFFFFF);
    EXPECT_EQ(IC::packBackground({1.4, 2, -0.2}), 0xFFFF00);  // extended components clamp
    EXPECT_EQ(IC::packBackground({0.5, 0, 0}), 0x800000);      // 127.5 rounds away from zero
    EXPECT_EQ(IC::backgroundColor(0x336699), (IC::Rgb{0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0}));
    // Red is masked as green and blue are, so bits above 24 never reach the well.
    EXPECT_EQ(IC::backgroundColor(0x1FF0000).red, 1.0);
    // Dividing by 255 and rounding back must return the same byte, or a colour would drift each
    // time it is read and written.
    for (std::int64_t colour : {0x000000LL, 0xFFFFFFLL, 0x123456LL, 0xABCDEFLL})
        EXPECT_EQ(IC::packBackground(IC::backgroundColor(colour)), colour);
    // Each control changes only its own field.
    EXPECT_EQ(IC::withBackground(canvas, 0xFFFFFF).bars, canvas.bars);
    EXPECT_EQ(IC::withBars(canvas, 0.2).background, canvas.background);
}

}  // namespace
}  // namespace kelmo
