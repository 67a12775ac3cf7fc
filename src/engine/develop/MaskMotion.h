#pragma once
// Where a tracked mask is at a clip time and how strongly it acts there: the
// interpolated pose of its track, the effect weight with its fades where the
// subject was lost, the validity check the tracker applies to a finished track, and
// moving a whole track. Pure functions of the records; nothing fails.
#include "records/LocalMask.h"

#include <optional>

namespace kelmo {

// The pose at time t: the first sample at or before the first sample time, the last
// at or after the last one, else linear between the two around t. None when t is
// not finite or the track has no samples.
std::optional<MaskKeyframe> sample(const MaskTrack& track, double t);

// The effect weight 0..1 at time t: 0 before start (with a 1e-5 s margin), from end
// on and without samples; 1 between, ramping to 0 (within at most 0.12 s) toward a
// first or last sample where the subject was lost.
double weight(const MaskTrack& track, double t);

// At least two samples in strictly increasing time inside start..end, positions in
// 0..1, scales in 0.25..4; 0 ≤ start < end; an anchor in start..<end.
bool isValid(const MaskTrack& track);

// Every sample moved by (dx, dy) picture fractions and kept inside 0..1; a
// coordinate whose sum is not finite stays where it was.
MaskTrack shifted(const MaskTrack& track, double dx, double dy);

// The mask at time t without its track: centred on the track's pose, its radius
// scaled by the pose's scale and kept to 0.01..1.5 (0.3 when not finite). Centre
// and radius stay as stored when the track has no pose at t; an untracked mask
// comes back unchanged.
LocalMask resolved(const LocalMask& mask, double t);

}  // namespace kelmo
