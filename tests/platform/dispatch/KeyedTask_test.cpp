/*
 * Checks that a KeyedTask hands back the result of its current key alone, by driving both ends of
 * it by hand. In the first two tests the work waits in a HeldExecutor until runWaiting, and
 * results wait in a ManualMainExecutor until runPending. Stopping between these two steps lets a
 * test change the key, or destroy the task, while a result is on its way. The last test uses a
 * real serial queue, because there a token has to change while the work is running.
 */
#include "platform/dispatch/KeyedTask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <semaphore>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dispatch/ManualMainExecutor.h"
#include "platform/dispatch/QueueExecutor.h"
#include "support/HeldExecutor.h"

namespace kelmo {
namespace {

using test::HeldExecutor;

TEST(KeyedTask, OnlyTheCurrentKeysResultComesBack) {
    ManualMainExecutor main;
    HeldExecutor work;
    KeyedTask<std::string> task(main);
    std::vector<std::string> delivered;
    std::vector<bool> tokensCancelled;
    const auto start = [&](const std::string& key) {
        return task.start<std::string>(
            key, work,
            [&tokensCancelled, key](const CancellationToken& token) {
                // Runs during runWaiting, after start has returned, so the key is captured by
                // copy: the string made from the literal is gone by then.
                tokensCancelled.push_back(token.isCancelled());
                return key + " done";
            },
            [&](std::string value) { delivered.push_back(value); });
    };
    EXPECT_TRUE(start("a"));
    EXPECT_FALSE(start("a")) << "the same key again starts nothing";
    EXPECT_TRUE(start("b"));  // cancels "a" before it ran
    // The refused second "a" added no task. The cancelled first one still sits in the executor,
    // but its work is not called when its turn comes.
    EXPECT_EQ(work.tasks.size(), 2u);
    work.runWaiting();
    main.runPending();
    EXPECT_EQ(tokensCancelled, std::vector<bool>{false}) << "the cancelled work never ran";
    EXPECT_EQ(delivered, std::vector<std::string>{"b done"});
    EXPECT_EQ(task.key(), "b");

    // Work that finished but whose key changed before the main thread saw it.
    EXPECT_TRUE(start("c"));
    work.runWaiting();
    // The result of "c" already waits for the main thread when "d" takes the key, so the next
    // runPending must drop it.
    EXPECT_TRUE(start("d"));
    main.runPending();
    EXPECT_EQ(delivered, std::vector<std::string>{"b done"});
    work.runWaiting();
    main.runPending();
    EXPECT_EQ(delivered, (std::vector<std::string>{"b done", "d done"}));
}

TEST(KeyedTask, FailuresCancellationAndDestruction) {
    ManualMainExecutor main;
    HeldExecutor work;
    std::vector<std::string> failures;
    int delivered = 0;
    {
        KeyedTask<int> task(main);
        task.start<int>(
            1, work, [](const CancellationToken&) -> int { throw std::runtime_error("no picture"); },
            [&](int) { ++delivered; },
            [&](std::exception_ptr e) {
                try {
                    std::rethrow_exception(e);
                } catch (const std::exception& x) {
                    failures.push_back(x.what());
                }
            });
        work.runWaiting();
        main.runPending();
        EXPECT_EQ(failures, std::vector<std::string>{"no picture"});

        // Work that stops with Cancelled hands nothing back, not even a failure.
        task.start<int>(
            2, work, [](const CancellationToken&) -> int { throw Cancelled{}; }, [&](int) { ++delivered; },
            [&](std::exception_ptr) { failures.push_back("cancelled"); });
        work.runWaiting();
        main.runPending();
        EXPECT_EQ(failures.size(), 1u);

        // cancel() forgets the key, so the same key starts again.
        task.cancel();
        EXPECT_FALSE(task.key());
        task.start<int>(2, work, [](const CancellationToken&) { return 7; }, [&](int v) { delivered += v; });
        work.runWaiting();
        // The task goes away before the main thread runs the result.
    }
    // The 7 was computed before the task was destroyed. That delivered stays 0 shows the callback
    // is not called once its task is gone.
    main.runPending();
    EXPECT_EQ(delivered, 0);
}

TEST(KeyedTask, TheTokenTellsRunningWorkToStop) {
    ManualMainExecutor main;
    auto queue = QueueExecutor::serial("test.keyed");
    KeyedTask<int> task(main);
    // started tells the test that the first work is inside its body, and release holds it there
    // until the key has changed. Without them the work could read its token before the second
    // start cancels it.
    std::binary_semaphore started(0), release(0);
    std::atomic<bool> sawCancel{false};
    int delivered = 0;
    task.start<int>(
        1, *queue,
        [&](const CancellationToken& token) {
            started.release();
            release.acquire();
            sawCancel = token.isCancelled();
            return 1;
        },
        [&](int) { ++delivered; });
    started.acquire();
    task.start<int>(2, *queue, [](const CancellationToken&) { return 2; }, [&](int v) { delivered += 10 * v; });
    release.release();
    EXPECT_TRUE(main.runUntil([&] { return delivered != 0; }));
    EXPECT_TRUE(sawCancel);
    // The factor of ten tells the results apart: 20 is key 2 alone, while 1 or 21 would mean that
    // key 1 was delivered too.
    EXPECT_EQ(delivered, 20);
}

}  // namespace
}  // namespace kelmo
