#pragma once
// The editor's background jobs: work on the worker under a token, its value or its
// failure handed back to the main thread while the editor still exists. Whether a
// cancelled job's answer still counts is the caller's to decide.
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/CancelledFailure.h"
#include "platform/dispatch/Executor.h"

namespace kelmo {

template <class T>
struct JobOutcome {
    std::optional<T> value;
    std::exception_ptr failure;  // also Cancelled
    bool cancelled = false;      // the token was cancelled by the time the answer arrived
};

template <class T>
void runJob(Executor& worker, MainExecutor& main, std::weak_ptr<void> alive, CancellationToken token,
            std::function<T(const CancellationToken&)> work, std::function<void(JobOutcome<T>)> done) {
    MainExecutor* mainExecutor = &main;
    worker.post([mainExecutor, alive = std::move(alive), token, work = std::move(work), done = std::move(done)]() mutable {
        auto outcome = std::make_shared<JobOutcome<T>>();
        if (token.isCancelled()) {
            outcome->failure = std::make_exception_ptr(Cancelled{});
        } else {
            try {
                outcome->value.emplace(work(token));
            } catch (...) {
                outcome->failure = std::current_exception();
            }
        }
        mainExecutor->post([alive, token, outcome, done = std::move(done)] {
            if (alive.expired()) return;
            outcome->cancelled = token.isCancelled();
            done(std::move(*outcome));
        });
    });
}

}  // namespace kelmo
