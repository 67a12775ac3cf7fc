/*
 * Checks the order in which an OperationQueue starts waiting operations, and how cancelling and
 * widening act on them. Both tests hold the queue with operations that wait at a Gate, arrange the
 * others behind them, then open the gate and wait on a Group. An operation cancelled before it
 * starts never leaves the group, so the test leaves in its place.
 */
#include "platform/dispatch/OperationQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/dispatch/Group.h"

namespace kelmo {
namespace {

using namespace std::chrono_literals;

struct Gate {
    std::atomic<bool> open{false};
    void wait() const {
        while (!open) std::this_thread::sleep_for(1ms);
    }
};

TEST(OperationQueue, StartsWaitingOperationsByPriorityThenOrder) {
    auto queue = OperationQueue::make("test.ops");
    Gate gate;
    std::mutex mutex;
    std::vector<std::string> order;
    Group done;
    // Enters the group when the operation is made and not when it runs, so the final wait cannot
    // end while one is still queued.
    auto record = [&](std::string name) {
        done.enter();
        return [&, name] {
            {
                std::lock_guard lock(mutex);
                order.push_back(name);
            }
            done.leave();
        };
    };
    done.enter();
    auto blocker = queue->add([&] {
        gate.wait();
        done.leave();
    });
    while (!blocker->isExecuting()) std::this_thread::sleep_for(1ms);
    queue->add(record("low"), OperationPriority::low);
    queue->add(record("normal-1"));
    auto raised = queue->add(record("normal-2"));
    queue->add(record("high"), OperationPriority::high);
    auto dropped = queue->add(record("cancelled"), OperationPriority::veryHigh);
    raised->setPriority(OperationPriority::veryHigh);
    dropped->cancel();
    done.leave();  // the cancelled one never runs
    gate.open = true;
    ASSERT_TRUE(done.wait(seconds(10)));
    EXPECT_EQ(order, (std::vector<std::string>{"normal-2", "high", "normal-1", "low"}));
    EXPECT_TRUE(dropped->isFinished());
    EXPECT_TRUE(dropped->isCancelled());
}

TEST(OperationQueue, CancelAllLeavesTheRunningOneAndWideningStartsMore) {
    auto queue = OperationQueue::make("test.width", 1);
    Gate gate;
    std::atomic<int> ran{0}, inside{0}, most{0};
    Group done;
    for (int i = 0; i < 4; ++i) {
        done.enter();
        queue->add([&] {
            int now = ++inside;
            int seen = most.load();
            // Raises most to now unless another operation has set it higher. A failed exchange
            // reloads seen, so the loop ends once most is at least now.
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            gate.wait();
            --inside;
            ran++;
            done.leave();
        });
    }
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(most, 1);
    queue->setWidth(3);
    std::this_thread::sleep_for(30ms);
    // The shut gate keeps started operations inside, so most follows the width: three are in and
    // the fourth waits.
    EXPECT_EQ(most, 3);
    queue->cancelAll();  // the fourth never starts
    done.leave();
    gate.open = true;
    ASSERT_TRUE(done.wait(seconds(10)));
    EXPECT_EQ(ran, 3);
}

}  // namespace
}  // namespace kelmo
