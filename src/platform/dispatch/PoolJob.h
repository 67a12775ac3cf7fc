#pragma once
// One job handed to a thread pool (the shared one unless named) whose result is
// awaited later, like a future. Whoever gets to it first runs it: a pool worker, or
// the thread that waits for it when no worker has started it yet. So waiting never depends on a free
// worker, even when every worker is busy or blocked (a caller that is itself a pool
// task, sound pumps sleeping on the pool). A job dropped unawaited (destroyed, or
// replaced) is waited for when it is running and never started when it is not, so
// what it refers to may go with it.
#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/ThreadPool.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

namespace kelmo {

template <typename Result>
class PoolJob {
public:
    PoolJob() = default;
    ~PoolJob() { drop(); }
    PoolJob(PoolJob&& other) noexcept = default;
    PoolJob& operator=(PoolJob&& other) noexcept {
        if (this != &other) {
            drop();
            state_ = std::move(other.state_);
            future_ = std::move(other.future_);
        }
        return *this;
    }

    // Starts `body` on the shared pool.
    template <typename Body>
    static PoolJob start(Body&& body, bool urgent = false) {
        return start(ThreadPool::shared(), std::forward<Body>(body), urgent);
    }
    // Starts `body` on `pool`.
    template <typename Body>
    static PoolJob start(ThreadPool& pool, Body&& body, bool urgent = false) {
        PoolJob job;
        job.state_ = std::make_shared<State>(std::forward<Body>(body));
        job.future_ = job.state_->task.get_future();
        pool.submit([state = job.state_] { state->runOnce(); }, urgent);
        return job;
    }

    bool valid() const { return future_.valid(); }

    // Runs the job here when nobody has started it yet; true when it did.
    bool runIfUnstarted() { return state_->runOnce(); }
    // Waits up to `patience` for the job's result without running the job here; true
    // when it is ready. A job nobody has started stays unstarted.
    template <typename Rep, typename Period>
    bool readyWithin(std::chrono::duration<Rep, Period> patience) const {
        return future_.wait_for(patience) == std::future_status::ready;
    }

    // Waits for the job (running it here when nobody has started it) and returns its
    // result, or throws what it threw. The job is spent afterwards.
    Result get() {
        state_->runOnce();
        state_.reset();
        return future_.get();
    }

    // Gives the job up: it never starts when nobody has started it yet, else it is
    // waited for; its result or error is dropped.
    void drop() noexcept {
        if (!valid()) return;
        const bool started = state_->claimed.exchange(true, std::memory_order_acq_rel);
        state_.reset();
        if (started) future_.wait();
        future_ = {};
    }

private:
    struct State {
        template <typename Body>
        explicit State(Body&& body) : task(std::forward<Body>(body)) {}
        bool runOnce() {
            if (claimed.exchange(true, std::memory_order_acq_rel)) return false;
            task();
            return true;
        }
        std::packaged_task<Result()> task;
        std::atomic<bool> claimed{false};
    };
    std::shared_ptr<State> state_;
    std::future<Result> future_;
};

// The result of `job` (run here when nobody has started it); but when a worker has
// started it and it is still not ready after `patience` (the worker gets no
// processor), it is given up: `token` is cancelled so that it stops early, it is kept
// in `abandoned` (whose owner waits for it in the end), and redo() gives the result
// in its place.
template <typename Result, typename Redo>
Result takeOrRedo(PoolJob<Result>& job, std::chrono::nanoseconds patience, const CancellationToken& token,
                  std::deque<PoolJob<Result>>& abandoned, Redo&& redo) {
    if (job.runIfUnstarted() || job.readyWithin(patience)) return job.get();
    token.cancel();
    abandoned.push_back(std::move(job));
    return redo();
}

}  // namespace kelmo
