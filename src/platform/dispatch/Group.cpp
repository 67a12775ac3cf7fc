#include "platform/dispatch/Group.h"

namespace kelmo {

Group::Group() : state_(std::make_shared<State>()) {}

void Group::enter() const {
    std::lock_guard lock(state_->mutex);
    ++state_->count;
}

void Group::leave() const {
    // A waiter may destroy this Group as soon as the count reaches zero, so work on a
    // copy of the shared state and wake the waiters while still holding its lock.
    auto state = state_;
    std::vector<std::pair<Executor*, Task>> ready;
    {
        std::lock_guard lock(state->mutex);
        if (--state->count > 0) return;
        state->count = 0;
        ready.swap(state->waiting);
        state->empty.notify_all();
    }
    for (auto& [executor, task] : ready) executor->post(std::move(task));
}

void Group::run(Executor& executor, Task task) const {
    enter();
    executor.post([group = *this, task = std::move(task)] {
        struct Leave {
            const Group& group;
            ~Leave() { group.leave(); }
        } leave{group};
        task();
    });
}

bool Group::wait(Clock::Duration timeout) const {
    std::unique_lock lock(state_->mutex);
    auto isEmpty = [this] { return state_->count == 0; };
    if (timeout == Clock::Duration::max()) {
        state_->empty.wait(lock, isEmpty);
        return true;
    }
    return state_->empty.wait_for(lock, timeout, isEmpty);
}

void Group::notify(Executor& executor, Task task) const {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->count > 0) {
            state_->waiting.emplace_back(&executor, std::move(task));
            return;
        }
    }
    executor.post(std::move(task));
}

bool Group::isEmpty() const {
    std::lock_guard lock(state_->mutex);
    return state_->count == 0;
}

}  // namespace kelmo
