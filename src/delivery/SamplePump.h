#pragma once
// How the tracks of a movie export hand their samples to the writer. Each track's
// pump takes its next sample and offers it; a refused sample is offered again after
// a wait that doubles from 125 µs to 4 ms. Waiting ends in failure only when no track
// of the movie took anything for 90 s: every sample taken anywhere restarts that
// deadline, so sound held back behind slow but moving video waits as long as it
// must, while a writer that takes nothing at all still fails. Each sample taken also
// tells the heartbeat the export is alive; waiting never does.
#include "delivery/Heartbeat.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/Clock.h"

#include <atomic>
#include <functional>

namespace kelmo::Engine {

inline constexpr const char* kEncoderStoppedMessage =
    "The movie encoder stopped accepting samples. Check your destination and try exporting again.";
inline constexpr double kPumpStallSeconds = 90;
inline constexpr Clock::Duration kFirstPumpWait = std::chrono::microseconds(125);
inline constexpr Clock::Duration kLongestPumpWait = std::chrono::milliseconds(4);

// The monotonic clock the pumps wait on. The system one is CLOCK_MONOTONIC, which
// stands still while the machine is suspended, so a sleep does not count toward the
// deadline.
class PumpClock {
public:
    virtual ~PumpClock() = default;
    virtual Clock::TimePoint now() const = 0;
    virtual void sleepFor(Clock::Duration duration) const = 0;
    static const PumpClock& system();
};

// What the pumps of one movie share: when any of them last had a sample taken.
class PumpActivity {
public:
    PumpActivity(const PumpClock& clock, Heartbeat* heartbeat);
    const PumpClock& clock() const { return clock_; }
    // A sample was taken: restarts the deadline and keeps the heartbeat alive.
    void taken();
    Clock::TimePoint lastTaken() const;

private:
    const PumpClock& clock_;
    Heartbeat* heartbeat_;
    std::atomic<Clock::TimePoint::rep> last_;
};

// Offers one sample through `offer` (true: taken) until it is taken. Throws Cancelled
// when `cancel` is cancelled, Problem(kEncoderStoppedMessage) when nothing was taken
// anywhere for kPumpStallSeconds, or what `offer` throws.
void offerUntilTaken(const std::function<bool()>& offer, PumpActivity& activity, const CancellationToken& cancel);

// The progress of the video pump: the share of the export range up to a sample's
// time, kept within 0 to 0.98 and reported in steps of at least 0.005.
class PumpProgress {
public:
    static constexpr double kLimit = 0.98;
    static constexpr double kStep = 0.005;
    explicit PumpProgress(std::function<void(double)> report) : report_(std::move(report)) {}
    // `seconds` from the range's start of a range `duration` long.
    void sampleAt(double seconds, double duration);

private:
    std::function<void(double)> report_;
    double last_ = -1;
};

}  // namespace kelmo::Engine
