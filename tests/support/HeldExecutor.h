#pragma once
// An executor the test runs by hand: what is posted to it waits until the test runs
// it, on the test's own thread.
#include <deque>
#include <utility>

#include "platform/dispatch/Executor.h"

namespace kelmo::test {

struct HeldExecutor final : Executor {
    std::deque<Task> tasks;
    void post(Task task) override { tasks.push_back(std::move(task)); }
    // Runs the first task waiting.
    void runOne() {
        Task task = std::move(tasks.front());
        tasks.pop_front();
        task();
    }
    // Runs the tasks waiting now; what they post waits for the next call.
    void runWaiting() {
        auto now = std::move(tasks);
        tasks.clear();
        for (auto& task : now) task();
    }
    // Runs tasks until none waits, those posted meanwhile too.
    void runAll() {
        while (!tasks.empty()) runOne();
    }
};

}  // namespace kelmo::test
