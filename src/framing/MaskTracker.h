#pragma once
// The clip motion tracker for mask anchors: follows the detail under a radial
// mask's centre through a clip, forwards and backwards from the time the mask was
// placed, and returns the mask with a motion track. Runs on the caller's
// background task and blocks until done; no Qt.
#include "platform/dispatch/Cancellation.h"
#include "records/Frame.h"
#include "records/LocalMask.h"

#include <functional>

namespace kelmo::MaskTracker {

// Called with fractions of the run done, from the tracking thread.
using Progress = std::function<void(double fraction)>;

// Tracks `mask` on the clip of `frame` (its url and trim) from `time` (the
// playhead, source seconds). Returns the mask as it stands at the anchor frame,
// with `track` set to the new track. `progress` is called on this thread with
// fractions 0..0.99 that rise by more than 0.008 each time, and with exactly 1 once
// just before returning. Throws Problem with the sentence to show, a media
// Problem unchanged, or Cancelled when `cancellation` is cancelled.
LocalMask track(const LocalMask& mask, const Frame& frame, double time, const Progress& progress,
                const CancellationToken& cancellation = CancellationToken::none());

// The shape of `track`, for callers that take the tracker as a parameter.
using Track = std::function<LocalMask(const LocalMask& mask, const Frame& frame, double time,
                                      const Progress& progress, const CancellationToken& cancellation)>;

}  // namespace kelmo::MaskTracker
