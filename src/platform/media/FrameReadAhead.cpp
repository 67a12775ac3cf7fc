/*
 * A worker thread moves frames from the reader into a bounded queue, and next() takes them out in
 * the same order. One mutex guards the queue and the abandoned flag, and one condition variable
 * carries the wake-ups both ways.
 */
#include "platform/media/FrameReadAhead.h"

#include <algorithm>

namespace kelmo {

FrameReadAhead::FrameReadAhead(FrameReader& reader, const MediaTimeRange& range, std::size_t ahead)
    : ahead_(std::max<std::size_t>(ahead, 1)), thread_([this, &reader, range] { read(reader, range); }) {}

FrameReadAhead::~FrameReadAhead() {
    {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void FrameReadAhead::read(FrameReader& reader, const MediaTimeRange& range) {
    end_.run(mutex_, changed_, [&] {
        reader.startReading(range);
        while (std::optional<DecodedFrame> frame = reader.nextFrame()) {
            std::unique_lock lock(mutex_);
            // The frame is already decoded when this waits, so with a limit of 3 up to four can
            // exist: three queued and one held here.
            changed_.wait(lock, [&] { return abandoned_ || frames_.size() < ahead_; });
            if (abandoned_) return;
            frames_.push_back(std::move(*frame));
            lock.unlock();
            changed_.notify_all();
        }
    });
}

std::optional<DecodedFrame> FrameReadAhead::next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !frames_.empty() || end_.ended(); });
    // Queued frames go out first; the worker's end matters only once none is left.
    if (frames_.empty()) {
        end_.rethrow();
        return std::nullopt;
    }
    DecodedFrame frame = std::move(frames_.front());
    frames_.pop_front();
    lock.unlock();
    changed_.notify_all();
    return frame;
}

}  // namespace kelmo
