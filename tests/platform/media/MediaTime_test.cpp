/*
 * Pins down the arithmetic of media times and track matrices: rounding, exact comparison across
 * timescales, the special values, and how quarter turns combine. The tests work on plain values
 * with no files or shared state, so their order doesn't matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/media/MediaTime.h"
#include "platform/media/TrackTransform.h"

namespace kelmo {
namespace {

TEST(MediaTime, FromSecondsRoundsToTheNearestTickHalvesAwayFromZero) {
    // The default timescale is 600000, so 1.5 s becomes 900000 ticks.
    EXPECT_EQ(MediaTime::fromSeconds(1.5), MediaTime(900000, 600000));
    EXPECT_EQ(MediaTime::fromSeconds(1.5).timescale(), 600000);
    EXPECT_EQ(MediaTime::fromSeconds(0.25, 2).value(), 1);    // 0.5 ticks -> 1
    EXPECT_EQ(MediaTime::fromSeconds(-0.25, 2).value(), -1);  // -0.5 ticks -> -1
    EXPECT_EQ(MediaTime::fromSeconds(0.2, 2).value(), 0);
    EXPECT_FALSE(MediaTime::fromSeconds(std::nan("")).isValid());
    EXPECT_TRUE(MediaTime::fromSeconds(INFINITY).isPositiveInfinity());
    EXPECT_TRUE(MediaTime::fromSeconds(-INFINITY).isNegativeInfinity());
    // The tick count wouldn't fit in 64 bits, so the time becomes invalid, not infinite and not
    // clamped.
    EXPECT_FALSE(MediaTime::fromSeconds(1e300).isValid());  // too many ticks
    EXPECT_DOUBLE_EQ(MediaTime(1001, 30000).seconds(), 1001.0 / 30000);
    EXPECT_TRUE(std::isnan(MediaTime().seconds()));
}

TEST(MediaTime, ConvertScaleRoundsHalvesAwayFromZero) {
    // A frame number at 48 kHz: 1/96000 s is half a sample.
    EXPECT_EQ(MediaTime(1, 96000).convertScale(48000).value(), 1);
    // Half a sample below zero goes to -1, mirroring the positive case. The next line is a third
    // of a sample and goes to 0.
    EXPECT_EQ(MediaTime(-1, 96000).convertScale(48000).value(), -1);
    EXPECT_EQ(MediaTime(1, 144000).convertScale(48000).value(), 0);
    EXPECT_EQ(MediaTime(7, 600).convertScale(600000), MediaTime(7000, 600000));
    EXPECT_TRUE(MediaTime::positiveInfinity().convertScale(600).isPositiveInfinity());
}

TEST(MediaTime, ComparesAndAddsExactlyAcrossTimescales) {
    // A third of a second has no exact floating-point form, yet the two are equal because 1 ×
    // 600000 = 200000 × 3. One tick more is already greater.
    EXPECT_EQ(MediaTime(1, 3), MediaTime(200000, 600000));
    EXPECT_LT(MediaTime(1, 3), MediaTime(200001, 600000));
    EXPECT_LT(MediaTime::negativeInfinity(), MediaTime(-1LL << 62, 1));
    EXPECT_GT(MediaTime::positiveInfinity(), MediaTime(1LL << 62, 1));
    // An invalid time sorts after everything else here, even infinity, so a comparison alone won't
    // reveal it; ask isValid().
    EXPECT_GT(MediaTime::invalid(), MediaTime::positiveInfinity());
    // 1/25 s is 24/600, so the sum is exactly 25/600.
    EXPECT_EQ(MediaTime(1, 600) + MediaTime(1, 25), MediaTime(25, 600));
    EXPECT_EQ(MediaTime(24, 600) - MediaTime(1, 25), MediaTime::zero());
    EXPECT_TRUE((MediaTime::positiveInfinity() + MediaTime(5, 1)).isPositiveInfinity());
    EXPECT_FALSE((MediaTime::positiveInfinity() - MediaTime::positiveInfinity()).isValid());
    EXPECT_FALSE((MediaTime::invalid() + MediaTime(1, 1)).isValid());
    EXPECT_FALSE((MediaTime(INT64_MAX, 1) + MediaTime(1, 1)).isValid());  // overflow

    // The arguments are start and end, not start and length, as the next check shows. The end
    // itself lies outside the range, so adjoining ranges share no instant.
    const MediaTimeRange range = MediaTimeRange::fromSeconds(0.5, 1.0);
    EXPECT_EQ(range.end(), MediaTime::fromSeconds(1.0));
    EXPECT_TRUE(range.contains(MediaTime::fromSeconds(0.5)));
    EXPECT_FALSE(range.contains(MediaTime::fromSeconds(1.0)));
    EXPECT_FALSE(MediaTimeRange{}.isValid());
}

TEST(TrackTransform, QuarterTurnsComposeAndInvert) {
    const TrackTransform turn = TrackTransform::quarterTurns(1);
    double x, y;
    turn.apply(1, 0, x, y);  // right becomes down: clockwise on screen
    EXPECT_DOUBLE_EQ(x, 0);
    EXPECT_DOUBLE_EQ(y, 1);
    // Equality is exact, which holds because quarter turns contain just 0, 1 and -1.
    EXPECT_EQ(turn.then(turn).then(turn).then(turn), TrackTransform::identity());
    EXPECT_EQ(turn.then(turn), TrackTransform::quarterTurns(2));
    EXPECT_EQ(turn.inverted()->then(turn), TrackTransform::identity());
    EXPECT_TRUE(turn.swapsAxes());
    EXPECT_TRUE(turn.isAxisAligned());
    EXPECT_EQ(turn.displaySize({1920, 1080}), (MediaSize{1080, 1920}));
    // Sends (x, y) to (1080 - y, x); the offset brings the turned picture back to the origin.
    const TrackTransform moved{0, 1, -1, 0, 1080, 0};
    EXPECT_EQ(moved.apply(MediaRect{0, 0, 1920, 1080}), (MediaRect{0, 0, 1080, 1920}));
    // A matrix that flattens everything to a point can't be undone, so the result is empty.
    EXPECT_FALSE((TrackTransform{0, 0, 0, 0, 0, 0}).inverted());
    EXPECT_FALSE((TrackTransform{0.7, 0.7, -0.7, 0.7, 0, 0}).isAxisAligned());
}

}  // namespace
}  // namespace kelmo
