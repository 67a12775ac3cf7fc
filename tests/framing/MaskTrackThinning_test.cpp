// Long tracks are thinned to the sample limit within the tolerance.
#include "engine/develop/MaskMotion.h"
#include "framing/MaskTrackThinning.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelmo {
namespace {

// 15 minutes at 30 samples a second of a smooth path, anchored at `anchor`.
MaskTrack longTrack(std::size_t count, double anchorSeconds, double jitter = 0) {
    MaskTrack t;
    for (std::size_t i = 0; i < count; ++i) {
        // Computed as i / 30.0, the same expression the tests use for their anchors, so an anchor
        // of 12345 / 30.0 equals the time of sample 12345 exactly.
        const double s = i / 30.0;
        // A repeatable pseudo-random offset, the same on each run. The remainder gives a fraction
        // from 0 to 0.999, so a jitter of 0.01 moves x by at most 0.005 either way; i = 1 gives
        // 0.01 * (0.761 - 0.5) = 0.00261.
        const double wobble = jitter * (((i * 2654435761u) % 1000) / 1000.0 - 0.5);
        t.samples.push_back({s, 0.5 + 0.3 * std::sin(s / 7) + wobble, 0.5 + 0.2 * std::cos(s / 11), 1 + 0.3 * std::sin(s / 13)});
    }
    t.start = 0;
    // One sample interval past the last sample, which lies at (count - 1) / 30.
    t.end = count / 30.0;
    t.anchor = anchorSeconds;
    return t;
}

// The largest distance of any original sample from the thinned track there.
void worstError(const MaskTrack& original, const MaskTrack& thin, double& position, double& scale) {
    position = scale = 0;
    for (const MaskKeyframe& k : original.samples) {
        // The result is dereferenced unchecked, so the thinned track must give a value at each
        // original time, its two ends included.
        const MaskKeyframe at = *sample(thin, k.seconds);
        position = std::max({position, std::abs(at.x - k.x), std::abs(at.y - k.y)});
        scale = std::max(scale, std::abs(at.scale - k.scale));
    }
}

TEST(MaskTrackThinning, AFifteenMinuteTrackFitsWithinTheTolerance) {
    const MaskTrack track = longTrack(27000, 12345 / 30.0);
    const MaskTrack thin = thinnedTrack(track);
    EXPECT_LE(thin.samples.size(), kMaxTrackSamples);
    EXPECT_LT(thin.samples.size(), track.samples.size());
    EXPECT_TRUE(isValid(thin));
    EXPECT_EQ(thin.samples.front(), track.samples.front());
    EXPECT_EQ(thin.samples.back(), track.samples.back());
    // Sample 12345 sits on the anchor and has to survive thinning as it was, not merely be
    // approximated within the tolerance.
    EXPECT_NE(std::find(thin.samples.begin(), thin.samples.end(), track.samples[12345]), thin.samples.end());
    double position = 0, scale = 0;
    worstError(track, thin, position, scale);
    EXPECT_LE(position, kThinPositionTolerance);
    EXPECT_LE(scale, kThinScaleTolerance);
    EXPECT_EQ(thin.start, track.start);
    EXPECT_EQ(thin.end, track.end);
    EXPECT_EQ(thin.anchor, track.anchor);
}

TEST(MaskTrackThinning, AJaggedTrackRaisesTheToleranceUntilItFits) {
    const MaskTrack track = longTrack(27000, 100 / 30.0, 0.01);
    const MaskTrack thin = thinnedTrack(track);
    EXPECT_LE(thin.samples.size(), kMaxTrackSamples);
    // A floor on the count: raising the tolerance much further than needed would also fit the
    // limit, but would throw away detail.
    EXPECT_GT(thin.samples.size(), kMaxTrackSamples / 4);
    EXPECT_TRUE(isValid(thin));
    EXPECT_EQ(thin.samples.front(), track.samples.front());
    EXPECT_EQ(thin.samples.back(), track.samples.back());
    EXPECT_NE(std::find(thin.samples.begin(), thin.samples.end(), track.samples[100]), thin.samples.end());
}

TEST(MaskTrackThinning, TracksUpToTheLimitStayAsTheyAre) {
    // The limit itself is in the list, so a track of exactly that many samples must come back
    // unthinned.
    for (const std::size_t n : {std::size_t(2), std::size_t(300), kMaxTrackSamples}) {
        const MaskTrack track = longTrack(n, 0);
        EXPECT_EQ(thinnedTrack(track), track) << n;
    }
}

}  // namespace
}  // namespace kelmo
