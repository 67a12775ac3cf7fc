#pragma once
// How a worker thread ends for those who wait on it: what its run threw is kept, the
// end is marked under the lock the waiters share with the worker, and they are woken,
// in one step, so a waiter that sees the end sees its error with it, and sees the end
// only once the run is over.
#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

namespace kelmo {

// The end of a worker's run; read under the waiters' lock.
class WorkerEnd {
public:
    bool ended() const { return ended_; }
    bool failed() const { return error_ != nullptr; }
    // Rethrows what the run threw, if anything.
    void rethrow() const {
        if (error_) std::rethrow_exception(error_);
    }

    // Runs `body` on this thread (the worker's), catching whatever it throws; then,
    // under `mutex`, marks the end with that error and wakes every waiter on
    // `changed`. Woken under the lock: a waiter that sees the end may destroy the
    // condition at once.
    template <class Body>
    void run(std::mutex& mutex, std::condition_variable& changed, Body&& body) {
        std::exception_ptr error;
        try {
            std::forward<Body>(body)();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(mutex);
        error_ = error;
        ended_ = true;
        changed.notify_all();
    }

private:
    bool ended_ = false;
    std::exception_ptr error_;
};

}  // namespace kelmo
