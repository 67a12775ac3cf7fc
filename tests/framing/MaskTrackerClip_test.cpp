// The run's timing, the frame selection and the orientation pair.
#include "framing/MaskTrackerClip.h"
#include "support/FailureText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelmo {
namespace {

using namespace MaskTracker;

TEST(MaskTrackerClip, StrideAndIntervalFollowTheFrameRate) {
    // The strides agree with rate / 30 rounded to the nearest whole number: 45 gives 1.5 and so 2,
    // while 10 gives 0. The interval is then the stride, taken as at least 1, over the rate. A
    // rate of 0 or NaN falls back to 30 frames a second.
    struct Case {
        double rate;
        std::int64_t stride;
        double interval;
    } cases[] = {{24, 1, 1 / 24.0}, {30, 1, 1 / 30.0}, {45, 2, 2 / 45.0}, {60, 2, 1 / 30.0},
                 {120, 4, 1 / 30.0}, {0, 1, 1 / 30.0}, {NAN, 1, 1 / 30.0}, {10, 0, 1 / 10.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const ClipTiming t = clipTiming(20, std::nullopt, c.rate, 1);
        EXPECT_EQ(t.stride, c.stride);
        EXPECT_DOUBLE_EQ(t.sampleInterval, c.interval);
        // A chunk spans 140 sample intervals, capped at 10 s. At 30 frames a second that is 4.667
        // s; at 10 it would be 14 s, so the cap applies.
        EXPECT_DOUBLE_EQ(t.chunkLength, std::min(10.0, 140 * c.interval));
    }
    EXPECT_NEAR(clipTiming(20, std::nullopt, 30, 1).chunkLength, 4.6667, 1e-4);
    EXPECT_EQ(clipTiming(20, std::nullopt, 10, 1).chunkLength, 10);
}

TEST(MaskTrackerClip, TheAnchorIsKeptInsideTheTrim) {
    const ClipRange trim{2, 6};
    struct Case {
        // The trim's end is exclusive, so a request at or past it lands half a sample interval
        // earlier: 6 - 0.5 / 30 = 5.983. Requests before the start, minus infinity included, land
        // on the start.
        double requested, anchor;
    } cases[] = {{4, 4}, {1, 2}, {6, 6 - 0.5 / 30}, {9, 6 - 0.5 / 30}, {-INFINITY, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        const ClipTiming t = clipTiming(10, trim, 30, c.requested);
        EXPECT_DOUBLE_EQ(t.anchorTime, c.anchor);
        EXPECT_EQ(t.clipStart, 2);
        EXPECT_EQ(t.clipEnd, 6);
    }
    EXPECT_EQ(clipTiming(10, std::nullopt, 30, 3).clipEnd, 10);
}

TEST(MaskTrackerClip, TimingThatDoesNotFitTheClipIsRefused) {
    struct Case {
        double duration;
        // An end may overrun the duration by a small rounding error: 0.00005 s passes and 0.0002 s
        // does not. Empty, reversed and NaN ranges are refused, as are durations that are zero or
        // not finite.
        std::optional<ClipRange> trim;
        bool accepted;
    } cases[] = {
        {10, ClipRange{0, 10.00005}, true},  {10, ClipRange{0, 10.0002}, false}, {10, ClipRange{-0.1, 5}, false},
        {10, ClipRange{5, 5}, false},        {10, ClipRange{6, 5}, false},       {NAN, std::nullopt, false},
        {INFINITY, std::nullopt, false},     {10, ClipRange{0, NAN}, false},     {0, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        EXPECT_EQ(test::messageOf([&] { clipTiming(c.duration, c.trim, 30, 1); }),
                  c.accepted ? "(no failure)" : "Check clip timing.");
    }
}

TEST(MaskTrackerClip, FramesNextToTheAnchorAreAlwaysTaken) {
    // 60 fps, anchor at 2.0 s: one frame in two, plus the neighbours of the anchor.
    const ClipTiming t = clipTiming(4, std::nullopt, 60, 2.0);
    // The selection covers half a second on either side of the anchor, so frames 90 to 149 of the
    // 240 offered are in range. Frame 150 falls on the exclusive end.
    FrameSelection selection(1.5, 2.5, t.anchorTime, t.sampleInterval);
    std::vector<double> taken;
    for (int i = 0; i < 240; ++i)
        if (selection.take(i / 60.0)) taken.push_back(i / 60.0);
    for (const double near : {119 / 60.0, 2.0, 121 / 60.0})
        EXPECT_NE(std::find(taken.begin(), taken.end(), near), taken.end()) << near;
    EXPECT_EQ(taken.front(), 1.5);
    EXPECT_LT(taken.back(), 2.5);
    EXPECT_EQ(std::find(taken.begin(), taken.end(), 91 / 60.0), taken.end());  // skipped by the stride
    // The count adds up as 15 frames from 90 to 118 in steps of two, then 119, 120 and 121 around
    // the anchor, then 14 more before 2.5 s: 32.
    EXPECT_EQ(taken.size(), 31u + 1u);  // 30 frames a second, one more at the anchor
}

TEST(MaskTrackerClip, SelectionRefusesRepeatsAndTimesOutsideTheRange) {
    // Both ends are shifted by the same kind of slack: a time 0.000005 s early counts as being on
    // the boundary. That admits it at the start and refuses it at the end, while 0.00002 s early
    // is already outside.
    FrameSelection s(1, 2, 1.5, 1 / 30.0);
    EXPECT_FALSE(s.take(1 - 0.00002));
    EXPECT_TRUE(s.take(1 - 0.000005));
    EXPECT_FALSE(s.take(1 - 0.000005));
    EXPECT_FALSE(s.take(NAN));
    EXPECT_FALSE(s.take(2 - 0.000005));
}

TEST(MaskTrackerClip, ReadsStartOnTheFirstKeyframeWithinReach) {
    const std::vector<double> keys = {0, 2, 4, 6};
    struct Case {
        const char* name;
        std::vector<double> keyframes;
        // A read begins at the first keyframe from earliest to latest, both inclusive, or at
        // earliest when there is none. Where earliest is at or before clipStart the answer is
        // clipStart itself, even with a keyframe in reach: 0.2 with a trim at 0.5 gives 0.5, not
        // 2.
        double clipStart, earliest, latest, start;
    } cases[] = {
        {"keyframe inside", keys, 0, 1.3, 5.9, 2},
        {"on a keyframe", keys, 0, 4, 5.9, 4},
        {"keyframe past the latest", keys, 0, 4.1, 5.9, 4.1},
        {"the latest itself", keys, 0, 4.1, 6, 6},
        {"no keyframes", {}, 0, 1.3, 5.9, 1.3},
        {"reaches the trim start", keys, 0.5, 0.2, 5.9, 0.5},
        {"exactly the trim start", keys, 0.5, 0.5, 5.9, 0.5},
        {"past the last keyframe", keys, 0, 6.5, 9, 6.5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readStart(c.keyframes, c.clipStart, c.earliest, c.latest), c.start) << c.name;
}

TEST(MaskTrackerClip, OrientationMapsEncodedFractionsToTheDisplay) {
    struct Case {
        const char* name;
        TrackTransform transform;
        // A quarter turn maps (u, v) to (1 - v, u), so (0.25, 0.1) becomes (0.9, 0.25). The mirror
        // needs its offset of 1920 to bring the picture back into the frame: -480 + 1920 = 1440,
        // which is 0.75 of the width.
        double u, v, x, y;
    } cases[] = {
        {"identity", TrackTransform::identity(), 0.25, 0.75, 0.25, 0.75},
        {"quarter turn", TrackTransform::quarterTurns(1), 0.25, 0.1, 0.9, 0.25},
        {"half turn", TrackTransform::quarterTurns(2), 0.25, 0.1, 0.75, 0.9},
        {"three quarters", TrackTransform::quarterTurns(3), 0.25, 0.1, 0.1, 0.75},
        {"mirror", TrackTransform{-1, 0, 0, 1, 1920, 0}, 0.25, 0.1, 0.75, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Orientation o = orientation(c.transform, MediaSize{1920, 1080});
        double x = 0, y = 0, u = 0, v = 0;
        o.toDisplay.apply(c.u, c.v, x, y);
        EXPECT_NEAR(x, c.x, 1e-12);
        EXPECT_NEAR(y, c.y, 1e-12);
        // Feeding the computed point back checks that the two maps are inverses of one another.
        o.toSource.apply(x, y, u, v);
        EXPECT_NEAR(u, c.u, 1e-12);
        EXPECT_NEAR(v, c.v, 1e-12);
    }
}

}  // namespace
}  // namespace kelmo
