/*
 * Queues posted tasks and timers, and runs them only inside runPending and advance, on the thread
 * that calls those. `mutex_` guards the queue, the timers and the hold state, and is released
 * before a task runs, so a task may post or set timers itself. A test can also keep one thread
 * waiting inside post until releasePosts.
 */
#include "platform/dispatch/ManualMainExecutor.h"

#include <algorithm>

namespace kelmo {

ManualMainExecutor::ManualMainExecutor() : mainThread_(std::this_thread::get_id()) {}

void ManualMainExecutor::post(Task task) {
    // Notified under the lock: a waiter that sees the task may return and destroy
    // the executor at once, so the poster must be done with the condition by then.
    std::unique_lock lock(mutex_);
    // The held thread counts itself and wakes waitForHeldPost, then sleeps; its task joins the
    // queue only after the release.
    if (holding_ && *holding_ == std::this_thread::get_id()) {
        ++held_;
        holds_.notify_all();
        holds_.wait(lock, [this] { return !holding_; });
        --held_;
    }
    queue_.push_back(std::move(task));
    posted_.notify_all();
}

Timer ManualMainExecutor::postAfter(Clock::Duration delay, Task task) {
    Timer timer(std::make_shared<std::atomic<bool>>(false));
    std::lock_guard lock(mutex_);
    // A negative delay counts as zero, and `order_` makes timers with equal due times fire in the
    // order they were made.
    timers_.push_back({clock_.now() + std::max(delay, Clock::Duration::zero()), order_++, std::move(task), timer});
    return timer;
}

std::size_t ManualMainExecutor::runPending() {
    std::size_t ran = 0;
    for (;;) {
        Task task;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) return ran;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
        ++ran;
    }
}

void ManualMainExecutor::advance(Clock::Duration by) {
    const auto end = clock_.now() + by;
    runPending();
    for (;;) {
        Delayed next;
        {
            std::lock_guard lock(mutex_);
            auto due = std::min_element(timers_.begin(), timers_.end(), [](const Delayed& a, const Delayed& b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
            if (due == timers_.end() || due->due > end) break;
            next = std::move(*due);
            timers_.erase(due);
        }
        // The clock stops at each due time on the way: advancing by 10 ms with a timer due at 4
        // runs it at 4, and a 5 ms timer set by that task still fires at 9 in the same call. An
        // overdue timer never moves the clock back.
        if (next.due > clock_.now()) clock_.set(next.due);
        if (!next.timer.isCancelled()) next.task();
        runPending();
    }
    clock_.set(end);
    runPending();
}

void ManualMainExecutor::holdPostsFrom(std::thread::id thread) {
    std::lock_guard lock(mutex_);
    holding_ = thread;
}

void ManualMainExecutor::releasePosts() {
    std::lock_guard lock(mutex_);
    holding_.reset();
    holds_.notify_all();
}

bool ManualMainExecutor::waitForHeldPost(Clock::Duration timeout) {
    std::unique_lock lock(mutex_);
    return holds_.wait_for(lock, timeout, [this] { return held_ > 0; });
}

std::size_t ManualMainExecutor::timerCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(timers_.begin(), timers_.end(),
                                                  [](const Delayed& d) { return !d.timer.isCancelled(); }));
}

}  // namespace kelmo
