#pragma once
// A worker's question to the main thread: the work (a dialog, say) is posted to the
// main executor and the worker waits for its answer. The wait ends early, with
// Cancelled, when the worker's token is cancelled, so a worker never outlives its
// owner waiting for a main thread that has stopped running tasks.
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/Executor.h"

namespace kelmo {

// Runs `work` on the main thread and returns its value, or rethrows what it threw.
// Called on the main thread itself, it runs the work at once. Once `cancel` is
// cancelled the wait ends with Cancelled, and work that has not started yet never
// runs; work already running finishes on the main thread and its answer is dropped.
// The work must own everything it uses (capture by value): the worker may be gone
// by the time it ends.
template <class T>
T callOnMain(MainExecutor& main, const CancellationToken& cancel, std::function<T()> work) {
    if (main.isMainThread()) {
        throwIfCancelled(cancel);
        return work();
    }
    struct State {
        std::mutex mutex;
        std::condition_variable ended;
        bool finished = false, abandoned = false;
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
        std::exception_ptr error;
    };
    auto state = std::make_shared<State>();
    main.post([state, work = std::move(work)] {
        {
            std::lock_guard lock(state->mutex);
            if (state->abandoned) return;
        }
        std::exception_ptr error;
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
        try {
            if constexpr (std::is_void_v<T>) {
                work();
                value.emplace(true);
            } else {
                value.emplace(work());
            }
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(state->mutex);
        state->value = std::move(value);
        state->error = error;
        state->finished = true;
        state->ended.notify_all();
    });
    cancel.onCancel([state] {
        std::lock_guard lock(state->mutex);
        state->ended.notify_all();
    });
    std::unique_lock lock(state->mutex);
    state->ended.wait(lock, [&] { return state->finished || cancel.isCancelled(); });
    if (!state->finished) {
        state->abandoned = true;
        throw Cancelled{};
    }
    if (state->error) std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>) return std::move(*state->value);
}

}  // namespace kelmo
