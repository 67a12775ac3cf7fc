#pragma once
// A pause on a background thread that a cancel cuts short: it waits until `delay` has
// passed on `clock` or `token` is cancelled, whichever comes first. A hand-driven
// clock is looked at every millisecond, so a test that moves it wakes the pause.
#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/Clock.h"

namespace kelmo {

// True when the whole delay passed, false when the token was cancelled first.
bool pauseUnlessCancelled(Clock& clock, Clock::Duration delay, const CancellationToken& token);

}  // namespace kelmo
