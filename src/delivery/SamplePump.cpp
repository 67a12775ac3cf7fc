/*
 * Offers a refused sample again with growing waits until it is taken, and thins the video's
 * positions into progress reports. The pumps of one movie share a PumpActivity: each sample taken
 * stores the time there, and every waiting pump reads it back to work out its own deadline.
 */
#include "delivery/SamplePump.h"

#include "platform/core/Problem.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace kelmo::Engine {

namespace {

class SystemPumpClock final : public PumpClock {
public:
    Clock::TimePoint now() const override { return std::chrono::steady_clock::now(); }
    void sleepFor(Clock::Duration duration) const override { std::this_thread::sleep_for(duration); }
};

}  // namespace

const PumpClock& PumpClock::system() {
    static const SystemPumpClock clock;
    return clock;
}

PumpActivity::PumpActivity(const PumpClock& clock, Heartbeat* heartbeat)
    : clock_(clock), heartbeat_(heartbeat), last_(clock.now().time_since_epoch().count()) {}

void PumpActivity::taken() {
    // Relaxed order is enough: the time stands alone and no other data is published through it.
    last_.store(clock_.now().time_since_epoch().count(), std::memory_order_relaxed);
    if (heartbeat_) heartbeat_->keepAlive();
}

Clock::TimePoint PumpActivity::lastTaken() const {
    return Clock::TimePoint(Clock::Duration(last_.load(std::memory_order_relaxed)));
}

void offerUntilTaken(const std::function<bool()>& offer, PumpActivity& activity, const CancellationToken& cancel) {
    throwIfCancelled(cancel);
    if (offer()) {
        activity.taken();
        return;
    }
    const PumpClock& clock = activity.clock();
    const Clock::TimePoint refused = clock.now();
    const Clock::Duration limit = seconds(kPumpStallSeconds);
    Clock::Duration delay = kFirstPumpWait;
    for (;;) {
        // The deadline runs from this sample's first refusal, or from the last sample
        // any track had taken since, whichever is later.
        const Clock::TimePoint since = std::max(refused, activity.lastTaken());
        // Example: refused at 10 s, another track's last sample taken at 60 s, so this gives up at
        // 150 s, not 100 s.
        if (clock.now() - since >= limit) throw Problem(kEncoderStoppedMessage);
        clock.sleepFor(delay);
        throwIfCancelled(cancel);
        if (offer()) {
            activity.taken();
            return;
        }
        // The waits run 125, 250, 500 µs, then 1, 2 and 4 ms, and stay at 4.
        delay = std::min(delay * 2, kLongestPumpWait);
    }
}

void PumpProgress::sampleAt(double seconds, double duration) {
    double p = seconds / duration;
    // Written as a negation so that NaN, as from 0 / 0, also becomes 0.
    if (!(p >= 0)) p = 0;
    p = std::min(p, kLimit);
    // last_ starts at -1, so the first sample reports even at 0; a position behind last_ reports
    // nothing.
    if (p - last_ >= kStep) {
        last_ = p;
        if (report_) report_(p);
    }
}

}  // namespace kelmo::Engine
