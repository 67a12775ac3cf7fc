#pragma once
// A main executor that runs nothing by itself: the test (or a tool) says when posted
// tasks run and moves its clock by hand, so timers fire exactly when told.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/dispatch/Executor.h"

namespace kelmo {

class ManualMainExecutor final : public MainExecutor {
public:
    // The thread that creates it counts as the main thread.
    ManualMainExecutor();

    void post(Task task) override;
    Timer postAfter(Clock::Duration delay, Task task) override;
    bool isMainThread() const override { return std::this_thread::get_id() == mainThread_; }
    Clock& clock() override { return clock_; }
    ManualClock& manualClock() { return clock_; }

    // Runs posted tasks, including those they post, until none is left; returns how many ran.
    std::size_t runPending();
    // Moves the clock forward, firing due timers in time order (and running what they post).
    void advance(Clock::Duration by);
    // Runs posted tasks until `done` answers true, waiting for background threads to post;
    // false when `timeout` of real time passed first.
    template <class Predicate>
    bool runUntil(Predicate done, Clock::Duration timeout = seconds(10)) {
        auto deadline = Clock::system().now() + timeout;
        for (;;) {
            runPending();
            if (done()) return true;
            std::unique_lock lock(mutex_);
            if (!posted_.wait_until(lock, deadline, [this] { return !queue_.empty(); })) {
                lock.unlock();
                runPending();
                return done();
            }
        }
    }
    std::size_t timerCount() const;

    // Holds the posts made on `thread`: a background task that reports while held waits
    // inside post, still running, until release, so a test can act while work is on
    // its way.
    void holdPostsFrom(std::thread::id thread);
    void releasePosts();
    // Waits in real time until a post is held; false when `timeout` passed first.
    bool waitForHeldPost(Clock::Duration timeout = seconds(10));

private:
    struct Delayed {
        Clock::TimePoint due;
        std::size_t order;
        Task task;
        Timer timer;
    };

    std::thread::id mainThread_;
    ManualClock clock_;
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Task> queue_;
    std::vector<Delayed> timers_;
    std::size_t order_ = 0;
    std::optional<std::thread::id> holding_;
    std::size_t held_ = 0;
    std::condition_variable holds_;
};

}  // namespace kelmo
