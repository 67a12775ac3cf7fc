#pragma once
// Tracks a set of jobs so that one can wait for all of them, or be told when they end.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/Executor.h"

namespace kelmo {

class Group {
public:
    Group();

    void enter() const;
    void leave() const;
    // Posts `task` to `executor` and counts it in the group until it returns.
    void run(Executor& executor, Task task) const;
    // Blocks until the group is empty; false when `timeout` passed first.
    bool wait(Clock::Duration timeout = Clock::Duration::max()) const;
    // Posts `task` to `executor` once the group is empty (at once when it is).
    void notify(Executor& executor, Task task) const;
    bool isEmpty() const;

private:
    struct State {
        std::mutex mutex;
        std::condition_variable empty;
        int count = 0;
        std::vector<std::pair<Executor*, Task>> waiting;
    };
    std::shared_ptr<State> state_;
};

}  // namespace kelmo
