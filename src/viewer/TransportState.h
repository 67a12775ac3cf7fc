#pragma once
// What the transport bar shows for a clip, worked out from the clip's duration, the
// current shot's trim and the playhead: the playable range, the times as text and the
// span of the playhead slider. Qt-free, so the timeline's transport can share it.
#include "records/ClipRange.h"

#include <optional>
#include <string>

namespace kelmo {

// Seconds as the bar shows them, "%02d:%02d.%d": minutes (not limited to two digits),
// seconds and tenths, cut toward zero (75.37 s reads 01:15.3). Negative and
// non-numeric times read 00:00.0.
std::string transportTimecode(double seconds);

struct TransportState {
    // A duration that is a positive finite number; without one the bar shows no slider,
    // 00:00.0 on both sides and cannot play.
    bool timed = false;
    // The range in seconds: a valid trim (both ends finite, 0 ≤ start < end ≤ duration
    // + 0.0001), else the whole clip.
    double start = 0, end = 0;
    bool trimmed = false;
    // The playhead slider's span, fractions of the duration.
    double low = 0, high = 0;
    std::string elapsed;  // of the position past the range start, never below 0
    std::string total;    // the range's length

    // `position` is the playhead, a fraction of the clip.
    static TransportState make(double duration, const std::optional<ClipRange>& trim, double position);
};

}  // namespace kelmo
