/*
 * Drives offerUntilTaken, PumpActivity and PumpProgress on a made-up clock, so stalls of minutes
 * are tested without waiting. Each offer is a lambda that returns false to refuse and true to
 * take; between refusals the pump sleeps on the clock, and that sleep is what moves time on. A
 * wait ends when the sample is taken, on cancellation, or with kEncoderStoppedMessage once nothing
 * has been taken anywhere for the stall time.
 */
#include "delivery/SamplePump.h"

#include "platform/core/Problem.h"
#include "support/FailureText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

namespace kelmo::Engine {
namespace {

// A clock that moves only when someone sleeps on it, so minutes pass at once.
class SleepingClock final : public PumpClock {
public:
    Clock::TimePoint now() const override {
        std::lock_guard lock(mutex_);
        return Clock::TimePoint(elapsed_);
    }
    void sleepFor(Clock::Duration duration) const override {
        std::lock_guard lock(mutex_);
        elapsed_ += duration;
        sleeps_.push_back(duration);
    }
    // Goes through sleepFor, so the jump is also recorded in sleeps().
    void advance(Clock::Duration by) const { sleepFor(by); }
    std::vector<Clock::Duration> sleeps() const {
        std::lock_guard lock(mutex_);
        return sleeps_;
    }

private:
    // Mutable because now and sleepFor are const in the interface, yet sleeping has to move the
    // time.
    mutable std::mutex mutex_;
    mutable Clock::Duration elapsed_{0};
    mutable std::vector<Clock::Duration> sleeps_;
};

TEST(SamplePump, ARefusedSampleIsOfferedAgainAfterDoublingWaits) {
    SleepingClock clock;
    PumpActivity activity(clock, nullptr);
    int offers = 0;
    offerUntilTaken([&] { return ++offers == 9; }, activity, CancellationToken::none());
    EXPECT_EQ(offers, 9);
    using std::chrono::microseconds;
    // Eight refusals give eight waits: doubling from 125 µs, then held at 4 ms.
    const std::vector<Clock::Duration> expected = {microseconds(125), microseconds(250), microseconds(500),
                                                   microseconds(1000), microseconds(2000), microseconds(4000),
                                                   microseconds(4000), microseconds(4000)};
    EXPECT_EQ(clock.sleeps(), expected);
}

TEST(SamplePump, NothingTakenAnywhereForNinetySecondsStopsTheExport) {
    SleepingClock clock;
    PumpActivity activity(clock, nullptr);
    EXPECT_EQ(test::messageOf([&] { offerUntilTaken([] { return false; }, activity, CancellationToken::none()); }),
              kEncoderStoppedMessage);
    const double waited = toSeconds(clock.now().time_since_epoch());
    EXPECT_GE(waited, kPumpStallSeconds);
    // No wait is longer than 4 ms, so the stall is noticed within 10 ms of the limit.
    EXPECT_LT(waited, kPumpStallSeconds + 0.01);
}

TEST(SamplePump, SoundHeldBehindMovingVideoWaitsAsLongAsItMust) {
    SleepingClock clock;
    auto heartbeat = Heartbeat::make();
    PumpActivity activity(clock, heartbeat.get());
    // The video takes a frame every 2 s of the clock, for 120 s; the sound is refused
    // all that while, then taken.
    int offers = 0;
    Clock::TimePoint lastFrame = clock.now();
    const auto sound = [&] {
        ++offers;
        // Catches up on the frames the video would have taken by now. Each taken() call puts the
        // stall deadline off, which is how 120 s of refusals get past the 90 s limit.
        while (clock.now() - lastFrame >= seconds(2)) {
            lastFrame += seconds(2);
            activity.taken();
        }
        return clock.now() >= Clock::TimePoint(seconds(120));
    };
    offerUntilTaken(sound, activity, CancellationToken::none());
    EXPECT_GE(toSeconds(clock.now().time_since_epoch()), 120);
    EXPECT_GT(offers, 1000);
}

TEST(SamplePump, EachWaitingSampleGetsItsOwnDeadlineFromItsFirstRefusal) {
    SleepingClock clock;
    PumpActivity activity(clock, nullptr);
    clock.advance(seconds(200));  // long before this sample, nothing was taken
    int offers = 0;
    // The first refusal comes at 200 s, so taking the sample at 260 s is a 60 s wait and within
    // the limit. Measured from the start of the clock it would already be overdue.
    offerUntilTaken([&] { return ++offers > 1 && clock.now() >= Clock::TimePoint(seconds(260)); }, activity,
                    CancellationToken::none());
    EXPECT_GE(toSeconds(clock.now().time_since_epoch()), 260);
}

TEST(SamplePump, CancellingStopsTheWait) {
    SleepingClock clock;
    PumpActivity activity(clock, nullptr);
    CancellationToken cancel;
    int offers = 0;
    bool cancelled = false;
    try {
        offerUntilTaken(
            [&] {
                // The fifth offer is still refused; the final count of 5 shows that the token is
                // looked at before a sixth.
                if (++offers == 5) cancel.cancel();
                return false;
            },
            activity, cancel);
    } catch (const Cancelled&) {
        cancelled = true;
    }
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(offers, 5);
}

TEST(SamplePump, ProgressRisesInStepsAndStopsShortOfTheEnd) {
    std::vector<double> reported;
    PumpProgress progress([&](double p) { reported.push_back(p); });
    // Positions are divided by the length of 10: 0.001 and 0.004 are steps too small to report,
    // 0.5 after 1.0 would go backwards, and 9.9 (0.99) is held at 0.98, after which 10 and 12 add
    // nothing. NaN reports nothing either.
    for (const double at : {-1.0, 0.0, 0.001, 0.004, 1.0, 0.5, 5.0, 9.9, 10.0, 12.0}) progress.sampleAt(at, 10);
    progress.sampleAt(std::nan(""), 10);
    EXPECT_EQ(reported, (std::vector<double>{0, 0.1, 0.5, 0.98}));
}

}  // namespace
}  // namespace kelmo::Engine
