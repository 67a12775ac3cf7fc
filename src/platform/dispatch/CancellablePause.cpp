#include "platform/dispatch/CancellablePause.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace kelmo {

namespace {

// Shared with the token's cancel callback, which may run after the pause is over.
struct Wake {
    std::mutex mutex;
    std::condition_variable cancelled;
};

constexpr Clock::Duration kLook = std::chrono::milliseconds(1);

}  // namespace

bool pauseUnlessCancelled(Clock& clock, Clock::Duration delay, const CancellationToken& token) {
    if (token.isCancelled()) return false;
    const Clock::TimePoint due = clock.now() + delay;
    auto wake = std::make_shared<Wake>();
    token.onCancel([wake] {
        std::lock_guard lock(wake->mutex);
        wake->cancelled.notify_all();
    });
    const bool real = &clock == &Clock::system();
    std::unique_lock lock(wake->mutex);
    for (;;) {
        if (token.isCancelled()) return false;
        const Clock::TimePoint now = clock.now();
        if (now >= due) return true;
        // The machine's clock runs while we wait, so wait out the rest in one go; any
        // other clock moves when someone moves it, so look again shortly.
        const Clock::Duration step = real ? due - now : std::min<Clock::Duration>(due - now, kLook);
        wake->cancelled.wait_for(lock, step);
    }
}

}  // namespace kelmo
