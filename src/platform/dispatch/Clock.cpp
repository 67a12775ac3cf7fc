/*
 * Supplies one shared steady clock, built on first use, whose address pauseUnlessCancelled
 * compares.
 */
#include "platform/dispatch/Clock.h"

namespace kelmo {

namespace {
class SteadyClock final : public Clock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
};
}  // namespace

Clock& Clock::system() {
    static SteadyClock clock;
    return clock;
}

}  // namespace kelmo
