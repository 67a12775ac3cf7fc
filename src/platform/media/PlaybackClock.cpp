/*
 * Gives the clip time as seconds_ plus the time elapsed since anchor_, and leans towards the sound
 * by shifting seconds_ alone.
 */
#include "platform/media/PlaybackClock.h"

#include <algorithm>

namespace kelmo {

void PlaybackClock::hold(double seconds) {
    running_ = false;
    seconds_ = seconds;
    leaned_.reset();
}

void PlaybackClock::start(double seconds, Clock::TimePoint now) {
    running_ = true;
    seconds_ = seconds;
    anchor_ = now;
    leaned_ = now;
}

double PlaybackClock::at(Clock::TimePoint now) const {
    if (!running_) return seconds_;
    return seconds_ + toSeconds(now - anchor_);
}

void PlaybackClock::follow(double seconds, Clock::TimePoint now) {
    if (!running_) return;
    const double since = leaned_ ? std::max(0.0, toSeconds(now - *leaned_)) : 0.0;
    leaned_ = now;
    // With 0.5 s since the last lean the step is 0.05 s, so an error of 0.2 s shrinks to 0.15 s.
    const double step = kLean * since;
    const double error = seconds - at(now);
    seconds_ += std::clamp(error, -step, step);
}

}  // namespace kelmo
