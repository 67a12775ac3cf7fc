#pragma once
// Where work runs: an executor takes tasks and runs them on its threads in its order.
#include <atomic>
#include <functional>
#include <memory>

#include "platform/dispatch/Clock.h"

namespace kelmo {

using Task = std::function<void()>;

class Executor {
public:
    virtual ~Executor() = default;
    virtual void post(Task task) = 0;
};

// A delayed task that can still be called off. Copies share one state.
class Timer {
public:
    Timer() = default;
    explicit Timer(std::shared_ptr<std::atomic<bool>> cancelled) : cancelled_(std::move(cancelled)) {}
    void cancel() const {
        if (cancelled_) cancelled_->store(true);
    }
    bool isCancelled() const { return cancelled_ && cancelled_->load(); }
    bool isValid() const { return cancelled_ != nullptr; }

private:
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

// The main thread: the application model and the views live here. The Qt event loop
// implements it in the application; tests drive a hand-run one.
class MainExecutor : public Executor {
public:
    // Runs `task` on the main thread once `delay` has passed on `clock()`.
    virtual Timer postAfter(Clock::Duration delay, Task task) = 0;
    virtual bool isMainThread() const = 0;
    virtual Clock& clock() = 0;
};

}  // namespace kelmo

namespace kelmo {

// A task handed to a queue that can still be called off before it starts.
using WorkItem = Timer;

// Posts `task` to `executor`; cancelling the returned item before the task starts
// keeps it from running.
inline WorkItem postCancellable(Executor& executor, Task task) {
    WorkItem item(std::make_shared<std::atomic<bool>>(false));
    executor.post([item, task = std::move(task)] {
        if (!item.isCancelled()) task();
    });
    return item;
}

}  // namespace kelmo
