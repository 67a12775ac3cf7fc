#include "framing/MaskTrackerClip.h"

#include "platform/core/Problem.h"
#include "platform/media/FrameReadAhead.h"
#include "records/FileKinds.h"

#include <algorithm>
#include <cmath>

namespace kelmo::MaskTracker {

ClipTiming clipTiming(double duration, const std::optional<ClipRange>& trim, double nominalFrameRate,
                      double requestedTime) {
    ClipTiming t;
    t.duration = duration;
    t.clipStart = trim ? trim->start : 0;
    t.clipEnd = trim ? trim->end : duration;
    const bool finite = std::isfinite(duration) && std::isfinite(t.clipStart) && std::isfinite(t.clipEnd);
    if (!finite || t.clipStart < 0 || t.clipEnd > duration + 0.0001 || !(t.clipStart < t.clipEnd))
        throw Problem("Check clip timing.");
    t.frameRate = std::isfinite(nominalFrameRate) && nominalFrameRate > 0 ? nominalFrameRate : 30;
    t.stride = static_cast<std::int64_t>(std::round(t.frameRate / 30));
    t.sampleInterval = static_cast<double>(std::max<std::int64_t>(t.stride, 1)) / t.frameRate;
    t.anchorTime = std::max(t.clipStart, std::min(requestedTime, t.clipEnd - 0.5 / t.frameRate));
    t.chunkLength = std::min(10.0, 140 * t.sampleInterval);
    return t;
}

Orientation orientation(const TrackTransform& T, const MediaSize& natural) {
    const MediaRect R = T.apply(MediaRect{0, 0, natural.width, natural.height});
    TrackTransform size;
    size.a = natural.width;
    size.d = natural.height;
    TrackTransform move;
    move.tx = -R.x;
    move.ty = -R.y;
    TrackTransform unit;
    unit.a = 1 / std::max(R.width, 1.0);
    unit.d = 1 / std::max(R.height, 1.0);
    Orientation o;
    o.toDisplay = size.then(T).then(move).then(unit);
    o.toSource = o.toDisplay.inverted().value_or(TrackTransform{});
    return o;
}

OpenedClip openClip(const Frame& frame, double time, const CancellationToken& cancellation) {
    throwIfCancelled(cancellation);
    if (!frame.url.isFileURL() || !clipExtensions().count(lowercaseExtension(frame.url.path())) ||
        !std::isfinite(time))
        throw Problem("Pause on a video frame to track a mask.");
    MediaReadOptions options;
    options.cancellation = cancellation;
    MediaAsset asset = MediaAsset::open(frame.url, options);
    const MediaTrack* video = asset.firstVideoTrack();
    if (!video) throw Problem("No readable video track.");
    const ClipTiming timing = clipTiming(asset.duration().seconds(), frame.trim, video->nominalFrameRate, time);
    Orientation o = orientation(video->preferredTransform, video->naturalSize);
    std::vector<double> keyframes;
    for (const MediaTime& t : asset.keyframeTimes(*video, options)) keyframes.push_back(t.seconds());
    return OpenedClip{std::move(asset), *video, timing, o, std::move(keyframes)};
}

double readStart(const std::vector<double>& keyframes, double clipStart, double earliest, double latest) {
    if (!(earliest > clipStart)) return clipStart;
    const auto key = std::lower_bound(keyframes.begin(), keyframes.end(), earliest);
    return key != keyframes.end() && *key <= latest ? *key : earliest;
}

bool FrameSelection::take(double t) {
    const bool taken = t > last_ + 0.00001 && std::isfinite(t) && t >= from_ - 0.00001 && t < to_ - 0.00001 &&
                       (t - last_ >= 0.95 * interval_ || std::abs(t - anchor_) < 0.51 * interval_);
    if (taken) last_ = t;
    return taken;
}

void readRange(FrameReader& reader, double from, double to, const ClipTiming& timing,
               const CancellationToken& cancellation, const std::function<bool(Proxy&&)>& consume) {
    // A microsecond late, so that a start on a keyframe's time does not round to a
    // tick before it and make the reader seek back a whole group of pictures.
    // The frames are decoded on a thread of their own, so that making proxies and
    // following them here never holds up the decoder.
    FrameReadAhead frames(reader, MediaTimeRange::fromSeconds(from + 0.000001, to));
    throwIfCancelled(cancellation);
    FrameSelection selection(from, to, timing.anchorTime, timing.sampleInterval);
    double lastEnd = -std::numeric_limits<double>::infinity();
    while (std::optional<DecodedFrame> frame = frames.next()) {
        const double t = frame->seconds();
        const double length = frame->duration().isNumeric() ? frame->duration().seconds() : 1 / timing.frameRate;
        lastEnd = std::max(lastEnd, t + length);
        if (selection.take(t)) {
            if (!consume(lumaProxy(*frame, std::max(from, t)))) return;
        }
        throwIfCancelled(cancellation);
    }
    // The reader ends a damaged or cut-off track at its last whole sample; frames
    // that stop well before both the range's end and the track's own end mean the
    // rest of the range could not be read.
    const MediaTrack& track = reader.track();
    double expected = to;
    if (track.timeRange.isValid() && track.timeRange.end().isNumeric())
        expected = std::min(expected, track.timeRange.end().seconds());
    const double slack = std::max(2.5 / timing.frameRate, 0.1);
    if (expected - from > slack && lastEnd < expected - slack) throw Problem("Couldn’t read this whole range.");
}

}  // namespace kelmo::MaskTracker
