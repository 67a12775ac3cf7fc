#pragma once
// The slow half of a studio command: work that runs off the main thread under a
// cancellation token and hands its outcome back to the main thread. The studio keeps
// the task while the work runs; dropping a task whose work still runs cancels it and
// waits for it, so no work outlives the studio that started it.
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/Executor.h"
#include "platform/dispatch/Group.h"
#include "platform/dispatch/ThreadPool.h"

namespace kelmo {

template <class T>
struct TaskOutcome {
    std::optional<T> value;    // what the work returned
    std::exception_ptr error;  // what it threw instead
    // The token was cancelled by the time the outcome reached the main thread, also
    // when the work itself had already ended.
    bool cancelled = false;
};

class LongTask {
public:
    // Runs `work` on the pool with `token`, then `finish` on the main thread with the
    // outcome. `finish` runs exactly once, also when the work threw or was cancelled.
    template <class T>
    static std::shared_ptr<LongTask> start(MainExecutor& main, CancellationToken token,
                                           std::function<T(const CancellationToken&)> work,
                                           std::function<void(TaskOutcome<T>)> finish,
                                           ThreadPool& pool = ThreadPool::shared()) {
        std::shared_ptr<LongTask> task(new LongTask(std::move(token)));
        task->running_.enter();
        pool.submit([&main, state = task->state_, token = task->token_, group = task->running_,
                     work = std::move(work), finish = std::move(finish)]() mutable {
            auto outcome = std::make_shared<TaskOutcome<T>>();
            try {
                outcome->value.emplace(work(token));
            } catch (...) {
                outcome->error = std::current_exception();
            }
            state->store(true);
            main.post([token, outcome, finish = std::move(finish)] {
                outcome->cancelled = token.isCancelled();
                finish(std::move(*outcome));
            });
            group.leave();
        });
        return task;
    }

    LongTask(const LongTask&) = delete;
    LongTask& operator=(const LongTask&) = delete;
    // Cancels work that still runs and waits until it has ended.
    ~LongTask();

    void cancel() const { token_.cancel(); }
    const CancellationToken& token() const { return token_; }
    // The work has returned (its outcome may still be on its way to the main thread).
    bool workEnded() const { return state_->load(); }
    // Blocks until the work has returned and handed in its outcome.
    void wait() const { running_.wait(); }

private:
    explicit LongTask(CancellationToken token) : token_(std::move(token)) {}

    CancellationToken token_;
    std::shared_ptr<std::atomic<bool>> state_ = std::make_shared<std::atomic<bool>>(false);
    Group running_;
};

}  // namespace kelmo
