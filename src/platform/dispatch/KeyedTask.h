#pragma once
// A task that belongs to a key, as a view's task follows its identity: updating with
// an equal key leaves the running task alone; a different key cancels it and starts
// the body again with a fresh token. The body runs on the main thread; it continues
// through `sleep` and through posts of its own, checking its token at each step.
// Cancelled when it goes away. Main thread only.
//
// `start` is the common body: work on another executor whose result comes back to
// the main thread only while the task still runs under its key. A task made with its
// owner's scope hands that work to the executor through the scope, so the owner, closing
// it as it goes, waits for the work under way and keeps the rest from starting.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/Executor.h"
#include "platform/dispatch/TaskScope.h"

namespace kelmo {

template <class Key>
class KeyedTask {
public:
    using Body = std::function<void(const CancellationToken&)>;

    explicit KeyedTask(MainExecutor& main) : main_(main) {}
    // `scope` (the owner's) must outlive the task.
    KeyedTask(MainExecutor& main, const TaskScope& scope) : main_(main), scope_(&scope) {}
    ~KeyedTask() { cancel(); }
    KeyedTask(const KeyedTask&) = delete;
    KeyedTask& operator=(const KeyedTask&) = delete;

    // Starts `body` when no task runs or its key differs from `key`; true when it started.
    bool update(const Key& key, const Body& body) {
        if (key_ && *key_ == key) return false;
        cancel();
        key_ = key;
        token_ = CancellationToken();
        body(token_);
        return true;
    }

    // update with a body that runs `work(token)` on `executor` and hands its value to
    // `done`, or what it threw to `failed` (when given), on the main thread, unless the
    // token was cancelled by then (a new key, cancel, or the task going away); a thrown
    // Cancelled hands nothing back. True when it started.
    template <class T>
    bool start(const Key& key, Executor& executor, std::function<T(const CancellationToken&)> work,
               std::function<void(T)> done, std::function<void(std::exception_ptr)> failed = {}) {
        MainExecutor* main = &main_;
        const TaskScope* scope = scope_;
        return update(key, [&](const CancellationToken& token) {
            run(*main, scope, executor, token, std::move(work), std::move(done), std::move(failed));
        });
    }

    // start, with the work handed to `executor` only after `delay` on the main clock (a
    // burst of new keys then runs the work once, for the last).
    template <class T>
    bool startAfter(const Key& key, Clock::Duration delay, Executor& executor,
                    std::function<T(const CancellationToken&)> work, std::function<void(T)> done,
                    std::function<void(std::exception_ptr)> failed = {}) {
        MainExecutor* main = &main_;
        const TaskScope* scope = scope_;
        Executor* target = &executor;
        return update(key, [&](const CancellationToken& token) {
            sleep(delay, token, [main, scope, target, token, work = std::move(work), done = std::move(done),
                                 failed = std::move(failed)]() mutable {
                run(*main, scope, *target, token, std::move(work), std::move(done), std::move(failed));
            });
        });
    }

    // Cancels the running task; the next update starts one whatever its key.
    void cancel() {
        token_.cancel();
        key_.reset();
    }

    const std::optional<Key>& key() const { return key_; }

    // Runs `then` on the main thread after `delay` on the main clock, unless `token`
    // is cancelled first (which also calls the timer off).
    static Timer sleep(MainExecutor& main, Clock::Duration delay, const CancellationToken& token, Task then) {
        Timer timer = main.postAfter(delay, [token, then = std::move(then)] {
            if (!token.isCancelled()) then();
        });
        token.onCancel([timer] { timer.cancel(); });
        return timer;
    }
    Timer sleep(Clock::Duration delay, const CancellationToken& token, Task then) {
        return sleep(main_, delay, token, std::move(then));
    }

    MainExecutor& main() const { return main_; }

private:
    template <class T>
    static void run(MainExecutor& mainExecutor, const TaskScope* scope, Executor& executor,
                    const CancellationToken& token, std::function<T(const CancellationToken&)> work,
                    std::function<void(T)> done, std::function<void(std::exception_ptr)> failed) {
        MainExecutor* main = &mainExecutor;
        Task job = [main, token, work = std::move(work), done = std::move(done), failed = std::move(failed)]() mutable {
            if (token.isCancelled()) return;
            auto value = std::make_shared<std::optional<T>>();
            std::exception_ptr error;
            try {
                value->emplace(work(token));
            } catch (const Cancelled&) {
                return;
            } catch (...) {
                error = std::current_exception();
            }
            main->post([token, value, error, done = std::move(done), failed = std::move(failed)] {
                if (token.isCancelled()) return;
                if (error) {
                    if (failed) failed(error);
                } else {
                    done(std::move(**value));
                }
            });
        };
        if (scope) scope->post(executor, std::move(job));
        else executor.post(std::move(job));
    }

    MainExecutor& main_;
    const TaskScope* scope_ = nullptr;
    std::optional<Key> key_;
    CancellationToken token_;
};

}  // namespace kelmo
