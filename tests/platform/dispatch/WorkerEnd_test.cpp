// A worker's end as its waiter sees it: only once the run is over, with what it threw.
#include "platform/dispatch/WorkerEnd.h"

#include <gtest/gtest.h>

#include <semaphore>
#include <stdexcept>
#include <string>
#include <thread>

namespace kelmo {
namespace {

TEST(WorkerEnd, TheWaiterSeesTheEndOnlyAfterTheRunWithWhatItThrew) {
    struct Case {
        const char* name;
        bool throws;
    };
    for (const Case& c : {Case{"returns", false}, Case{"throws", true}}) {
        SCOPED_TRACE(c.name);
        std::mutex mutex;
        std::condition_variable changed;
        WorkerEnd end;
        bool started = false;
        std::binary_semaphore finish(0);
        std::thread worker([&] {
            // The end is announced through the waiter's own mutex and condition variable: the test
            // sends no notification for it, and its second wait relies on run to do so. The
            // function locks the same mutex, so run must not hold it during the call.
            end.run(mutex, changed, [&] {
                {
                    std::lock_guard lock(mutex);
                    started = true;
                }
                changed.notify_all();
                finish.acquire();
                if (c.throws) throw std::runtime_error("The clip could not be read.");
            });
        });
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return started; });
        // The worker is blocked at finish, so the run cannot be over yet, whatever the timing.
        EXPECT_FALSE(end.ended()) << "the run goes on";
        finish.release();
        changed.wait(lock, [&] { return end.ended(); });
        EXPECT_EQ(end.failed(), c.throws);
        if (c.throws) {
            // Every look after the end finds the same error.
            for (int look = 0; look < 2; ++look) {
                try {
                    end.rethrow();
                    ADD_FAILURE() << "the error was lost";
                } catch (const std::runtime_error& e) {
                    EXPECT_EQ(std::string(e.what()), "The clip could not be read.");
                }
            }
        } else {
            // After a run that threw nothing, rethrow() simply returns.
            EXPECT_NO_THROW(end.rethrow());
        }
        // Given up before the join, so that a worker needing the mutex on its way out cannot block
        // the join for ever.
        lock.unlock();
        worker.join();
    }
}

}  // namespace
}  // namespace kelmo
