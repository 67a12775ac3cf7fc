#pragma once
// What one tracking run did, for tests and the command-line tool: the times of the
// frames it took (those of the forward read in the order taken, then those of the
// backward chunks), the most proxies it held waiting to be followed backwards, and
// where its reads started.
#include "framing/MaskTracker.h"

#include <cstddef>
#include <vector>

namespace kelmo::MaskTracker {

struct RunRecord {
    std::vector<double> takenTimes;
    std::size_t mostBuffered = 0;
    double chunkLength = 0;
    double sampleInterval = 0;
    std::vector<double> keyframes;    // the clip's keyframe times
    double forwardStart = 0;          // the start of the forward read
    std::vector<double> chunkStarts;  // the starts of the backward chunks, newest first
};

// MaskTracker::track, filling `record` as it goes (also when it throws; the
// backward chunks' part only once they have ended).
LocalMask track(const LocalMask& mask, const Frame& frame, double time, const std::function<void(double)>& progress,
                const CancellationToken& cancellation, RunRecord& record);

}  // namespace kelmo::MaskTracker
