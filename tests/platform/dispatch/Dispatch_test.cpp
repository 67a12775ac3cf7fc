#include <gtest/gtest.h>

#include <sched.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/Group.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "platform/dispatch/QueueExecutor.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/dispatch/ThreadPriority.h"

namespace kelmo {
namespace {

TEST(ThreadPool, ParallelForRunsEveryIndexOnceEvenWhenCalledFromEveryWorker) {
    ThreadPool pool(3);
    std::atomic<int> outerDone{0};
    std::vector<std::atomic<int>> hits(3 * 200);
    Group group;
    // Every worker is busy with an outer job that itself fans out: the callers must
    // run the inner items themselves instead of waiting for a free worker.
    for (int job = 0; job < 3; ++job) {
        group.enter();
        pool.submit([&, job] {
            pool.parallelFor(200, [&](std::size_t i) { hits[job * 200 + i]++; });
            outerDone++;
            group.leave();
        });
    }
    ASSERT_TRUE(group.wait(seconds(20)));
    EXPECT_EQ(outerDone, 3);
    for (auto& h : hits) EXPECT_EQ(h.load(), 1);
}

TEST(ThreadPool, ParallelForRethrowsAfterAllItemsFinished) {
    ThreadPool pool(4);
    std::atomic<int> ran{0};
    EXPECT_THROW(pool.parallelFor(50,
                                  [&](std::size_t i) {
                                      ran++;
                                      if (i == 7) throw std::runtime_error("bad item");
                                  }),
                 std::runtime_error);
    EXPECT_EQ(ran, 50);
}

int threadNiceness() { return ::getpriority(PRIO_PROCESS, id_t(::gettid())); }

// The niceness a task of `pool` runs at.
int workerNiceness(ThreadPool& pool) {
    std::promise<int> seen;
    pool.submit([&] { seen.set_value(threadNiceness()); });
    return seen.get_future().get();
}

TEST(ThreadPool, WorkersRunTheirNicenessBelowTheThreadThatMadeThePool) {
    // The pools are made on a thread of their own, at niceness 0 when the tests may
    // raise it (tests often run niced), so the workers have room below it.
    int maker = 0, plain = 0, lowered = 0, background = 0;
    std::thread([&] {
        ::setpriority(PRIO_PROCESS, id_t(::gettid()), 0);
        maker = threadNiceness();
        if (maker + ThreadPool::kBackgroundNiceness > 19) return;
        ThreadPool same(1), three(2, 3), below(1, ThreadPool::kBackgroundNiceness);
        plain = workerNiceness(same);
        lowered = workerNiceness(three);
        background = workerNiceness(below);
    }).join();
    if (maker + ThreadPool::kBackgroundNiceness > 19) GTEST_SKIP() << "no room below niceness " << maker;
    EXPECT_EQ(plain, maker);
    EXPECT_EQ(lowered, maker + 3);
    // Below libx265's workers, which lower themselves by 10.
    EXPECT_GT(background, maker + 10);
}

TEST(ThreadPool, TheSparePoolRunsInTheIdleClass) {
    std::promise<std::pair<int, bool>> seen;
    ThreadPool::spare().submit([&] { seen.set_value({::sched_getscheduler(0), ThreadPool::onIdleClassThread()}); });
    const auto [policy, idle] = seen.get_future().get();
    EXPECT_EQ(policy, SCHED_IDLE);
    EXPECT_TRUE(idle);
    std::promise<bool> background;
    ThreadPool::background().submit([&] { background.set_value(ThreadPool::onIdleClassThread()); });
    EXPECT_FALSE(background.get_future().get());
    EXPECT_FALSE(ThreadPool::onIdleClassThread());
    EXPECT_NE(::sched_getscheduler(0), SCHED_IDLE);
}

TEST(ThreadPriority, RunLoweredRunsBelowTheCallerWithTheThreadsItStarts) {
    // From a thread of its own at niceness 0 where the tests may raise it, as above.
    int maker = 0, body = 0, started = 0, after = 0, capped = 0;
    bool rethrown = false;
    std::thread([&] {
        ::setpriority(PRIO_PROCESS, id_t(::gettid()), 0);
        maker = threadNiceness();
        if (maker + 4 > 19) return;
        runLowered(4, [&] {
            body = threadNiceness();
            std::thread([&] { started = threadNiceness(); }).join();
        });
        after = threadNiceness();
        try {
            runLowered(1, [] { throw std::runtime_error("inside"); });
        } catch (const std::runtime_error&) {
            rethrown = true;
        }
        // Never past the lowest priority.
        runLowered(17, [&] {
            lowerThreadPriority(10);
            capped = threadNiceness();
        });
    }).join();
    if (maker + 4 > 19) GTEST_SKIP() << "no room below niceness " << maker;
    EXPECT_EQ(body, maker + 4);
    EXPECT_EQ(started, maker + 4);
    EXPECT_EQ(after, maker);  // the caller keeps its own
    EXPECT_TRUE(rethrown);
    EXPECT_EQ(capped, 19);
}

TEST(QueueExecutor, SerialRunsInOrderOneAtATime) {
    auto queue = QueueExecutor::serial("test.serial");
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> inside{0}, most{0};
    Group group;
    for (int i = 0; i < 100; ++i) {
        group.run(*queue, [&, i] {
            int now = ++inside;
            most = std::max(most.load(), now);
            {
                std::lock_guard lock(mutex);
                order.push_back(i);
            }
            --inside;
        });
    }
    ASSERT_TRUE(group.wait(seconds(20)));
    EXPECT_EQ(most, 1);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST(QueueExecutor, WidthBoundsConcurrencyAndCanBeWidened) {
    ThreadPool pool(8);
    auto queue = QueueExecutor::concurrent("test.ops", 2, pool);
    std::atomic<int> inside{0}, most{0};
    std::atomic<bool> release{false};
    Group group;
    for (int i = 0; i < 6; ++i) {
        group.run(*queue, [&] {
            int now = ++inside;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            --inside;
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(most, 2);
    queue->setWidth(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(most, 3);
    release = true;
    ASSERT_TRUE(group.wait(seconds(20)));
}

TEST(QueueExecutor, CancelPendingDropsOnlyWaitingTasks) {
    auto queue = QueueExecutor::serial("test.cancel");
    std::atomic<bool> release{false};
    std::atomic<int> ran{0};
    Group group;
    group.enter();
    queue->post([&] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ran++;
        group.leave();
    });
    for (int i = 0; i < 5; ++i) queue->post([&] { ran++; });
    queue->cancelPending();
    release = true;
    ASSERT_TRUE(group.wait(seconds(10)));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ran, 1);
}

TEST(Group, NotifyRunsOnceAfterTheLastLeaves) {
    ManualMainExecutor main;
    Group group;
    int notified = 0;
    group.enter();
    group.enter();
    group.notify(main, [&] { notified++; });
    group.leave();
    main.runPending();
    EXPECT_EQ(notified, 0);
    group.leave();
    main.runPending();
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(group.wait(seconds(0)));
}

TEST(Cancellation, ChildFollowsParentButNotTheOtherWay) {
    CancellationToken parent;
    CancellationToken child = parent.child();
    CancellationToken lone = parent.child();
    int calls = 0;
    child.onCancel([&] { calls++; });
    lone.cancel();
    EXPECT_FALSE(parent.isCancelled());
    EXPECT_FALSE(child.isCancelled());
    parent.cancel();
    parent.cancel();
    EXPECT_TRUE(child.isCancelled());
    EXPECT_EQ(calls, 1);
    int late = 0;
    child.onCancel([&] { late++; });  // already cancelled: runs at once
    EXPECT_EQ(late, 1);
}

TEST(Cancellation, AParentOfManyShortJobsForgetsTheGoneOnesAndStillCancelsTheRest) {
    CancellationToken parent;
    const CancellationToken first = parent.child();
    const auto heldBytes = [] { return mallinfo2().uordblks; };
    const std::size_t before = heldBytes();
    CancellationToken middle;
    for (int i = 0; i < 200000; ++i) {
        const CancellationToken job = parent.child();  // a job's token, gone when it ends
        if (i == 100000) middle = job;
    }
    const std::size_t after = heldBytes();
    // Kept, 200,000 finished children would hold about 20 MB.
    EXPECT_LT(after, before + (1u << 20)) << "finished children live on in the parent";
    const CancellationToken last = parent.child();
    parent.cancel();
    EXPECT_TRUE(first.isCancelled());
    EXPECT_TRUE(middle.isCancelled());
    EXPECT_TRUE(last.isCancelled());
    EXPECT_TRUE(parent.child().isCancelled()) << "a child of a cancelled token is born cancelled";
}

TEST(ManualMainExecutor, TimersFireInTimeOrderOnlyWhenTheClockReachesThem) {
    ManualMainExecutor main;
    std::vector<std::string> fired;
    main.postAfter(seconds(3), [&] { fired.push_back("3s"); });
    main.postAfter(seconds(1), [&] {
        fired.push_back("1s");
        main.postAfter(seconds(1), [&] { fired.push_back("2s"); });
    });
    Timer dropped = main.postAfter(seconds(2.5), [&] { fired.push_back("cancelled"); });
    dropped.cancel();

    main.advance(seconds(2.999));
    EXPECT_EQ(fired, (std::vector<std::string>{"1s", "2s"}));
    main.advance(seconds(0.001));
    EXPECT_EQ(fired, (std::vector<std::string>{"1s", "2s", "3s"}));
    EXPECT_EQ(main.timerCount(), 0u);
}

TEST(ManualMainExecutor, RunUntilWaitsForBackgroundPosts) {
    ManualMainExecutor main;
    std::atomic<bool> delivered{false};
    auto queue = QueueExecutor::serial("test.background");
    queue->post([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        main.post([&] {
            EXPECT_TRUE(main.isMainThread());
            delivered = true;
        });
    });
    EXPECT_TRUE(main.runUntil([&] { return delivered.load(); }));
}

}  // namespace
}  // namespace kelmo
