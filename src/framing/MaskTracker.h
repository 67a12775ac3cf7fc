#pragma once
// The clip motion tracker for mask anchors: follows the detail under a radial
// mask's centre through a clip, forwards and backwards from the time the mask was
// placed, and returns the mask with a motion track. Runs on the caller's
// background task; no Qt.
#include "platform/dispatch/Cancellation.h"
#include "records/Frame.h"
#include "records/LocalMask.h"

#include <functional>

namespace kelmo::MaskTracker {

// Tracks `mask` on the clip of `frame` (its url and trim) from `time` (the
// playhead, source seconds). Returns the mask as it stands at the anchor frame,
// with `track` set to the new track. `progress` is called on this thread with
// fractions 0..0.99 that rise by more than 0.008 each time, and with exactly 1 once
// just before returning. Throws Problem with the sentence to show, a media
// Problem unchanged, or Cancelled when `cancellation` is cancelled.
LocalMask track(const LocalMask& mask, const Frame& frame, double time, const std::function<void(double)>& progress,
                const CancellationToken& cancellation = CancellationToken::none());

}  // namespace kelmo::MaskTracker
