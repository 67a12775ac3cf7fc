#pragma once
// The time of a playing clip, in seconds of the clip: steady from the moment it
// starts, and leaning towards the sound's played position while sound plays, so
// picture and sound stay together without the time ever jumping or running back.
#include "platform/dispatch/Clock.h"

#include <optional>

namespace kelmo {

class PlaybackClock {
public:
    // At most this part of the time since the last lean is given or taken back when
    // following the sound: the clock runs between 0.9 and 1.1 times real time.
    static constexpr double kLean = 0.1;

    // Stopped at `seconds`.
    void hold(double seconds);
    // Running from `seconds` at `now`.
    void start(double seconds, Clock::TimePoint now);
    bool running() const { return running_; }
    double at(Clock::TimePoint now) const;
    // The sound has played up to `seconds` as of `now`: the clock moves towards it.
    void follow(double seconds, Clock::TimePoint now);

private:
    bool running_ = false;
    double seconds_ = 0;        // at anchor_ (or the held time)
    Clock::TimePoint anchor_{};
    std::optional<Clock::TimePoint> leaned_;
};

}  // namespace kelmo
