#pragma once
// The backward chunks of a tracking run, read on a reader and a thread of their
// own while the forward read goes on. The two directions never influence each
// other after the anchor, so the part of the clip before the forward read is
// decoded beside it rather than after it. Going back from the forward read's
// start, each chunk is read whole and handed to the backward follower, which
// follows it while the next one is read; a chunk waits for room rather than hold
// more proxies, with those still to be followed, than `mostHeld`. Reading ends at
// the clip's start or once the detail has been lost behind.
#include "framing/MaskTrackerBackward.h"
#include "framing/MaskTrackerClip.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/WorkerEnd.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace kelmo::MaskTracker {

struct RunRecord;

class BackwardChunks {
public:
    // Starts following `beforeAnchor` (the frames before the anchor, oldest first,
    // emptied) with `follower`, and reading the chunks before `backStart`.
    BackwardChunks(const OpenedClip& clip, const Follower& follower, std::vector<Proxy>& beforeAnchor, double backStart,
                   std::size_t mostHeld, const CancellationToken& cancellation);
    // Stops reading and following and waits for both threads.
    ~BackwardChunks();
    BackwardChunks(const BackwardChunks&) = delete;
    BackwardChunks& operator=(const BackwardChunks&) = delete;

    // Seconds of the clip read going back from `backStart` (to the last frame taken).
    double covered() const;
    // Waits until more than `seen` seconds are covered or reading has ended;
    // returns the seconds covered and sets `ended`.
    double waitForMore(double seen, bool& ended);
    // Waits until the chunks have been read and followed; the keyframes found,
    // newest first, with `lost` set when the detail was lost. Adds the frames taken,
    // the chunk starts and the most proxies held to `record` first. Throws what
    // reading threw (Problem, Cancelled), else what following threw.
    std::vector<MaskKeyframe> finish(bool& lost, RunRecord& record);

private:
    void read(const OpenedClip& clip, double backStart, std::size_t mostHeld);

    const CancellationToken stop_;  // the run's token's child, also cancelled on destruction
    BackwardFollowing following_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    double covered_ = 0;
    WorkerEnd end_;  // the reading's
    std::vector<double> takenTimes_;
    std::vector<double> chunkStarts_;
    std::size_t mostBuffered_ = 0;
    std::thread thread_;
};

}  // namespace kelmo::MaskTracker
