#pragma once
// Sequential reading of a FrameReader on a thread of its own, a few frames ahead of
// the caller: the decoder is fed while the caller works on the frame it was given,
// so decoding never waits for that work. The reader belongs to the reading thread
// until the FrameReadAhead is destroyed; destroying it early stops the read after
// the frame being decoded.
#include "platform/dispatch/WorkerEnd.h"
#include "platform/media/DecodedFrame.h"
#include "platform/media/FrameReader.h"
#include "platform/media/MediaTime.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace kelmo {

class FrameReadAhead {
public:
    // Starts reading `range` with `reader` (see FrameReader::startReading), holding
    // at most `ahead` (1 or more) decoded frames that the caller has not taken.
    FrameReadAhead(FrameReader& reader, const MediaTimeRange& range, std::size_t ahead = 3);
    ~FrameReadAhead();
    FrameReadAhead(const FrameReadAhead&) = delete;
    FrameReadAhead& operator=(const FrameReadAhead&) = delete;

    // The next frame in presentation order, or none at the end of the range. Throws
    // what the reader threw (Problem, Cancelled) once the frames before it are taken.
    std::optional<DecodedFrame> next();

private:
    void read(FrameReader& reader, const MediaTimeRange& range);

    const std::size_t ahead_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<DecodedFrame> frames_;
    bool abandoned_ = false;
    WorkerEnd end_;
    std::thread thread_;
};

}  // namespace kelmo
