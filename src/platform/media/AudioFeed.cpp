/*
 * Passes samples from a writing to a reading thread through one deque under one mutex. `write`
 * blocks on `space_` until `read` takes frames out or `close` ends the feed. `read` fills up with
 * zeros instead of waiting and adds the missing frames to `owed_`, a debt the next `write` pays by
 * skipping frames at its front.
 */
#include "platform/media/AudioFeed.h"

#include <algorithm>

namespace kelmo {

// At least one frame, since with a capacity of 0 the wait in `write` would never find room.
AudioFeed::AudioFeed(std::size_t capacityFrames) : capacity_(std::max<std::size_t>(capacityFrames, 1)) {}

bool AudioFeed::write(const float* samples, std::size_t frames) {
    std::unique_lock lock(mutex_);
    // The stretch the output already played as silence is not played again.
    const std::size_t late = static_cast<std::size_t>(std::min<std::uint64_t>(owed_, frames));
    // With 300 frames owed, a write of 200 is dropped whole and leaves 100 owed.
    owed_ -= late;
    samples += late * kChannels;
    frames -= late;
    while (frames > 0) {
        space_.wait(lock, [&] { return closed_ || samples_.size() < capacity_ * kChannels; });
        if (closed_) return false;
        const std::size_t room = capacity_ - samples_.size() / kChannels;
        // A write larger than the room left goes in by parts, with a wait between them.
        const std::size_t now = std::min(room, frames);
        samples_.insert(samples_.end(), samples, samples + now * kChannels);
        samples += now * kChannels;
        frames -= now;
    }
    return !closed_;
}

void AudioFeed::finish() {
    std::lock_guard lock(mutex_);
    finished_ = true;
}

void AudioFeed::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        samples_.clear();
    }
    space_.notify_all();
}

std::size_t AudioFeed::read(float* into, std::size_t frames) {
    std::size_t sound = 0;
    {
        std::lock_guard lock(mutex_);
        sound = std::min(frames, samples_.size() / kChannels);
        const auto end = samples_.begin() + static_cast<std::ptrdiff_t>(sound * kChannels);
        std::copy(samples_.begin(), end, into);
        samples_.erase(samples_.begin(), end);
        if (!finished_ && !closed_) owed_ += frames - sound;
        read_ += frames;
    }
    std::fill(into + sound * kChannels, into + frames * kChannels, 0.0f);
    if (sound > 0) space_.notify_all();
    return sound;
}

std::uint64_t AudioFeed::framesRead() const {
    std::lock_guard lock(mutex_);
    return read_;
}

std::size_t AudioFeed::framesQueued() const {
    std::lock_guard lock(mutex_);
    return samples_.size() / kChannels;
}

}  // namespace kelmo
