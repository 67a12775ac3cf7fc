#pragma once
// Keeps a finished track small enough to save: a long clip tracked at about 30
// samples a second would grow a project past its size limit, so a track beyond the
// sample limit drops the samples that linear interpolation between the kept ones
// reproduces within a tolerance, raising the tolerance until it fits.
#include "records/LocalMask.h"

#include <cstddef>

namespace kelmo {

constexpr std::size_t kMaxTrackSamples = 20000;

// Starting tolerances: 0.0005 of the frame in position, 0.002 in scale.
constexpr double kThinPositionTolerance = 0.0005;
constexpr double kThinScaleTolerance = 0.002;

// The track unchanged when it has at most `limit` samples; otherwise a copy whose
// samples are a subset that always keeps the first, the last and the one at the
// anchor time, with every dropped sample within the tolerance of the
// interpolation between its kept neighbours.
MaskTrack thinnedTrack(const MaskTrack& track, std::size_t limit = kMaxTrackSamples);

// The kept subset for given tolerances (indices into samples, increasing).
std::vector<std::size_t> keptSamples(const std::vector<MaskKeyframe>& samples, std::size_t mustKeep,
                                     double positionTolerance, double scaleTolerance);

}  // namespace kelmo
