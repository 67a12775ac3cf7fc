#pragma once
// Drives a TimelinePlayback by hand: a hand-run main thread with a manual clock, a
// render queue that can be held, and a clip player that can be faked.
#include "platform/dispatch/ManualMainExecutor.h"
#include "platform/media/ClipPlayer.h"
#include "support/SyntheticClip.h"
#include "timeline/player/TimelinePlayback.h"

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kelmo::test {

// An executor whose tasks wait until the test runs them (on the test's thread).
class HeldExecutor final : public Executor {
public:
    ~HeldExecutor() override {
        for (std::thread& thread : threads_) thread.join();
    }
    void post(Task task) override {
        std::lock_guard lock(mutex_);
        if (holding_) waiting_.push_back(std::move(task));
        else pass(std::move(task));
    }
    void hold() {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    // Runs what waits and lets later tasks through at once.
    void release() {
        std::deque<Task> tasks;
        {
            std::lock_guard lock(mutex_);
            holding_ = false;
            tasks.swap(waiting_);
        }
        for (Task& task : tasks) task();
    }
    std::size_t waiting() const {
        std::lock_guard lock(mutex_);
        return waiting_.size();
    }

private:
    // Not held: on a thread of its own, as a real queue would.
    void pass(Task task) { threads_.emplace_back(std::move(task)); }
    std::vector<std::thread> threads_;
    mutable std::mutex mutex_;
    bool holding_ = false;
    std::deque<Task> waiting_;
};

// A clip player the test steers: its status, events and frames are set by hand.
class FakeClipPlayer final : public ClipPlayer {
public:
    struct Log {
        int plays = 0;
        std::vector<double> seeks;
    };
    explicit FakeClipPlayer(std::shared_ptr<Log> log) : log_(std::move(log)) {}
    void setEndTime(double) override {}
    void seek(double seconds) override { log_->seeks.push_back(seconds); }
    void play() override {
        ++log_->plays;
        statusNow = Status::playing;
    }
    void pause() override { statusNow = Status::paused; }
    void setMuted(bool) override {}
    Status status() const override { return statusNow; }
    std::optional<std::string> failure() const override { return failureSentence; }
    double currentTime() const override { return now; }
    std::optional<ClipFrame> newFrame(double) override { return std::exchange(frame, std::nullopt); }
    std::optional<Event> takeEvent() override { return std::exchange(event, std::nullopt); }

    Status statusNow = Status::paused;
    std::optional<std::string> failureSentence;
    double now = 0;
    std::optional<ClipFrame> frame;
    std::optional<Event> event;

private:
    std::shared_ptr<Log> log_;
};

inline void pauseFor(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// Runs the main thread and ticks until `done`, for at most `limit` seconds of real time.
template <class Predicate>
bool tickUntil(ManualMainExecutor& main, TimelinePlayback& playback, Predicate done, double limit = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    while (std::chrono::steady_clock::now() < deadline) {
        main.runPending();
        if (done()) return true;
        playback.tick();
        main.runPending();
        if (done()) return true;
        pauseFor(0.002);
    }
    return done();
}

inline int shownNumber(const TimelinePlayback& playback) {
    return playback.image() ? readFrameNumber(*playback.image()) : -2;
}

}  // namespace kelmo::test
