#pragma once
// An executor for the studio's background writes in tests: it runs its tasks one at a
// time, in order, on a thread of its own, and a test may hold them back (a write "in
// flight" for as long as it likes) and let them go again.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/dispatch/Executor.h"

namespace kelmo::test {

class GatedExecutor final : public Executor {
public:
    GatedExecutor() : worker_([this] { work(); }) {}
    // Lets every held task run, then stops.
    ~GatedExecutor() override {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
            stopping_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }

    void post(Task task) override {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        changed_.notify_all();
    }
    // While held, posted tasks wait; one already running finishes.
    void hold() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // Tasks posted and not yet started.
    std::size_t waiting() const {
        std::lock_guard lock(mutex_);
        return tasks_.size();
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return (open_ && !tasks_.empty()) || (stopping_ && tasks_.empty()); });
            if (tasks_.empty()) return;
            Task task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Task> tasks_;
    bool open_ = true, stopping_ = false;
    std::thread worker_;  // last: starts when everything else is ready
};

}  // namespace kelmo::test
