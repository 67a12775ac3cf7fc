#pragma once
// A monotonic clock behind an interface, so timers and time-outs can be driven by
// hand in tests.
#include <atomic>
#include <chrono>

namespace kelmo {

class Clock {
public:
    using Duration = std::chrono::nanoseconds;
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;

    // The machine's monotonic clock.
    static Clock& system();
};

// Seconds as a clock duration, for the many delays given in fractional seconds.
constexpr Clock::Duration seconds(double s) {
    return std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(s));
}
inline double toSeconds(Clock::Duration d) { return std::chrono::duration<double>(d).count(); }

// A clock that moves only when told to; safe to read from any thread.
class ManualClock : public Clock {
public:
    TimePoint now() const override { return TimePoint(Duration(ticks_.load())); }
    void advance(Duration by) { ticks_ += by.count(); }
    void set(TimePoint to) { ticks_ = to.time_since_epoch().count(); }

private:
    std::atomic<Duration::rep> ticks_{0};
};

}  // namespace kelmo
