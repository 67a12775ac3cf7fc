/*
 * Checks which thread runs a PoolJob's function and what becomes of a job that is given up. A job
 * is queued on a pool, and get() takes the worker's result or, when no worker has started it, runs
 * the function on the calling thread. test::BusyPool keeps the shared pool's workers occupied for
 * that case, while the stuck job has a one-thread pool of its own. takeOrRedo is tried on a stuck,
 * a quick and an unstarted job.
 */
#include "platform/dispatch/PoolJob.h"

#include "support/BusyPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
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
        // The job is still queued here, as no worker is free. Releasing and draining the pool
        // afterwards gives a worker the chance to reach it; without that, ran could be false
        // merely because nobody had got there yet.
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
    // If the first job counted before the second, done is 2 and the result is 12; if it never
    // started or came later, the result is 11.
    EXPECT_GE(job.get(), 11);
}

TEST(PoolJob, AJobStuckOnItsWorkerIsRedoneAndItsCancellationAsked) {
    ThreadPool pool(1);
    std::mutex mutex;
    std::condition_variable changed;
    bool running = false, released = false;
    const CancellationToken token;
    PoolJob<int> stuck = PoolJob<int>::start(pool, [&] {
        std::unique_lock lock(mutex);
        running = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
        return 1;
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return running; });
    }
    std::deque<PoolJob<int>> abandoned;
    // The job pays no heed to the token, so the 20 ms run out: the token is cancelled, the job
    // moves to abandoned, and the 2 comes from the redo function.
    EXPECT_EQ(takeOrRedo(stuck, 20ms, token, abandoned, [] { return 2; }), 2);
    EXPECT_TRUE(token.isCancelled());
    ASSERT_EQ(abandoned.size(), 1u);
    {
        // Must come before abandoned.clear(), which waits for the job and would otherwise never
        // return.
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    abandoned.clear();  // waits for it

    // One that finishes in time, and one nobody started (run here), give their own.
    const CancellationToken untouched;
    PoolJob<int> quick = PoolJob<int>::start(pool, [] { return 3; });
    EXPECT_EQ(takeOrRedo(quick, 10s, untouched, abandoned, [] { return -1; }), 3);
    test::BusyPool busy;
    std::thread::id ranOn;
    PoolJob<int> waiting = PoolJob<int>::start([&] {
        ranOn = std::this_thread::get_id();
        return 4;
    });
    // Even with 0 ms to wait the job gives its own 4, since it runs on this thread and there is no
    // worker to wait for.
    EXPECT_EQ(takeOrRedo(waiting, 0ms, untouched, abandoned, [] { return -1; }), 4);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_FALSE(untouched.isCancelled());
    EXPECT_TRUE(abandoned.empty());
}

}  // namespace
}  // namespace kelmo
