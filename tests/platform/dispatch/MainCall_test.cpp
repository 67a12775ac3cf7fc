// A worker asking the main thread: the answer or the error comes back, the main
// thread itself runs the work at once, and cancelling ends the wait with Cancelled
// without running work that has not started.
#include "platform/dispatch/MainCall.h"

#include "platform/dispatch/ManualMainExecutor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

namespace kelmo {
namespace {

// Runs the main thread's tasks until the worker's answer is in (at most ten seconds).
template <class T>
bool runMainUntilReady(ManualMainExecutor& main, std::future<T>& answer) {
    for (int i = 0; i < 10'000; ++i) {
        main.runPending();
        if (answer.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready) return true;
    }
    return false;
}

TEST(MainCall, TheWorkRunsOnTheMainThreadAndItsAnswerComesBack) {
    ManualMainExecutor main;
    CancellationToken token;
    std::atomic<bool> ranOnMain = false;
    auto answer = std::async(std::launch::async, [&] {
        return callOnMain<int>(main, token, [&] {
            ranOnMain = main.isMainThread();
            return 42;
        });
    });
    ASSERT_TRUE(runMainUntilReady(main, answer));
    EXPECT_EQ(answer.get(), 42);
    EXPECT_TRUE(ranOnMain);
}

TEST(MainCall, WhatTheWorkThrowsReachesTheWorker) {
    ManualMainExecutor main;
    CancellationToken token;
    auto answer = std::async(std::launch::async, [&] {
        callOnMain<void>(main, token, [] { throw Cancelled{}; });
    });
    ASSERT_TRUE(runMainUntilReady(main, answer));
    EXPECT_THROW(answer.get(), Cancelled);

    auto failing = std::async(std::launch::async, [&] {
        return callOnMain<int>(main, token, []() -> int { throw std::runtime_error("no"); });
    });
    ASSERT_TRUE(runMainUntilReady(main, failing));
    EXPECT_THROW(failing.get(), std::runtime_error);
}

TEST(MainCall, OnTheMainThreadTheWorkRunsAtOnce) {
    ManualMainExecutor main;
    EXPECT_EQ(callOnMain<int>(main, CancellationToken(), [] { return 7; }), 7);
    EXPECT_EQ(main.runPending(), 0u);
    CancellationToken cancelled;
    cancelled.cancel();
    bool ran = false;
    EXPECT_THROW(callOnMain<void>(main, cancelled, [&] { ran = true; }), Cancelled);
    EXPECT_FALSE(ran);
}

TEST(MainCall, CancellingEndsTheWaitAndTheWorkNeverRuns) {
    ManualMainExecutor main;
    CancellationToken token;
    std::atomic<bool> ran = false;
    auto answer = std::async(std::launch::async, [&] {
        return callOnMain<int>(main, token, [&] {
            ran = true;
            return 1;
        });
    });
    // The worker is waiting; nobody runs the main thread's tasks.
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    token.cancel();
    EXPECT_THROW(answer.get(), Cancelled);
    main.runPending();
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace kelmo
