#pragma once
// A task that belongs to a key, as a view's task follows its identity: updating with
// an equal key leaves the running task alone; a different key cancels it and starts
// the body again with a fresh token. The body runs on the main thread; it continues
// through `sleep` and through posts of its own, checking its token at each step.
// Cancelled when it goes away. Main thread only.
#include <optional>
#include <utility>

#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/Executor.h"

namespace kelmo {

template <class Key>
class KeyedTask {
public:
    using Body = std::function<void(const CancellationToken&)>;

    explicit KeyedTask(MainExecutor& main) : main_(main) {}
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
    MainExecutor& main_;
    std::optional<Key> key_;
    CancellationToken token_;
};

}  // namespace kelmo
