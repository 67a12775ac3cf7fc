#pragma once
// For tests of an owner whose background work must not outlive it: the work is held
// while it reports to the main executor (still running), and the owner is dropped.
#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "platform/dispatch/ManualMainExecutor.h"

namespace kelmo::test {

// The thread that runs the tasks of `executor`, which has one thread of its own.
inline std::thread::id threadOf(Executor& executor) {
    std::promise<std::thread::id> id;
    executor.post([&id] { id.set_value(std::this_thread::get_id()); });
    return id.get_future().get();
}

// Calls `drop` while `main` holds a post, and lets the post go from another thread
// after `grace`; true when `drop` returned only after that, having waited for the work.
inline bool dropWaitsForTheHeldReport(ManualMainExecutor& main, const std::function<void()>& drop,
                                      Clock::Duration grace = seconds(0.2)) {
    std::atomic<bool> released{false};
    std::thread releaser([&] {
        std::this_thread::sleep_for(grace);
        released = true;
        main.releasePosts();
    });
    drop();
    const bool waited = released.load();
    releaser.join();
    return waited;
}

}  // namespace kelmo::test
