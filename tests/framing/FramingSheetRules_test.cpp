// The crop and masks sheet's rules as tables: snapping and value texts, the time
// readout and scrubber, track status and hints, the mask ring and the picture drags.
#include "framing/FramingSheetRules.h"

#include "engine/develop/FramingGeometry.h"
#include "engine/develop/MaskMotion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelmo {
namespace {

// Runs raw slider values through rounding to the step and limiting to the bounds. Halves go away
// from zero: 0.375 is 7.5 steps of 0.05 and becomes 0.4, and −7.5 becomes −8.
TEST(FramingSheetRules, SnapsToTheStepWithPositiveZeroAndTheBounds) {
    struct Case {
        SliderSpec spec;
        double raw;
        double stored;
    };
    // NaN fails every comparison, so a plain clamp could let it through; the expected result is
    // the lower bound, 1 for zoom.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {kExposureSlider, 0.02, 0.0},   {kExposureSlider, -0.02, 0.0},  {kExposureSlider, 0.37, 0.35},
        {kExposureSlider, 0.375, 0.4},  {kExposureSlider, 4, 3},        {kWarmthSlider, -0.4, 0.0},
        {kWarmthSlider, 7.5, 8},        {kWarmthSlider, -7.5, -8},      {kZoomSlider, 1.234, 1.23},
        {kZoomSlider, 0.2, 1},          {kZoomSlider, 7, 5},            {kZoomSlider, nan, 1},
        {kStraightenSlider, -0.04, 0.0}, {kStraightenSlider, -31, -30}, {kRadiusSlider, 0.001, 0.0},
        {kRadiusSlider, 0.004, 0.0},    {kRadiusSlider, 0.006, 0.01},   {kRadiusSlider, 2, 1.5},
        {kFeatherSlider, 1.2, 1.0},
    };
    for (const Case& c : cases) {
        const double v = snappedSliderValue(c.raw, c.spec.step, c.spec.lower, c.spec.upper);
        EXPECT_NEAR(v, c.stored, 1e-12) << c.spec.label << " " << c.raw;
        // EXPECT_NEAR cannot tell −0.0 from 0.0, so the sign is checked separately. Rounding −0.02
        // to the nearest step gives a negative zero, which could otherwise show up as a minus sign
        // in a text.
        if (c.stored == 0) EXPECT_FALSE(std::signbit(v)) << c.spec.label << " " << c.raw;
    }
    // Zoom values keep two decimals.
    for (double raw = 1; raw <= 5; raw += 0.0137) {
        // A stride of 0.0137 is no multiple of the 0.01 step, so most raw values fall between
        // steps.
        const double v = snappedSliderValue(raw, 0.01, 1, 5);
        EXPECT_NEAR(v * 100, std::round(v * 100), 1e-6);
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 5);
    }
}

TEST(FramingSheetRules, ValueTextsAreTheSameInEveryLocale) {
    struct Case {
        ValueFormat format;
        double value;
        const char* text;
    };
    // Zero takes a plus sign in the signed formats, negative zero included.
    const Case cases[] = {
        {ValueFormat::zoom, 1.25, "1.25×"},       {ValueFormat::zoom, 1, "1.00×"},
        {ValueFormat::angle, 2.5, "+2.5°"},       {ValueFormat::angle, -0.4, "-0.4°"},
        {ValueFormat::angle, 0.0, "+0.0°"},       {ValueFormat::angle, -0.0, "+0.0°"},
        {ValueFormat::percent, 0.3, "30%"},       {ValueFormat::percent, 0.65, "65%"},
        {ValueFormat::exposure, 0.35, "+0.35 EV"}, {ValueFormat::exposure, -1.5, "-1.50 EV"},
        {ValueFormat::exposure, 0, "+0.00 EV"},   {ValueFormat::signedWhole, 12, "+12"},
        {ValueFormat::signedWhole, 0, "+0"},      {ValueFormat::signedWhole, -100, "-100"},
    };
    // Where this locale is missing, setlocale() changes nothing and the texts are checked under
    // the locale already set.
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // where it exists: a comma locale
    for (const Case& c : cases) EXPECT_EQ(valueText(c.format, c.value), c.text);
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_ALL, "C");
}

// Works in rounded hundredths before splitting off minutes: 59.996 becomes 60.00 and reads
// 01:00.00, where splitting first would give 00:60.00. Minutes run past 59 without an hours part,
// and negative times read as zero.
TEST(FramingSheetRules, TimeTextRoundsBeforeItSplits) {
    const std::pair<double, const char*> cases[] = {
        {75.5, "01:15.50"}, {3725, "62:05.00"}, {59.996, "01:00.00"}, {0, "00:00.00"},
        {9.97, "00:09.97"}, {10, "00:10.00"},   {-1, "00:00.00"},     {59.994, "00:59.99"},
    };
    for (const auto& [t, text] : cases) EXPECT_EQ(timeText(t), text) << t;
}

TEST(FramingSheetRules, ScrubberWritesWholeFramesInsideTheKeptRange) {
    // A kept range from 2 to 10 s with frames of 0.04 s.
    const Scrubber s{2, 10, 1.0 / 25};
    EXPECT_DOUBLE_EQ(s.upper(), 9.97);
    EXPECT_DOUBLE_EQ(s.timeOfTick(s.firstTick()), 2.0);
    EXPECT_EQ(timeText(s.end), "00:10.00");
    // A tick stands for one whole frame, so any tick must give a multiple of 0.04 within the
    // bounds.
    for (long long tick = s.firstTick(); tick <= s.lastTick(); ++tick) {
        const double t = s.timeOfTick(tick);
        EXPECT_GE(t, 2.0);
        EXPECT_LE(t, 9.97);
        EXPECT_NEAR(t / 0.04, std::round(t / 0.04), 1e-9) << t;
    }
    // 9.97 / 0.04 = 249.25, so frame 249 at 9.96 s is the nearest.
    EXPECT_NEAR(s.written(9.97), 9.96, 1e-12);  // the nearest frame
    // 9.99 / 0.04 = 249.75 rounds up to frame 250 at 10.0, which is then limited to 9.97. Rounding
    // comes before the limit, so the value written at the upper bound need not be a whole frame.
    EXPECT_DOUBLE_EQ(s.written(9.99), 9.97);    // past the slider: the upper bound
    EXPECT_NEAR(s.written(5.01), 5.0, 1e-12);
    EXPECT_DOUBLE_EQ(s.written(0.5), 2.0);
    // Reading: a time outside the range shows clamped.
    EXPECT_EQ(s.tickOfTime(0), s.firstTick());
    EXPECT_EQ(s.tickOfTime(50), s.lastTick());

    const Scrubber noRate{0, 1, 1.0 / 30};
    // 0.51 × 30 = 15.3, so frame 15 is written.
    EXPECT_NEAR(noRate.written(0.51), 15.0 / 30, 1e-12);
    EXPECT_NEAR(noRate.timeOfTick(7), 7.0 / 30, 1e-12);

    EXPECT_TRUE(isTrackable(true, 0, 1, 1.0 / 25));
    // Tracking needs more than a single frame to follow, so a range exactly one frame long is
    // refused.
    EXPECT_FALSE(isTrackable(true, 0, 1.0 / 25, 1.0 / 25));  // one frame
    EXPECT_FALSE(isTrackable(false, 0, 10, 1.0 / 25));
}

// Builds a track with two samples, the last of them half a second before the end. The covered
// range and the sample times therefore differ, and a test can tell which of the two a result was
// taken from.
MaskTrack trackOver(double start, double end, bool lostBefore = false, bool lostAfter = false) {
    return MaskTrack{{{start, 0.4, 0.5, 1}, {end - 0.5, 0.6, 0.5, 1}}, start, end, lostBefore, lostAfter, start};
}

TEST(FramingSheetRules, TrackStatusNeedsTheWholeKeptRange) {
    struct Case {
        MaskTrack track;
        TrackStatus status;
    };
    // The ends may miss the kept range slightly: 0.0005 s still counts as tracked and 0.002 s does
    // not. A lost flag on either side makes the track partial even when its range is complete.
    const Case cases[] = {
        {trackOver(2, 10), TrackStatus::tracked},
        {trackOver(2.0005, 10), TrackStatus::tracked},
        {trackOver(2.002, 10), TrackStatus::partial},
        {trackOver(2, 9.9995), TrackStatus::tracked},
        {trackOver(2, 9.998), TrackStatus::partial},
        {trackOver(2, 10, false, true), TrackStatus::partial},
        {trackOver(2, 10, true, false), TrackStatus::partial},
    };
    for (const Case& c : cases) EXPECT_EQ(trackStatus(c.track, 2, 10), c.status) << c.track.start << " " << c.track.end;
    // The text shows the first and last sample times, so it ends at 9.50 and not at the range's
    // 10.
    EXPECT_EQ(trackSummaryText(trackOver(2, 10), 2, 10), "Tracked · 00:02.00 – 00:09.50");
    EXPECT_EQ(trackSummaryText(trackOver(2, 10, false, true), 2, 10), "Partial · 00:02.00 – 00:09.50");
    EXPECT_EQ(trackSummaryText(MaskTrack{}, 2, 10), "");
    // The percentage is cut, not rounded: 42.7 reads as 42, so 100% cannot appear before the work
    // is complete.
    EXPECT_EQ(trackingProgressText(0.427), "Tracking · 42%");
    EXPECT_EQ(trackingProgressText(1), "Tracking · 100%");
}

// Masks mode decides first. There the hint depends on whether a mask is selected, whether it has a
// track that covers the frame time, and whether the source is a clip. Outside masks mode only the
// framing counts, even with a mask passed in.
TEST(FramingSheetRules, HintFollowsTheToolTheMaskAndTheFraming) {
    LocalMask plain;
    LocalMask tracked;
    // Covers 2 to 10 s, so a frame time of 11 is outside the track and 5 is inside.
    tracked.track = trackOver(2, 10);
    Framing identity;
    Framing square;
    // A ratio alone leaves room to move the crop, so the drag hint appears even at zoom 1.
    square.aspect = 1;
    Framing zoomed;
    zoomed.zoom = 1.01;
    struct Case {
        bool masks;
        const LocalMask* mask;
        bool clip;
        double frameTime;
        Framing framing;
        const char* hint;
    };
    const Case cases[] = {
        {true, &tracked, true, 11, identity, "Mask off here. Track again from a clear frame."},
        {true, &tracked, true, 5, identity, "Scrub to review. Drag to move the entire path."},
        {true, &plain, true, 5, identity, "Center the mask on a distinct detail, then track."},
        {true, &plain, false, 0, identity, "Drag on the image to move the selected mask."},
        {true, nullptr, true, 0, identity, "Click the image to add a mask."},
        {false, &plain, false, 0, identity, "Zoom in or choose a ratio to reframe."},
        {false, nullptr, false, 0, square, "Drag the image to reframe."},
        {false, nullptr, false, 0, zoomed, "Drag the image to reframe."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(framingHint(c.masks, c.mask, c.clip, c.frameTime, c.framing), c.hint) << c.hint;
}

// The radius is a fraction of the source's 4000-pixel side: 0.2 gives a diameter of 1600 pixels,
// and showing 6000 pixels across 600 points turns that into 160.
TEST(FramingSheetRules, RingScalesFromSourcePixelsToPoints) {
    LocalMask mask;
    mask.centerX = 0.25;
    mask.centerY = 0.5;
    mask.radius = 0.2;
    mask.feather = 0.65;
    Framing framing;
    // 6000 × 4000 shown 600 × 400: 2 × 0.2 × 4000 × 600 / 6000.
    MaskRingGeometry ring = maskRingGeometry(mask, 0, framing, 6000, 4000, 600, 400);
    EXPECT_NEAR(ring.diameter, 160, 1e-9);
    EXPECT_NEAR(ring.centerX, 150, 1e-9);
    EXPECT_NEAR(ring.centerY, 200, 1e-9);
    EXPECT_NEAR(ring.innerScale, 0.35, 1e-12);
    EXPECT_EQ(ring.opacity, 1);
    // Zoom 2 halves the crop width, so the ring doubles.
    framing.zoom = 2;
    ring = maskRingGeometry(mask, 0, framing, 6000, 4000, 600, 400);
    // Uses cropSize() itself so the ring agrees with the width actually cropped; the next check
    // pins the plain number for a crop 3000 pixels wide.
    EXPECT_NEAR(ring.diameter, 2 * 0.2 * 4000 * 600 / double(cropSize(framing, 6000, 4000).width), 1e-9);
    EXPECT_NEAR(ring.diameter, 320, 1e-9);
    mask.feather = 1;
    // The inner circle is 1 − feather of the ring, so full feather shrinks it to nothing.
    EXPECT_EQ(maskRingGeometry(mask, 0, {}, 6000, 4000, 600, 400).innerScale, 0);
    mask.feather = 0.01;
    EXPECT_NEAR(maskRingGeometry(mask, 0, {}, 6000, 4000, 600, 400).innerScale, 0.99, 1e-12);
    // A tracked mask outside its range is drawn faint.
    mask.track = trackOver(2, 10);
    // 12 s lies outside the track's 2 to 10 s. The ring stays visible but faint, and at 5 s it is
    // fully opaque again.
    EXPECT_EQ(maskRingGeometry(mask, 12, {}, 6000, 4000, 600, 400).opacity, 0.35);
    EXPECT_EQ(maskRingGeometry(mask, 5, {}, 6000, 4000, 600, 400).opacity, 1);
}

TEST(FramingSheetRules, CentreDotStaysWholeInsideThePicture) {
    // 600 × 400 shown; the dot is 14 points with a one-point shadow, so its centre
    // keeps 8 points from every edge while the ring itself stays on the mask.
    struct Case {
        double centerX, centerY;
        double dotX, dotY;
    };
    // For example 0.005 × 600 = 3 is moved in to 8, and 0.99 × 600 = 594 is moved back to 592.
    // 0.98 × 400 = 392 is exactly the limit and stays.
    const Case cases[] = {
        {0.5, 0.5, 300, 200},    // well inside: the dot is the centre
        {0, 0, 8, 8},            // the top-left corner
        {1, 1, 592, 392},        // the bottom-right corner
        {0.005, 0.5, 8, 200},    // 3 points from the left edge
        {0.99, 0.01, 592, 8},    // near the top-right corner
        {0.02, 0.98, 12, 392},   // 12 points in from the left is far enough
    };
    for (const Case& c : cases) {
        LocalMask mask;
        mask.centerX = c.centerX;
        mask.centerY = c.centerY;
        const MaskRingGeometry ring = maskRingGeometry(mask, 0, {}, 6000, 4000, 600, 400);
        // The ring's own centre is not limited; only the dot is moved, so the ring still shows
        // where the mask really lies.
        EXPECT_NEAR(ring.centerX, c.centerX * 600, 1e-9);
        EXPECT_NEAR(ring.centerY, c.centerY * 400, 1e-9);
        EXPECT_NEAR(ring.dotX, c.dotX, 1e-9) << c.centerX << ", " << c.centerY;
        EXPECT_NEAR(ring.dotY, c.dotY, 1e-9) << c.centerX << ", " << c.centerY;
        // 14 / 2 + 1 = 8 points, the dot's radius with its shadow.
        const double half = MaskRingGeometry::kDotDiameter / 2 + 1;
        EXPECT_GE(ring.dotX - half, 0);
        EXPECT_LE(ring.dotX + half, 600);
        EXPECT_GE(ring.dotY - half, 0);
        EXPECT_LE(ring.dotY + half, 400);
    }
    // A picture narrower than the dot centres it.
    LocalMask mask;
    mask.centerX = 0;
    // At 10 points wide the limits would cross, 8 from the left and 2 from the right, so the dot
    // goes to the middle at 5.
    const MaskRingGeometry tiny = maskRingGeometry(mask, 0, {}, 6000, 4000, 10, 400);
    EXPECT_NEAR(tiny.dotX, 5, 1e-9);
}

// A context for crop mode with a 6000 × 4000 source. Tests that need masks mode or a busy state
// set those fields on their copy.
DragContext cropContext() {
    DragContext c;
    c.sourceWidth = 6000;
    c.sourceHeight = 4000;
    return c;
}

TEST(FramingSheetRules, CropDragsFollowThePointerInsideTheClamp) {
    // Original at zoom 1: the crop fills the picture, nothing moves.
    {
        FramingDraft d;
        DragGrip grip;
        bool guides = false;
        // The drag values are the pointer's position followed by its movement since the press. The
        // drag is accepted and returns true even though the clamp leaves nothing to move.
        EXPECT_TRUE(dragChanged(d, grip, guides, cropContext(), {300, 200, 80, 30}, 600, 400));
        EXPECT_DOUBLE_EQ(d.framing.centerX, 0.5);
        EXPECT_DOUBLE_EQ(d.framing.centerY, 0.5);
        EXPECT_FALSE(guides);  // crop drags leave the guides as they are
    }
    // Zoomed in: a drag to the right moves the centre left, computed from the start.
    FramingDraft d;
    d.framing.zoom = 2;
    DragGrip grip;
    bool guides = true;
    dragChanged(d, grip, guides, cropContext(), {350, 200, 50, 0}, 600, 400);
    const double first = d.framing.centerX;
    EXPECT_LT(first, 0.5);
    EXPECT_NEAR(d.framing.centerY, 0.5, 1e-12);
    // The movement is the total since the press, not since the previous call, so 100 replaces the
    // earlier 50. Adding it to the already moved centre would make the crop run ahead of the
    // pointer.
    dragChanged(d, grip, guides, cropContext(), {400, 200, 100, 0}, 600, 400);
    EXPECT_LT(d.framing.centerX, first);
    // Far right: the centre stops where the crop meets the picture's left edge (a quarter in).
    dragEnded(d, grip, guides, cropContext(), {3000, 200, 5000, 0}, 600, 400);
    // At zoom 2 the crop is half the picture's width, so its centre can go no lower than 0.25.
    EXPECT_NEAR(d.framing.centerX, 0.25, 1e-9);
    // Ending a drag clears the remembered start, so the next drag begins from the framing as it
    // stands then.
    EXPECT_FALSE(grip.startFraming);
    EXPECT_EQ(d.framing.zoom, 2);

    // A click pulls an out-of-range centre inside and leaves a valid one.
    FramingDraft outside;
    outside.framing.zoom = 2;
    outside.framing.centerX = 0.05;
    DragGrip g2;
    // A click arrives as an end with no movement and no earlier change call, so it has to work
    // from an empty grip. Even without movement the centre is brought into range, from 0.05 to
    // 0.25.
    dragEnded(outside, g2, guides, cropContext(), {10, 10, 0, 0}, 600, 400);
    EXPECT_NEAR(outside.framing.centerX, 0.25, 1e-9);
    FramingDraft inside;
    inside.framing.zoom = 2;
    inside.framing.centerX = 0.4;
    DragGrip g3;
    dragEnded(inside, g3, guides, cropContext(), {10, 10, 0, 0}, 600, 400);
    EXPECT_NEAR(inside.framing.centerX, 0.4, 1e-9);
}

// In masks mode the pointer's position counts: it is divided by the shown size to give the mask's
// centre as a fraction.
TEST(FramingSheetRules, MaskDragsAddMoveAndShiftThePath) {
    DragContext c = cropContext();
    c.masksMode = true;
    FramingDraft d;
    DragGrip grip;
    bool guides = false;
    // A click with no selection adds a mask there; the guides come on.
    dragEnded(d, grip, guides, c, {150, 100, 0, 0}, 600, 400);
    ASSERT_EQ(d.masks.size(), 1u);
    EXPECT_EQ(d.selected, 0);
    EXPECT_NEAR(d.masks[0].centerX, 0.25, 1e-9);
    EXPECT_NEAR(d.masks[0].centerY, 0.25, 1e-9);
    EXPECT_TRUE(guides);
    // A mask selected: a click moves it; no new mask.
    guides = false;
    // 450 / 600 and 300 / 400 are both 0.75. The guides were switched off first, to show that
    // moving a mask turns them on as well.
    dragEnded(d, grip, guides, c, {450, 300, 0, 0}, 600, 400);
    ASSERT_EQ(d.masks.size(), 1u);
    EXPECT_NEAR(d.masks[0].centerX, 0.75, 1e-9);
    EXPECT_NEAR(d.masks[0].centerY, 0.75, 1e-9);
    EXPECT_TRUE(guides);
    // Outside the picture: the mask stays on its edge.
    dragEnded(d, grip, guides, c, {-200, 900, -650, 600}, 600, 400);
    EXPECT_DOUBLE_EQ(d.masks[0].centerX, 0);
    EXPECT_DOUBLE_EQ(d.masks[0].centerY, 1);

    // A tracked mask: the whole path moves by the one offset, clamped per sample.
    LocalMask tracked;
    tracked.centerX = 0.5;
    tracked.centerY = 0.5;
    // The path runs from x 0.5 at 0 s to x 0.9 at 4 s, close enough to the edge for a shift of 0.2
    // to carry its end outside.
    tracked.track = MaskTrack{{{0, 0.5, 0.5, 1}, {4, 0.9, 0.5, 1}}, 0, 4, false, false, 0.0};
    FramingDraft t;
    t.masks = {tracked};
    // The offset is measured from where the mask lies at the frame on screen. At 0 s that is 0.5,
    // so a click at 0.7 shifts the path by 0.2.
    c.frameTime = 0;
    DragGrip g;
    dragEnded(t, g, guides, c, {0.7 * 600, 200, 0, 0}, 600, 400);  // +0.2 in x at the frame on screen
    ASSERT_TRUE(t.masks[0].track);
    EXPECT_NEAR(t.masks[0].track->samples[0].x, 0.7, 1e-9);
    EXPECT_NEAR(t.masks[0].track->samples[1].x, 1.0, 1e-9);  // 1.1 stops at the edge
    // The mask's own centre follows the same shift, so it stays in step with the path.
    EXPECT_NEAR(t.masks[0].centerX, 0.7, 1e-9);
    EXPECT_NEAR(t.masks[0].track->samples[1].y, 0.5, 1e-12);
}

// Tries four reasons to refuse a drag in both modes. A refused drag returns false and leaves the
// framing, the masks and the guides untouched.
TEST(FramingSheetRules, NoDragActsWhileBusyOrAfterAFailure) {
    enum class Busy { tracking, framePending, renderFailed, noPicture };
    for (bool masks : {false, true}) {
        for (Busy busy : {Busy::tracking, Busy::framePending, Busy::renderFailed, Busy::noPicture}) {
            DragContext c = cropContext();
            c.masksMode = masks;
            c.tracking = busy == Busy::tracking;
            c.framePending = busy == Busy::framePending;
            c.renderFailed = busy == Busy::renderFailed;
            // A shown width of zero stands for having no picture; pointer positions could not be
            // divided by it.
            const double dw = busy == Busy::noPicture ? 0 : 600;
            FramingDraft d;
            // Zoomed in, so the 90 by 40 movement below would shift the crop if the drag were
            // accepted.
            d.framing.zoom = 2;
            const FramingDraft before = d;
            DragGrip grip;
            bool guides = false;
            EXPECT_FALSE(dragEnded(d, grip, guides, c, {100, 100, 90, 40}, dw, 400));
            EXPECT_EQ(d.framing, before.framing);
            EXPECT_TRUE(d.masks.empty());
            EXPECT_FALSE(guides);
        }
    }
}

TEST(FramingSheetRules, ClickToAddStopsAtTheMaskLimit) {
    DragContext c = cropContext();
    c.masksMode = true;
    FramingDraft d;
    while (d.masks.size() < FramingDraft::kMaskLimit) d.addMask(0.5, 0.5, 6000, 4000);
    // With a mask selected the click would move that mask, and the limit would not be reached at
    // all.
    d.selected = -1;  // nothing selected
    DragGrip grip;
    bool guides = false;
    EXPECT_FALSE(dragEnded(d, grip, guides, c, {10, 10, 0, 0}, 600, 400));
    EXPECT_EQ(d.masks.size(), FramingDraft::kMaskLimit);
}

// Ratios are matched by exact value: 2.0 / 3.0 finds its entry while 0.6666666 finds none and
// gives −1. Zero, the framing's own ratio, is the first entry.
TEST(FramingSheetRules, AspectMenuMatchesExactValuesAndButtonsFollowTheFraming) {
    EXPECT_EQ(aspectEntryIndex(0), 0);
    EXPECT_EQ(aspectEntryIndex(16.0 / 9.0), 6);
    EXPECT_EQ(aspectEntryIndex(2.0 / 3.0), 3);
    EXPECT_EQ(aspectEntryIndex(0.6666666), -1);
    EXPECT_EQ(aspectEntryIndex(1.7), -1);
    EXPECT_EQ(kAspectEntries[8].aspect, 2.39);
    Framing f;
    EXPECT_FALSE(canCenterCrop(f));
    EXPECT_FALSE(canResetCrop(f));
    f.aspect = 1;
    // A ratio alone leaves the centre at the middle, so there is something to reset but nothing to
    // centre. Moving centerX to 0.4 allows both.
    EXPECT_FALSE(canCenterCrop(f));
    EXPECT_TRUE(canResetCrop(f));
    f.centerX = 0.4;
    EXPECT_TRUE(canCenterCrop(f));
    EXPECT_EQ(maskTitle(0), "Mask 1");
    // The picture already fills the height, so the 600 points of spare width are split into 300 on
    // either side.
    EXPECT_EQ(displayedRect(600, 400, 1200, 400).x, 300);
    // A 60 × 40 picture in 600 × 800 could grow 10 times by width or 20 by height; the smaller
    // factor is used so that it fits.
    EXPECT_EQ(displayedRect(60, 40, 600, 800).width, 600);  // enlarged
}

}  // namespace
}  // namespace kelmo
