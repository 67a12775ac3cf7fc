#pragma once
// For tests of work that must not depend on a free worker of the shared pool.
#include "platform/dispatch/ThreadPool.h"

#include <condition_variable>
#include <mutex>

namespace kelmo::test {

// Keeps every worker of the shared pool busy until released.
class BusyPool {
public:
    BusyPool() {
        const unsigned workers = ThreadPool::shared().size();
        for (unsigned i = 0; i < workers; ++i)
            ThreadPool::shared().submit([this] {
                std::unique_lock lock(mutex_);
                ++holding_;
                changed_.notify_all();
                changed_.wait(lock, [this] { return released_; });
                --holding_;
                changed_.notify_all();
            });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return holding_ == workers; });
    }
    // Releases the workers and waits until they have let go.
    ~BusyPool() {
        release();
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return holding_ == 0; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    unsigned holding_ = 0;
    bool released_ = false;
};

}  // namespace kelmo::test
