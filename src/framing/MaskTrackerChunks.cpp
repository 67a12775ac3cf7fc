/*
 * Reads a clip from backStart towards its start in chunks on one thread, while the
 * BackwardFollowing it owns follows them on another. Each chunk is decoded forwards into a local
 * buffer and passed on whole, since following begins at its newest proxy. mutex_ guards the
 * progress that covered and waitForMore report to the caller. finish joins the reader before it
 * closes the follower, so no stretch can arrive after closing.
 */
#include "framing/MaskTrackerChunks.h"

#include "framing/MaskTrackerRun.h"
#include "platform/media/FrameReader.h"

#include <algorithm>
#include <optional>

namespace kelmo::MaskTracker {

BackwardChunks::BackwardChunks(const OpenedClip& clip, const Follower& follower, std::vector<Proxy>& beforeAnchor,
                               double backStart, std::size_t mostHeld, const CancellationToken& cancellation)
    : stop_(cancellation.child()), following_(follower, clip.orientation, stop_) {
    // Counted before follow empties the vector.
    mostBuffered_ = beforeAnchor.size();
    following_.follow(beforeAnchor);
    // `clip` is captured by reference and must outlive the thread.
    thread_ = std::thread([this, &clip, backStart, mostHeld] { read(clip, backStart, mostHeld); });
}

BackwardChunks::~BackwardChunks() {
    if (!thread_.joinable()) return;
    stop_.cancel();
    thread_.join();
}

double BackwardChunks::covered() const {
    std::lock_guard lock(mutex_);
    return covered_;
}

double BackwardChunks::waitForMore(double seen, bool& ended) {
    std::unique_lock lock(mutex_);
    // covered_ stops rising after the last frame, so the end has to wake the caller too.
    changed_.wait(lock, [&] { return end_.ended() || covered_ > seen; });
    ended = end_.ended();
    return covered_;
}

std::vector<MaskKeyframe> BackwardChunks::finish(bool& lost, RunRecord& record) {
    thread_.join();
    record.takenTimes.insert(record.takenTimes.end(), takenTimes_.begin(), takenTimes_.end());
    record.chunkStarts.insert(record.chunkStarts.end(), chunkStarts_.begin(), chunkStarts_.end());
    record.mostBuffered = std::max(record.mostBuffered, mostBuffered_);
    // When this throws, the follower is still running; its destructor cancels and joins it.
    end_.rethrow();
    return following_.finish(lost);
}

void BackwardChunks::read(const OpenedClip& clip, double backStart, std::size_t mostHeld) {
    const ClipTiming& timing = clip.timing;
    end_.run(mutex_, changed_, [&] {
        std::optional<FrameReader> reader;
        std::vector<Proxy> buffer;
        double chunkEnd = backStart;
        while (!following_.ended() && chunkEnd > timing.clipStart + 0.00001) {
            throwIfCancelled(stop_);
            // The latest start lies just short of chunkEnd, so the chunk has some length and the
            // loop moves back. With chunkEnd 20 and a chunk length of 4, a keyframe at 17 becomes
            // the start; with none in reach it is 16.
            const double chunkStart =
                readStart(clip.keyframes, timing.clipStart, chunkEnd - timing.chunkLength, chunkEnd - 0.00002);
            {
                std::lock_guard lock(mutex_);
                chunkStarts_.push_back(chunkStart);
            }
            if (!reader) {
                MediaReadOptions options;
                options.cancellation = stop_;
                reader.emplace(clip.asset, clip.track, options);
            }
            readRange(*reader, chunkStart, chunkEnd, timing, stop_, [&](Proxy&& proxy) {
                // Waits before taking mutex_, so that covered can still answer meanwhile.
                following_.waitForRoom(buffer.size(), mostHeld);
                if (following_.ended()) return false;
                {
                    std::lock_guard lock(mutex_);
                    takenTimes_.push_back(proxy.time);
                    // Whole chunks done plus the part read of this one: with backStart 20, a chunk
                    // from 10 to 15 and a proxy at 12, that is 5 + 2 = 7 seconds.
                    covered_ = backStart - chunkEnd + proxy.time - chunkStart;
                    buffer.push_back(std::move(proxy));
                    mostBuffered_ = std::max(mostBuffered_, buffer.size() + following_.held());
                }
                changed_.notify_all();
                return true;
            });
            throwIfCancelled(stop_);
            // If following ended during the read, the buffer is only part of a chunk, and follow
            // drops it.
            following_.follow(buffer);
            chunkEnd = chunkStart;
        }
    });
}

}  // namespace kelmo::MaskTracker
