#pragma once
// Follows a mask's subject through a clip: from the frame at a start time, forward
// and backward over the kept range, giving the mask a track. Runs on the caller's
// background task and blocks until done.
#include <functional>

#include "platform/dispatch/Cancellation.h"
#include "records/Frame.h"
#include "records/LocalMask.h"

namespace kelmo::MaskTracker {

// Called with fractions 0 to 1 as the run goes, from the tracking thread.
using Progress = std::function<void(double fraction)>;

// The mask resolved at `start` (seconds in the source clip of `frame`) with a new
// track. Throws Problem with a finished sentence when the subject cannot be followed
// or the clip cannot be read, Cancelled when `token` is cancelled.
LocalMask track(const LocalMask& mask, const Frame& frame, double start, const Progress& progress,
                const CancellationToken& token);

// The shape of `track`, for callers that take the tracker as a parameter.
using Track = std::function<LocalMask(const LocalMask& mask, const Frame& frame, double start,
                                      const Progress& progress, const CancellationToken& token)>;

}  // namespace kelmo::MaskTracker
