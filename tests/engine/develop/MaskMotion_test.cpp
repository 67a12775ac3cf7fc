/*
 * Pins down how a mask follows its track over time, mostly on one five-sample track whose flags
 * and anchor vary by test. weight gives the strength at a time and sample the pose. resolved turns
 * a tracked mask into a plain one at that pose, isValid accepts or rejects a track, and shifted
 * moves its path. Times at the edges of the range and non-finite inputs get most of the attention.
 */
#include "engine/develop/MaskMotion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelmo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Samples at 1.0, 1.5, 2.0, 2.5 and 3.0 s over the range 0..5.
MaskTrack fiveSamples(bool lostBefore, bool lostAfter, std::optional<double> anchor) {
    // Position and scale grow evenly with time, so expected poses are easy to work out: sample i
    // has x = 0.2 + 0.1i and scale = 1 + 0.25i, and i = 2 gives x 0.4 and scale 1.5 at 2.0 s.
    MaskTrack t;
    for (int i = 0; i < 5; ++i) t.samples.push_back({1.0 + 0.5 * i, 0.2 + 0.1 * i, 0.5, 1.0 + 0.25 * i});
    t.start = 0;
    t.end = 5;
    t.lostBefore = lostBefore;
    t.lostAfter = lostAfter;
    t.anchor = anchor;
    return t;
}

TEST(MaskTrackWeight, LostBeforeRampsInAfterTheFirstSample) {
    const MaskTrack t = fiveSamples(true, false, 2.0);
    EXPECT_EQ(weight(t, 0.5), 0);
    EXPECT_EQ(weight(t, 1.0), 0);
    // The full fade lasts 0.12 s from the first sample, so 0.06 s in gives one half.
    EXPECT_NEAR(weight(t, 1.06), 0.5, 1e-9);
    EXPECT_EQ(weight(t, 1.12), 1);
    EXPECT_EQ(weight(t, 3.5), 1);
    EXPECT_EQ(weight(t, 4.999), 1);
    // The end of the range is exclusive, and since the end isn't lost the weight drops from 1 to 0
    // without a ramp.
    EXPECT_EQ(weight(t, 5.0), 0);
}

TEST(MaskTrackWeight, BothEndsLost) {
    const MaskTrack t = fiveSamples(true, true, 2.0);
    EXPECT_NEAR(weight(t, 1.06), 0.5, 1e-9);
    EXPECT_EQ(weight(t, 2.0), 1);
    // The closing ramp mirrors the opening one: it ends at the last sample, 3.0 s, and 0.06 s
    // before that gives one half.
    EXPECT_NEAR(weight(t, 2.94), 0.5, 1e-9);
    EXPECT_EQ(weight(t, 3.0), 0);
    EXPECT_EQ(weight(t, 4.0), 0);
}

TEST(MaskTrackWeight, NotLostCoversTheWholeRange) {
    const MaskTrack t = fiveSamples(false, false, 2.0);
    // The start tolerates times up to 0.00001 s early, so slight rounding in a frame time doesn't
    // switch the mask off. The end has no such slack.
    EXPECT_EQ(weight(t, -0.00001), 1);
    EXPECT_EQ(weight(t, -0.00002), 0);
    EXPECT_EQ(weight(t, 0.2), 1);
    EXPECT_EQ(weight(t, 4.9999), 1);
    EXPECT_EQ(weight(t, 5), 0);
    EXPECT_EQ(weight(t, kNaN), 0);
    EXPECT_EQ(weight(t, -kInf), 0);
    EXPECT_EQ(weight(t, kInf), 0);
    // With no samples there is no pose to show, so the weight is 0 even inside the range.
    EXPECT_EQ(weight(MaskTrack{{}, 0, 5, false, false, {}}, 1), 0);
}

TEST(MaskTrackWeight, FadeShortenedByTheAnchorAndByShortTracks) {
    // The anchor lies 0.04 s after the first sample, which shortens the fade from 0.12 s to 0.04 s
    // so the mask is at full strength by the anchor. Half of that is 1.02.
    const MaskTrack near = fiveSamples(true, false, 1.04);
    EXPECT_NEAR(weight(near, 1.02), 0.5, 1e-9);
    EXPECT_EQ(weight(near, 1.04), 1);

    // First and last samples 0.02 s apart: a window of 0.005 s.
    MaskTrack shortTrack{{{1.0, 0.5, 0.5, 1}, {1.02, 0.5, 0.5, 1}}, 0, 5, true, false, {}};
    // The window is a quarter of the 0.02 s span, so 0.0025 s after the first sample is half way.
    EXPECT_NEAR(weight(shortTrack, 1.0025), 0.5, 1e-9);
    EXPECT_EQ(weight(shortTrack, 1.006), 1);
    // A lost end without an anchor fades against the last sample the same way.
    shortTrack.lostBefore = false;
    shortTrack.lostAfter = true;
    EXPECT_NEAR(weight(shortTrack, 1.0175), 0.5, 1e-9);
    EXPECT_EQ(weight(shortTrack, 1.03), 0);
}

TEST(MaskTrackSample, InterpolatesAndHoldsTheEnds) {
    const MaskTrack t = fiveSamples(false, false, {});
    // Outside the samples the end pose is returned unchanged, with its own time: asking for 0.2 s
    // yields a sample marked 1.0 s, while an interpolated one carries the time asked for.
    EXPECT_EQ(sample(t, 0.2), t.samples.front());
    EXPECT_EQ(sample(t, 9.0), t.samples.back());
    EXPECT_EQ(sample(t, 2.0), t.samples[2]);
    EXPECT_EQ(sample(t, 2.5), t.samples[3]);
    const auto mid = sample(t, 1.75);
    ASSERT_TRUE(mid);
    EXPECT_EQ(mid->seconds, 1.75);
    EXPECT_NEAR(mid->x, 0.35, 1e-12);
    EXPECT_NEAR(mid->scale, 1.375, 1e-12);
    EXPECT_FALSE(sample(t, kNaN));
    EXPECT_FALSE(sample(t, kInf));
    EXPECT_FALSE(sample(MaskTrack{}, 1));

    // Samples closer than 1e-9 s: the divisor is 1e-9.
    const MaskTrack close{{{1.0, 0, 0, 1}, {1.0 + 1e-10, 1, 0, 1}, {2, 1, 0, 1}}, 0, 3, false, false, {}};
    const auto between = sample(close, 1.0 + 0.5e-10);
    ASSERT_TRUE(between);
    // The offset 0.5e-10 divided by 1e-9 gives 0.05, where the true gap would give 0.5. Doubles
    // near 1.0 are about 2.2e-16 apart, or 2.2e-7 after the division, hence the looser tolerance.
    EXPECT_NEAR(between->x, 0.05, 1e-6);
}

TEST(LocalMaskResolved, MovesAndScalesAlongTheTrack) {
    LocalMask m;
    m.radius = 0.9;
    m.exposure = 1;
    EXPECT_EQ(resolved(m, 1.0), m);  // untracked

    MaskTrack t = fiveSamples(false, false, {});
    t.samples[2].scale = 2;
    m.track = t;
    const LocalMask at = resolved(m, 2.0);
    // The result has no track, so resolving it again can't move or scale it a second time.
    EXPECT_FALSE(at.track);
    EXPECT_EQ(at.centerX, t.samples[2].x);
    EXPECT_EQ(at.centerY, 0.5);
    EXPECT_EQ(at.radius, 1.5);  // 0.9 × 2 clamped
    EXPECT_EQ(at.exposure, 1);

    m.radius = 0.001;
    // At 1.0 s the scale is 1, so the lower limit of 0.01 alone decides the radius.
    EXPECT_EQ(resolved(m, 1.0).radius, 0.01);
    m.radius = kInf;
    // A non-finite radius falls back to 0.3 instead of being clamped to the 1.5 maximum.
    EXPECT_EQ(resolved(m, 1.0).radius, 0.3);

    // No pose at a non-finite time: centre and radius as stored, unclamped.
    m.radius = 7;
    m.centerX = -2;
    const LocalMask stored = resolved(m, kNaN);
    EXPECT_EQ(stored.radius, 7);
    EXPECT_EQ(stored.centerX, -2);
    EXPECT_FALSE(stored.track);
}

TEST(MaskTrackIsValid, AcceptsAGoodTrackAndRejectsEachFault) {
    const MaskTrack good = fiveSamples(true, true, 2.0);
    EXPECT_TRUE(isValid(good));
    // Every case starts from a fresh copy of the good track and changes one thing, so a rejection
    // can only stem from that change.
    auto broken = [&](auto change) {
        MaskTrack t = good;
        change(t);
        return isValid(t);
    };
    EXPECT_FALSE(broken([](MaskTrack& t) { t.samples.resize(1); }));
    EXPECT_FALSE(broken([](MaskTrack& t) { t.end = t.start; }));
    EXPECT_FALSE(broken([](MaskTrack& t) { t.start = -0.5; }));
    EXPECT_FALSE(broken([](MaskTrack& t) { t.start = kNaN; }));
    EXPECT_FALSE(broken([](MaskTrack& t) { t.end = kInf; }));
    // The anchor must lie in start ≤ anchor < end: the end itself is refused here and the start
    // accepted below.
    EXPECT_FALSE(broken([](MaskTrack& t) { t.anchor = t.end; }));
    EXPECT_FALSE(broken([](MaskTrack& t) { t.anchor = -0.1; }));
    EXPECT_FALSE(broken([](MaskTrack& t) { t.samples[1].scale = 0.2; }));
    EXPECT_FALSE(broken([](MaskTrack& t) { t.samples[1].scale = 4.5; }));
    EXPECT_FALSE(broken([](MaskTrack& t) { t.samples[3].x = 1.01; }));
    EXPECT_FALSE(broken([](MaskTrack& t) { t.samples[3].y = kNaN; }));
    // Sample times must strictly increase; equal neighbours are enough to reject the track.
    EXPECT_FALSE(broken([](MaskTrack& t) { t.samples[2].seconds = t.samples[1].seconds; }));
    // 5.5 keeps the times increasing, so this fails only because it lies past the end of the range
    // at 5.
    EXPECT_FALSE(broken([](MaskTrack& t) { t.samples[4].seconds = 5.5; }));
    EXPECT_TRUE(broken([](MaskTrack& t) { t.anchor = t.start; }));
    EXPECT_TRUE(broken([](MaskTrack& t) { t.anchor.reset(); }));
}

TEST(MaskTrackShifted, MovesEverySampleInsideThePicture) {
    MaskTrack t = fiveSamples(true, false, 2.0);
    t.samples[0].x = 0.9;
    const MaskTrack moved = shifted(t, 0.2, -0.6);
    // Each sample is clamped to 0..1 on its own: 0.9 + 0.2 stops at 1.0 while the next moves the
    // full 0.2, so a path pushed against the border changes shape.
    EXPECT_EQ(moved.samples[0].x, 1.0);
    EXPECT_EQ(moved.samples[0].y, 0.0);
    EXPECT_NEAR(moved.samples[1].x, 0.5, 1e-12);
    for (std::size_t i = 0; i < t.samples.size(); ++i) {
        EXPECT_EQ(moved.samples[i].seconds, t.samples[i].seconds);
        EXPECT_EQ(moved.samples[i].scale, t.samples[i].scale);
    }
    EXPECT_EQ(moved.anchor, t.anchor);
    EXPECT_EQ(moved.lostBefore, t.lostBefore);
    // A non-finite offset counts as no movement on that axis only; y still moves from 0.5 to 0.6.
    const MaskTrack kept = shifted(t, kNaN, 0.1);
    EXPECT_EQ(kept.samples[0].x, 0.9);
    EXPECT_NEAR(kept.samples[0].y, 0.6, 1e-12);
}

}  // namespace
}  // namespace kelmo
