// The scope of an owner's background work: closing it stops what has not started and
// waits for what runs, and for every kept task whether it started or not.
#include "platform/dispatch/TaskScope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <semaphore>
#include <thread>
#include <vector>

#include "platform/dispatch/QueueExecutor.h"

namespace kelmo {
namespace {

// Runs what is posted to it only when told to, on the thread that asks.
struct HeldExecutor : Executor {
    std::mutex mutex;
    std::vector<Task> tasks;
    void post(Task task) override {
        std::lock_guard lock(mutex);
        tasks.push_back(std::move(task));
    }
    // Needs a waiting task, since front() of an empty vector is undefined. The caller runs the
    // task after the lock is released, so the task may post here again; a kept task below does.
    Task take() {
        std::lock_guard lock(mutex);
        Task first = std::move(tasks.front());
        tasks.erase(tasks.begin());
        return first;
    }
    std::size_t size() {
        std::lock_guard lock(mutex);
        return tasks.size();
    }
};

// close() on a thread of its own, so the test can look while it waits.
struct Closing {
    // Comes from std::async, so destroying a Closing blocks until close() has returned. A test
    // must let the tasks end before that.
    std::future<void> done;
    explicit Closing(TaskScope& scope) : done(std::async(std::launch::async, [&scope] { scope.close(); })) {}
    // False means only that close() did not return within the wait. Checks that expect true pass
    // 10 seconds, so a slow machine does not fail them.
    bool returned(double wait = 0.2) {
        return done.wait_for(std::chrono::duration<double>(wait)) == std::future_status::ready;
    }
};

TEST(TaskScope, ClosingKeepsWaitingTasksFromStartingAndWaitsForTheRunningOne) {
    HeldExecutor queue;
    TaskScope scope;
    std::binary_semaphore started(0), finish(0);
    std::atomic<int> ran{0};
    scope.post(queue, [&] {
        started.release();
        finish.acquire();
        ++ran;
    });
    scope.post(queue, [&] { ++ran; });
    // Takes the first task only, so the close meets one task running and one still waiting.
    std::thread worker(queue.take());
    started.acquire();

    Closing closing(scope);
    EXPECT_FALSE(closing.returned()) << "the running task is not done";
    // The scope is already closed while close() itself still waits.
    EXPECT_FALSE(scope.isOpen());
    finish.release();
    worker.join();
    EXPECT_TRUE(closing.returned(10));
    EXPECT_EQ(ran, 1);
    queue.take()();  // reaches its queue's turn after the close
    EXPECT_EQ(ran, 1);
    scope.post(queue, [&] { ++ran; });
    queue.take()();
    EXPECT_EQ(ran, 1) << "posted after the close";
}

TEST(TaskScope, AKeptTaskRunsAfterTheCloseWhichWaitsForItAndTheStepItKeeps) {
    HeldExecutor queue;
    TaskScope scope;
    std::vector<int> steps;
    scope.keep(queue, [&] {
        steps.push_back(1);
        // Kept from inside the first step, when the close has already begun. The scope still
        // accepts it, so close() has to wait for both.
        scope.keep(queue, [&] { steps.push_back(2); });
    });
    Closing closing(scope);
    EXPECT_FALSE(closing.returned());
    queue.take()();
    EXPECT_FALSE(closing.returned()) << "the second step is kept too";
    queue.take()();
    EXPECT_TRUE(closing.returned(10));
    EXPECT_EQ(steps, (std::vector<int>{1, 2}));
}

TEST(TaskScope, AKeptTaskItsQueueDropsUnrunDoesNotHoldTheClose) {
    auto queue = QueueExecutor::serial("test.scope");
    std::binary_semaphore finish(0);
    TaskScope scope;
    // Only the kept task's body would clear this, so true at the end means the body never ran.
    bool dropped = true;
    queue->post([&] { finish.acquire(); });  // holds the queue
    scope.keep(*queue, [&] { dropped = false; });
    queue->cancelPending();
    // Released only after cancelPending, so the kept task was still queued behind the blocker when
    // it was dropped.
    finish.release();
    Closing closing(scope);
    EXPECT_TRUE(closing.returned(10));
    EXPECT_TRUE(dropped);
    while (queue->pendingCount()) std::this_thread::yield();
}

TEST(TaskScope, TasksPostedOnTheScopesExecutorAreItsOwn) {
    HeldExecutor queue;
    TaskScope scope;
    int ran = 0;
    auto executor = scope.on(queue);
    Executor& through = executor;
    through.post([&] { ++ran; });
    through.post([&] { ++ran; });
    queue.take()();
    scope.close();
    queue.take()();
    // The first task ran while the scope was open, and the second was taken after the close and
    // did nothing. The empty queue shows that no other task was left behind.
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(queue.size(), 0u);
}

TEST(TaskScope, ABoundCallbackRunsWhileOpenAndClosingWaitsForACallUnderWay) {
    TaskScope scope;
    std::binary_semaphore inside(0), finish(0);
    std::atomic<int> calls{0};
    // Adding n makes the sum name the calls: 1 + 2 = 3, while a 4 let in after the close would
    // make 7. Only the call with 2 blocks, to be under way when the close begins.
    auto reply = scope.bound([&](int n) {
        calls += n;
        if (n == 2) {
            inside.release();
            finish.acquire();
        }
    });
    reply(1);
    std::thread replying([&] { reply(2); });
    inside.acquire();
    Closing closing(scope);
    EXPECT_FALSE(closing.returned()) << "a call is under way";
    finish.release();
    replying.join();
    EXPECT_TRUE(closing.returned(10));
    reply(4);
    EXPECT_EQ(calls, 3) << "called after the close";
}

}  // namespace
}  // namespace kelmo
