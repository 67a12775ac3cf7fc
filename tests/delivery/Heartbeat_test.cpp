/*
 * Runs a Heartbeat on a hand-moved clock and checks when its watch gives a job up: after more than
 * 45 s of silence while no progress above zero has come, after more than 180 s once it has.
 * Watched starts the watch in its constructor; the tests then move time with advance(), report
 * through progress or keepAlive(), and look at the stall message, the job token and the timers
 * left.
 */
#include "delivery/Heartbeat.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/dispatch/ManualMainExecutor.h"

namespace kelmo {
namespace {

// Member order matters: heartbeat is built from main's clock, and progress from heartbeat.
struct Watched {
    ManualMainExecutor main;
    std::shared_ptr<Heartbeat> heartbeat = Heartbeat::make(main.clock());
    CancellationToken job, watching;
    std::optional<std::string> stalledWith;
    std::vector<double> passedOn;
    std::function<void(double)> progress = heartbeat->beating([this](double p) { passedOn.push_back(p); });

    Watched() {
        heartbeat->watch(main, job, [this](const Problem& p) { stalledWith = p.what(); }, watching);
    }
};

TEST(Heartbeat, StopsAJobSilentForMoreThan45SecondsBeforeItStarted) {
    Watched w;
    w.main.advance(seconds(45));
    EXPECT_FALSE(w.stalledWith);
    w.main.advance(seconds(1));
    ASSERT_TRUE(w.stalledWith);
    EXPECT_EQ(*w.stalledWith, Heartbeat::kStalledMessage);
    EXPECT_TRUE(w.job.isCancelled());
    EXPECT_EQ(w.main.timerCount(), 0u);  // the watch ended
}

TEST(Heartbeat, ZeroProgressPostponesWithoutRaisingTheLimit) {
    Watched w;
    w.main.advance(seconds(40));
    w.progress(0);
    // 84 s have passed in all but only 44 s since the zero. Two more make 46 s, which stalls only
    // because a zero leaves the limit at 45 s.
    w.main.advance(seconds(44));
    EXPECT_FALSE(w.stalledWith);
    w.main.advance(seconds(2));
    EXPECT_TRUE(w.stalledWith);
    EXPECT_EQ(w.passedOn, (std::vector<double>{0}));
}

TEST(Heartbeat, AfterRealProgressToleratesTheLongSilenceOnly) {
    Watched w;
    w.progress(0.3);
    w.main.advance(seconds(170));
    EXPECT_FALSE(w.stalledWith);
    w.progress(0.5);
    w.main.advance(seconds(181));
    EXPECT_TRUE(w.stalledWith);  // noticed within about a second of the limit
    EXPECT_TRUE(w.job.isCancelled());
}

TEST(Heartbeat, KeepingAliveStampsTheTimeWithoutStartingOrReporting) {
    // A writer still at 0 that says it is alive every 10 s is never stopped.
    Watched w;
    w.progress(0);
    // 600 s go by in total, past both limits.
    for (int i = 0; i < 60; ++i) {
        w.main.advance(seconds(10));
        w.heartbeat->keepAlive();
    }
    EXPECT_FALSE(w.stalledWith);
    EXPECT_EQ(w.passedOn, (std::vector<double>{0}));
    // It has not started: silence beyond 45 s still stops it.
    w.main.advance(seconds(46));
    EXPECT_TRUE(w.stalledWith);
}

TEST(Heartbeat, KeepingAliveLeavesAStartedJobStarted) {
    Watched w;
    w.progress(0.55);
    w.main.advance(seconds(100));
    w.heartbeat->keepAlive();
    // 270 s after the progress but 170 s after the stamp. Had keepAlive() put the job back to
    // unstarted, 45 s would have ended it here.
    w.main.advance(seconds(170));
    EXPECT_FALSE(w.stalledWith);  // the 180 s limit still applies
    w.main.advance(seconds(11));
    EXPECT_TRUE(w.stalledWith);
}

TEST(Heartbeat, CancellingTheWatchEndsItWithoutTouchingTheJob) {
    Watched w;
    w.main.advance(seconds(10));
    w.watching.cancel();
    w.main.advance(seconds(100));
    EXPECT_FALSE(w.stalledWith);
    EXPECT_FALSE(w.job.isCancelled());
    EXPECT_EQ(w.main.timerCount(), 0u);
}

}  // namespace
}  // namespace kelmo
