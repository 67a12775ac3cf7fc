/*
 * Carries a cancellation from a token to its callbacks and its child tokens, once per token.
 * `mutex` guards the fields and is held briefly; `gate` stays held for a whole step of
 * runUnlessCancelled, which makes cancel wait for that step. Where both are taken, `gate` comes
 * first.
 */
#include "platform/dispatch/Cancellation.h"

#include <algorithm>

namespace kelmo {

CancellationToken::CancellationToken() : state_(std::make_shared<State>()) {}

bool CancellationToken::isCancelled() const {
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
}

void CancellationToken::cancel() const {
    std::vector<std::function<void()>> callbacks;
    std::vector<std::weak_ptr<State>> children;
    {
        std::lock_guard gate(state_->gate);
        std::lock_guard lock(state_->mutex);
        if (state_->cancelled) return;
        state_->cancelled = true;
        callbacks.swap(state_->callbacks);
        children.swap(state_->children);
    }
    // Both locks are released by now, so a callback may use this token again. The lists were
    // swapped out as the flag was set, so a second cancel finds nothing to repeat.
    for (auto& callback : callbacks) callback();
    for (auto& weak : children)
        if (auto state = weak.lock()) {
            CancellationToken token;
            token.state_ = std::move(state);
            token.cancel();
        }
}

bool CancellationToken::runUnlessCancelled(const std::function<void()>& step) const {
    std::lock_guard gate(state_->gate);
    if (isCancelled()) return false;
    step();
    return true;
}

void CancellationToken::onCancel(std::function<void()> callback) const {
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->cancelled) {
            state_->callbacks.push_back(std::move(callback));
            return;
        }
    }
    callback();
}

CancellationToken CancellationToken::child() const {
    CancellationToken child;
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->cancelled) {
            auto& children = state_->children;
            // Gone children are dropped only at this threshold: if 12 of 16 are still alive the
            // next pruning waits for 24, if 3 are it stays at 16.
            if (children.size() >= state_->pruneAt) {
                std::erase_if(children, [](const std::weak_ptr<State>& weak) { return weak.expired(); });
                // Doubling keeps the pruning's cost per child constant.
                state_->pruneAt = std::max<std::size_t>(16, 2 * children.size());
            }
            children.push_back(child.state_);
            return child;
        }
    }
    child.cancel();
    return child;
}

}  // namespace kelmo
