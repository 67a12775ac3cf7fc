// Reading a clip's timeline facts from its file, one clip or many at once.
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

#include "engine/develop/FramingGeometry.h"
#include "platform/core/Problem.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/media/MediaAsset.h"
#include "timeline/model/TimelineDraft.h"

namespace kelmo {

namespace {
// Clips opened at the same time when probing many.
constexpr std::size_t kProbesInFlight = 4;
}  // namespace

double TimelineMedia::frameDurationFor(const MediaTrack& video, double duration) {
    // A clip of 0.02 s at 30 frames a second gets 0.02 rather than 0.033, so one frame never
    // outlasts the clip.
    return std::min(video.frameDurationSeconds(), duration);
}

TimelineMedia TimelineMedia::probe(const Frame& frame, const CancellationToken& cancel) {
    MediaReadOptions options;
    options.cancellation = cancel;
    const MediaAsset asset = MediaAsset::open(frame.url, options);
    const std::string noFrames = "No playable frames in " + frame.url.lastPathComponent() + ".";
    const double duration = asset.duration().seconds();
    // Tested before anything is derived from the duration, because the frame duration below is
    // capped by it.
    if (!(std::isfinite(duration) && duration > 0)) throw Problem(noFrames);
    const MediaTrack* video = asset.firstVideoTrack();
    if (!video) throw Problem(noFrames);

    TimelineMedia media;
    media.frame = frame;
    media.duration = duration;
    media.size = video->displaySize();
    // The crop is applied to the display size, after turning, so the stored size is that of the
    // picture as graded.
    if (frame.grade.crop) {
        const auto cropped = cropSize(*frame.grade.crop, media.size.width, media.size.height);
        media.size = {cropped.width, cropped.height};
    }
    media.hasAudio = !asset.tracks(MediaKind::audio).empty();
    media.frameDuration = frameDurationFor(*video, duration);
    return media;
}

std::unordered_map<Url, TimelineMedia> TimelineMedia::probeAll(const std::vector<Frame>& frames,
                                                               const CancellationToken& cancel, const Prober& given,
                                                               ThreadPool* givenPool) {
    const Prober prober = given ? given : Prober(&TimelineMedia::probe);
    ThreadPool& pool = givenPool ? *givenPool : ThreadPool::shared();

    struct Finished {
        std::optional<TimelineMedia> media;
        std::exception_ptr failure;
    };
    // Held by shared_ptr and copied into each task, so the mutex outlives a task that is still
    // unlocking it when the caller has already woken and returned.
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Finished> done;
        std::size_t running = 0;
    };
    auto shared = std::make_shared<Shared>();
    // Each child gets its own token under the caller's, so that a failure can stop
    // the others without cancelling the caller.
    const CancellationToken children = cancel.child();

    std::unordered_map<Url, TimelineMedia> table;
    std::size_t received = 0;
    const auto awaitAll = [&] {
        std::unique_lock lock(shared->mutex);
        shared->changed.wait(lock, [&] { return shared->running == 0; });
    };
    // Never returns. Waiting before the rethrow means no probe is still running when the caller
    // sees the error; results that arrive meanwhile are dropped.
    const auto fail = [&](std::exception_ptr failure) {
        children.cancel();
        awaitAll();
        std::rethrow_exception(failure);
    };
    // Blocks for one result, in finishing order rather than the order of `frames`. The inner scope
    // releases the mutex before fail, which locks it again through awaitAll and would otherwise
    // deadlock.
    const auto takeOne = [&] {
        Finished finished;
        {
            std::unique_lock lock(shared->mutex);
            shared->changed.wait(lock, [&] { return !shared->done.empty(); });
            finished = std::move(shared->done.front());
            shared->done.pop_front();
        }
        ++received;
        if (finished.failure) fail(finished.failure);
        // Copied out first, since the media holding the url is moved from in the next call. Two
        // frames with one url leave a single entry, the later to finish.
        const Url key = finished.media->frame.url;
        table.insert_or_assign(key, std::move(*finished.media));
    };
    const auto start = [&](const Frame& frame) {
        {
            std::lock_guard lock(shared->mutex);
            // Counted before the submit, so awaitAll can't see zero while a task is still queued.
            ++shared->running;
        }
        const CancellationToken token = children.child();
        pool.submit([shared, prober, frame, token] {
            Finished finished;
            try {
                finished.media = prober(frame, token);
            } catch (const Cancelled&) {
                // Kept as it is, so that a cancelled probe isn't reported as a file that can't be
                // opened.
                finished.failure = std::current_exception();
            } catch (...) {
                finished.failure = std::make_exception_ptr(Problem(
                    "Can’t open " + frame.url.lastPathComponent() + ". Check the original file and try again."));
            }
            std::lock_guard lock(shared->mutex);
            // The result is queued and the count lowered under one lock, so a waiter that sees
            // zero running also finds every result in the queue.
            shared->done.push_back(std::move(finished));
            --shared->running;
            shared->changed.notify_all();
        });
    };

    std::size_t started = 0;
    for (const Frame& frame : frames) {
        if (cancel.isCancelled()) fail(std::make_exception_ptr(Cancelled{}));
        // Keeps at most four probes unfinished. With six frames, four start at once, the fifth and
        // sixth each wait for one result, and the loop at the end collects the remaining four.
        if (started >= kProbesInFlight) takeOne();
        start(frame);
        ++started;
    }
    while (received < started) takeOne();
    return table;
}

}  // namespace kelmo
