/*
 * Works out the transport bar's state: an unusable duration returns early with zero times,
 * otherwise a valid trim narrows the range, and the slider fractions and texts follow from that
 * range.
 */
#include "viewer/TransportState.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace kelmo {

std::string transportTimecode(double seconds) {
    const double tenthsTotal = std::trunc(seconds * 10);
    // The range is checked before the cast because converting a double that does not fit in an
    // int64 is undefined. NaN, infinity and too large values all become 0.
    const auto x = std::isfinite(tenthsTotal) && tenthsTotal > 0 && tenthsTotal < 9.2e18
                       ? static_cast<std::int64_t>(tenthsTotal)
                       : std::int64_t{0};
    // For example, 75.37 s arrives as 753 tenths: 1 minute, 75 - 60 = 15 seconds and 3 tenths.
    const std::int64_t minutes = x / 600;
    const std::int64_t wholeSeconds = x / 10 - minutes * 60;
    const std::int64_t tenths = x % 10;
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld.%lld", static_cast<long long>(minutes),
                  static_cast<long long>(wholeSeconds), static_cast<long long>(tenths));
    return text;
}

TransportState TransportState::make(double duration, const std::optional<ClipRange>& trim, double position) {
    TransportState state;
    state.timed = std::isfinite(duration) && duration > 0;
    if (!state.timed) {
        state.elapsed = state.total = transportTimecode(0);
        return state;
    }
    state.end = duration;
    if (trim && std::isfinite(trim->start) && std::isfinite(trim->end) && trim->start >= 0 &&
        trim->start < trim->end && trim->end <= duration + 0.0001) {
        state.start = trim->start;
        state.end = trim->end;
        state.trimmed = true;
    }
    state.low = state.start / duration;
    state.high = state.end / duration;
    // The position is a fraction of the whole clip, not of the trim: 0.5 of a 20 s clip trimmed to
    // start at 4 s gives 6 s elapsed.
    const double elapsed = position * duration - state.start;
    state.elapsed = transportTimecode(elapsed > 0 ? elapsed : 0);
    state.total = transportTimecode(state.end - state.start);
    return state;
}

}  // namespace kelmo
