#pragma once
// For tests of work that must not depend on a free worker of the shared pool.
#include "platform/dispatch/ThreadPool.h"

#include <condition_variable>
#include <mutex>

namespace kelmo::test {

// Keeps every worker of a pool (the shared one unless named) busy until released.
class BusyPool {
public:
    explicit BusyPool(ThreadPool& pool = ThreadPool::shared()) {
        const unsigned workers = pool.size();
        for (unsigned i = 0; i < workers; ++i)
            pool.submit([this] {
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
