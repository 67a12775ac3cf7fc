#pragma once
// The editor's background jobs: work on the worker under a token, its value or its
// failure handed back to the main thread while the editor still exists. Whether a
// cancelled job's answer still counts is the caller's to decide.
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/CancelledFailure.h"
#include "platform/dispatch/Executor.h"

namespace kelmo {

// The road back to the main thread from the editor's workers. The editor closes it
// when it goes, and from then on nothing is posted (the main executor may go right
// after the editor) and nothing already posted runs.
class MainLine {
public:
    explicit MainLine(MainExecutor& main) : main_(&main) {}
    // Runs `task` on the main thread while the line is open.
    void post(std::shared_ptr<MainLine> self, Task task) {
        std::lock_guard lock(mutex_);
        if (!main_) return;
        main_->post([self = std::move(self), task = std::move(task)] {
            if (self->open()) task();
        });
    }
    bool open() const {
        std::lock_guard lock(mutex_);
        return main_ != nullptr;
    }
    void close() {
        std::lock_guard lock(mutex_);
        main_ = nullptr;
    }

private:
    mutable std::mutex mutex_;
    MainExecutor* main_;
};

template <class T>
struct JobOutcome {
    std::optional<T> value;
    std::exception_ptr failure;  // also Cancelled
    bool cancelled = false;      // the token was cancelled by the time the answer arrived
};

template <class T>
void runJob(Executor& worker, std::shared_ptr<MainLine> line, CancellationToken token,
            std::function<T(const CancellationToken&)> work, std::function<void(JobOutcome<T>)> done) {
    worker.post([line = std::move(line), token, work = std::move(work), done = std::move(done)]() mutable {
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
        line->post(line, [token, outcome, done = std::move(done)] {
            outcome->cancelled = token.isCancelled();
            done(std::move(*outcome));
        });
    });
}

}  // namespace kelmo
