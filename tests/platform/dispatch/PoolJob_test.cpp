#include "platform/dispatch/PoolJob.h"

#include "support/BusyPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace kelmo {
namespace {

using namespace std::chrono_literals;

// Waits until every task queued on the shared pool before this call has started.
void drainPool() {
    std::promise<void> reached;
    ThreadPool::shared().submit([&] { reached.set_value(); });
    reached.get_future().wait();
}

TEST(PoolJob, GivesTheResultOrTheError) {
    PoolJob<int> answer = PoolJob<int>::start([] { return 42; });
    EXPECT_TRUE(answer.valid());
    EXPECT_EQ(answer.get(), 42);
    PoolJob<int> failing = PoolJob<int>::start([]() -> int { throw std::runtime_error("no"); });
    EXPECT_THROW(failing.get(), std::runtime_error);
    EXPECT_FALSE(PoolJob<int>().valid());
}

TEST(PoolJob, TheWaiterRunsItWhenNoWorkerIsFree) {
    test::BusyPool busy;
    std::thread::id ranOn;
    PoolJob<int> job = PoolJob<int>::start([&] {
        ranOn = std::this_thread::get_id();
        return 7;
    });
    EXPECT_EQ(job.get(), 7);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(PoolJob, ADroppedJobIsAwaitedWhileRunningAndNeverStartedOtherwise) {
    std::atomic<bool> started{false}, finished{false};
    {
        PoolJob<int> running = PoolJob<int>::start([&] {
            started = true;
            std::this_thread::sleep_for(50ms);
            finished = true;
            return 1;
        });
        while (!started) std::this_thread::yield();
    }  // destroyed: waits
    EXPECT_TRUE(finished);

    std::atomic<bool> ran{false};
    {
        test::BusyPool busy;
        PoolJob<int> waiting = PoolJob<int>::start([&] {
            ran = true;
            return 2;
        });
        waiting.drop();
        EXPECT_FALSE(waiting.valid());
        busy.release();
        drainPool();
    }
    EXPECT_FALSE(ran);

    // Replacing a job gives the old one up the same way.
    std::atomic<int> done{0};
    PoolJob<int> job = PoolJob<int>::start([&] {
        std::this_thread::sleep_for(20ms);
        return ++done;
    });
    job = PoolJob<int>::start([&] { return ++done + 10; });
    EXPECT_GE(job.get(), 11);
}

}  // namespace
}  // namespace kelmo
