#include "framing/MaskTracker.h"
#include "framing/MaskTrackerRun.h"

#include "engine/develop/MaskMotion.h"
#include "framing/MaskTrackThinning.h"
#include "framing/MaskTrackerChunks.h"
#include "framing/MaskTrackerClip.h"
#include "framing/MaskTrackerSearch.h"
#include "platform/core/Problem.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace kelmo::MaskTracker {

namespace {

const char* const kLost = "Lost the subject. Try a smaller mask on a distinct, well-lit detail.";

// Reports fractions below 1 that rise by more than 0.008 since the last report.
class ProgressSteps {
public:
    explicit ProgressSteps(const std::function<void(double)>& callback) : callback_(callback) {}
    void report(double p) {
        p = std::clamp(p, 0.0, 0.99);
        if (p - last_ > 0.008) {
            last_ = p;
            if (callback_) callback_(p);
        }
    }
    void finish() {
        if (callback_) callback_(1);
    }

private:
    const std::function<void(double)>& callback_;
    double last_ = -1;
};

// Every sample but the first, the last and the anchor eased towards its unsmoothed
// neighbours.
void smooth(std::vector<MaskKeyframe>& samples, std::size_t anchorAt) {
    if (samples.size() <= 2) return;
    const std::vector<MaskKeyframe> raw = samples;
    for (std::size_t i = 1; i + 1 < raw.size(); ++i) {
        if (i == anchorAt) continue;
        const MaskKeyframe& a = raw[i - 1];
        const MaskKeyframe& b = raw[i + 1];
        samples[i].x = 0.15 * a.x + 0.7 * raw[i].x + 0.15 * b.x;
        samples[i].y = 0.15 * a.y + 0.7 * raw[i].y + 0.15 * b.y;
        samples[i].scale = 0.25 * a.scale + 0.5 * raw[i].scale + 0.25 * b.scale;
    }
}

}  // namespace

LocalMask track(const LocalMask& mask, const Frame& frame, double time, const std::function<void(double)>& progress,
                const CancellationToken& cancellation) {
    RunRecord record;
    return track(mask, frame, time, progress, cancellation, record);
}

LocalMask track(const LocalMask& mask, const Frame& frame, double time, const std::function<void(double)>& progressCallback,
                const CancellationToken& cancellation, RunRecord& record) {
    const OpenedClip clip = openClip(frame, time, cancellation);
    const ClipTiming& timing = clip.timing;
    record.chunkLength = timing.chunkLength;
    record.sampleInterval = timing.sampleInterval;
    record.keyframes = clip.keyframes;
    const LocalMask anchorMask = resolved(mask, timing.anchorTime);
    const double length = timing.clipEnd - timing.clipStart;
    // Reads start on keyframes where one lies within a chunk's reach, so that no
    // frame is decoded only to reach a read's start.
    const double backStart =
        readStart(clip.keyframes, timing.clipStart, timing.anchorTime - timing.chunkLength, timing.anchorTime + 0.00001);

    record.forwardStart = backStart;
    MediaReadOptions options;
    options.cancellation = cancellation;
    FrameReader reader(clip.asset, clip.track, options);

    ProgressSteps progress(progressCallback);
    // Proxies read and not yet followed backwards (the frames before the anchor,
    // then the chunks read and those still to be followed) stay within one chunk's
    // worth.
    const std::size_t mostHeld = static_cast<std::size_t>(std::ceil(timing.chunkLength / timing.sampleInterval)) + 1;
    std::vector<Proxy> buffer;
    std::vector<MaskKeyframe> forward;
    std::optional<MaskKeyframe> anchorKey;
    std::optional<Follower> forwardFollower;
    std::optional<BackwardChunks> backwardChunks;
    bool backwardLost = false, forwardLost = false;
    // Progress counts the seconds read forwards from the read's start and those
    // read backwards from it, as one fraction of the clip.
    auto backwardCovered = [&] { return backwardChunks ? backwardChunks->covered() : 0.0; };

    // The last buffered proxy becomes the anchor frame: the follower starts on it, and
    // the backward direction follows the rest of the buffer and then reads and
    // follows the chunks before the forward read while that read goes on.
    auto startAtAnchor = [&] {
        Proxy anchor = std::move(buffer.back());
        buffer.pop_back();
        const Follower follower =
            Follower::start(ProxyView::of(anchor), anchorMask, clip.orientation, timing.sampleInterval);
        forwardFollower = follower;
        anchorKey = MaskKeyframe{anchor.time, anchorMask.centerX, anchorMask.centerY, 1};
        backwardChunks.emplace(clip, follower, buffer, backStart, mostHeld, cancellation);
    };

    readRange(reader, backStart, timing.clipEnd, timing, cancellation, [&](Proxy&& proxy) {
        progress.report((proxy.time - backStart + backwardCovered()) / length);
        record.takenTimes.push_back(proxy.time);
        if (!anchorKey) {
            if (proxy.time <= timing.anchorTime + 0.00001 || buffer.empty()) {
                buffer.push_back(std::move(proxy));
                record.mostBuffered = std::max(record.mostBuffered, buffer.size());
                return true;
            }
            startAtAnchor();
        }
        const std::optional<Pose> pose = search(*forwardFollower, ProxyView::of(proxy));
        if (!pose) {
            forwardLost = true;
            return false;
        }
        forward.push_back(keyframe(*pose, proxy.time, proxy.width, proxy.height, clip.orientation));
        return true;
    });
    if (!anchorKey) {
        if (buffer.empty()) throw Problem("No frame near the playhead.");
        startAtAnchor();
    }

    // The rest of the backward chunks, reported as they are read.
    const double forwardCovered = timing.clipEnd - backStart;
    for (bool ended = false; !ended;) {
        const double covered = backwardChunks->waitForMore(backwardCovered(), ended);
        progress.report((forwardCovered + covered) / length);
    }
    const std::vector<MaskKeyframe> backward = backwardChunks->finish(backwardLost, record);
    throwIfCancelled(cancellation);

    std::vector<MaskKeyframe> samples(backward.rbegin(), backward.rend());
    const std::size_t anchorAt = samples.size();
    samples.push_back(*anchorKey);
    samples.insert(samples.end(), forward.begin(), forward.end());
    if (samples.size() < 2) throw Problem(kLost);
    const double span = samples.back().seconds - samples.front().seconds;
    if (span < std::min(0.22, length - 1.25 / timing.frameRate)) throw Problem(kLost);

    MaskTrack result;
    result.start = timing.clipStart;
    result.end = timing.clipEnd;
    result.lostBefore = backwardLost || samples.front().seconds > timing.clipStart + 1.75 * timing.sampleInterval;
    result.lostAfter = forwardLost || samples.back().seconds < timing.clipEnd - 1.75 * timing.sampleInterval;
    result.anchor = anchorKey->seconds;
    smooth(samples, anchorAt);
    result.samples = std::move(samples);
    result = thinnedTrack(result);
    if (!isValid(result)) throw Problem("Cannot save this track. Choose another anchor.");

    progress.finish();
    LocalMask tracked = anchorMask;
    tracked.track = std::move(result);
    return tracked;
}

}  // namespace kelmo::MaskTracker
