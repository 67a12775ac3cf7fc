/*
 * Builds the preview on its own by-value copy, so the zeroed volumes never reach the caller's mix.
 */
#include "timeline/player/TimelineMixerHost.h"

#include <algorithm>

namespace kelmo {

TimelineMix previewMix(TimelineMix mix, const std::optional<Uuid>& solo) {
    if (!solo) return mix;
    const auto soloed = std::find_if(mix.sounds.begin(), mix.sounds.end(),
                                     [&](const TimelineSound& s) { return s.id == *solo; });
    // Without this return, an unknown or muted solo would silence the whole preview.
    if (soloed == mix.sounds.end() || soloed->muted) return mix;
    for (TimelineLevel& level : mix.levels) level.volume = 0;
    for (TimelineSound& sound : mix.sounds)
        if (sound.id != *solo) sound.level.volume = 0;
    return mix;
}

}  // namespace kelmo
