#pragma once
// Cooperative cancellation: long jobs check their token between steps, and blocking
// reads register a callback to break out early. Copies of a token share one state.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kelmo {

class CancellationToken {
public:
    // A fresh, uncancelled token.
    CancellationToken();

    bool isCancelled() const;
    void cancel() const;

    // Runs `callback` once when the token is cancelled (at once, on this thread, when
    // it already is). Callbacks run on the cancelling thread.
    void onCancel(std::function<void()> callback) const;

    // Runs `step` unless the token is cancelled, and holds off a cancellation until the
    // step is done: the last step of a job that must not happen after the job was
    // stopped (moving a finished file into place), so that whoever stops it knows, once
    // `cancel` returns, whether it happened. The step must not wait for other threads.
    // False when the token was cancelled and the step did not run.
    bool runUnlessCancelled(const std::function<void()>& step) const;

    // A token that is cancelled with this one, and can also be cancelled alone. The
    // parent keeps its children weakly and forgets those gone as it makes new ones, so
    // a long-lived parent of many short jobs does not grow.
    CancellationToken child() const;

    // A token that is never cancelled by anyone else.
    static CancellationToken none() { return CancellationToken(); }

private:
    struct State {
        mutable std::recursive_mutex gate;  // held by a step of runUnlessCancelled
        mutable std::mutex mutex;
        bool cancelled = false;
        std::vector<std::function<void()>> callbacks;
        std::vector<std::weak_ptr<State>> children;
        std::size_t pruneAt = 16;  // children held before the gone ones are dropped
    };
    std::shared_ptr<State> state_;
};

// Thrown by jobs that stop because their token was cancelled.
struct Cancelled {};

// Throws Cancelled when `token` is cancelled: a long job's check between its steps.
inline void throwIfCancelled(const CancellationToken& token) {
    if (token.isCancelled()) throw Cancelled{};
}

}  // namespace kelmo
