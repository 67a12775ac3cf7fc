#include "platform/dispatch/Cancellation.h"

namespace kelmo {

CancellationToken::CancellationToken() : state_(std::make_shared<State>()) {}

bool CancellationToken::isCancelled() const {
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
}

void CancellationToken::cancel() const {
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->cancelled) return;
        state_->cancelled = true;
        callbacks.swap(state_->callbacks);
    }
    for (auto& callback : callbacks) callback();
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
    // The parent holds the child weakly, so a finished child does not live on.
    std::weak_ptr<State> weak = child.state_;
    onCancel([weak] {
        if (auto state = weak.lock()) {
            CancellationToken token;
            token.state_ = state;
            token.cancel();
        }
    });
    return child;
}

}  // namespace kelmo
