#pragma once
// A call that may block, run so that a test fails instead of hanging.
#include <chrono>
#include <future>
#include <optional>
#include <thread>
#include <utility>

namespace kelmo::test {

// Runs `work` on its own detached thread and waits up to ten seconds for its result,
// so that a read blocked on a pipe fails the test instead of hanging it.
template <typename Work>
auto resultWithin10s(Work work) -> std::optional<decltype(work())> {
    std::packaged_task<decltype(work())()> task(std::move(work));
    auto result = task.get_future();
    std::thread(std::move(task)).detach();
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return std::nullopt;
    return result.get();
}

}  // namespace kelmo::test
