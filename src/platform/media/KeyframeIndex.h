#pragma once
// Internal to the media layer: the presentation times of a video stream's
// keyframes. The demuxer's index holds decode times only; a keyframe's own packet
// carries its presentation time, so each keyframe packet is read once (its data,
// never decoded). An intra-only stream shows every frame at its decode time.
#include "platform/media/FFmpegSupport.h"

#include <vector>

namespace kelmo::media {

// Ascending presentation times of the stream's keyframes, leaving out those the
// edit list drops and any whose packet cannot be found where the index puts it.
// Moves the demuxer's read position. Throws Cancelled or the timed-out Problem.
std::vector<MediaTime> keyframePresentationTimes(Demuxer& demuxer, int streamIndex, const std::string& name);

}  // namespace kelmo::media
