#include "platform/media/PlaybackClock.h"

#include <gtest/gtest.h>

namespace kelmo {
namespace {

TEST(PlaybackClock, HeldItStandsStartedItRunsWithRealTime) {
    ManualClock time;
    PlaybackClock clock;
    clock.hold(2.5);
    time.advance(seconds(1));
    EXPECT_EQ(clock.at(time.now()), 2.5);
    EXPECT_FALSE(clock.running());
    clock.start(2.5, time.now());
    time.advance(seconds(0.75));
    EXPECT_NEAR(clock.at(time.now()), 3.25, 1e-9);
    clock.hold(clock.at(time.now()));
    time.advance(seconds(1));
    EXPECT_NEAR(clock.at(time.now()), 3.25, 1e-9);
}

TEST(PlaybackClock, FollowsTheSoundWithoutJumpingOrRunningBack) {
    // A sound 5 % fast: the clock leans towards it and then keeps with it.
    ManualClock time;
    PlaybackClock clock;
    clock.start(0, time.now());
    double previous = 0;
    for (int tick = 1; tick <= 600; ++tick) {
        time.advance(seconds(1.0 / 60));
        const double sound = 1.05 * tick / 60;
        clock.follow(sound, time.now());
        const double now = clock.at(time.now());
        // Never faster than 1.1, never slower than 0.9 times real time.
        EXPECT_GE(now - previous, 0.9 / 60 - 1e-9);
        EXPECT_LE(now - previous, 1.1 / 60 + 1e-9);
        previous = now;
        if (tick > 120) EXPECT_NEAR(now, sound, 0.005) << tick;
    }

    // A sound that stalls is followed down to 0.9 times real time, never backwards.
    const double stalled = clock.at(time.now());
    for (int tick = 0; tick < 60; ++tick) {
        time.advance(seconds(1.0 / 60));
        clock.follow(stalled, time.now());
    }
    EXPECT_NEAR(clock.at(time.now()), stalled + 0.9, 1e-6);
}

}  // namespace
}  // namespace kelmo
