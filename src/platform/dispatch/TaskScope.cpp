#include "platform/dispatch/TaskScope.h"

#include <utility>

namespace kelmo {

TaskScope::TaskScope() : state_(std::make_shared<State>()) {}

void TaskScope::countOut(State& state) {
    // Woken under the lock: the closer may drop the scope as soon as it sees no task.
    std::lock_guard lock(state.mutex);
    if (--state.busy == 0) state.idle.notify_all();
}

TaskScope::Entry::Entry(State& state) : state(state) {
    std::lock_guard lock(state.mutex);
    if (!state.open) return;
    ++state.busy;
    entered = true;
}

TaskScope::Entry::~Entry() {
    if (entered) countOut(state);
}

void TaskScope::post(Executor& executor, Task task) const {
    executor.post([state = state_, task = std::move(task)]() mutable {
        Entry entry(*state);
        if (!entry.entered) return;
        Task running = std::move(task);
        running();
        // What the task holds goes before the scope counts it out.
        running = nullptr;
    });
}

void TaskScope::keep(Executor& executor, Task task) const {
    {
        std::lock_guard lock(state_->mutex);
        ++state_->busy;
    }
    // Shared by the copies an executor might make of the task; the last one to go
    // counts the task out, so a task its queue drops unrun does not hold the scope.
    std::shared_ptr<State> ticket(state_.get(), [state = state_](State*) { countOut(*state); });
    executor.post([ticket = std::move(ticket), task = std::move(task)]() mutable {
        Task running = std::move(task);
        running();
        running = nullptr;
        ticket.reset();
    });
}

void TaskScope::close() {
    std::unique_lock lock(state_->mutex);
    state_->open = false;
    state_->idle.wait(lock, [this] { return state_->busy == 0; });
}

bool TaskScope::isOpen() const {
    std::lock_guard lock(state_->mutex);
    return state_->open;
}

}  // namespace kelmo
