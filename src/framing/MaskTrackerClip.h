#pragma once
// Opening a clip for tracking and reading it in time ranges: the checks on the
// request, the run's timing (trimmed range, frame rate, sample spacing, anchor
// and chunk length), the orientation between the encoded and the displayed frame,
// and the frame selection that keeps about 30 proxies a second and always the
// frames next to the anchor.
#include "framing/MaskTrackerProxy.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/media/FrameReader.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/TrackTransform.h"
#include "records/Frame.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace kelmo::MaskTracker {

struct ClipTiming {
    double duration = 0;
    double clipStart = 0;
    double clipEnd = 0;
    double frameRate = 30;       // the track's nominal rate, or 30 when it states none
    std::int64_t stride = 1;     // frames per tracked sample (0 below 15 fps)
    double sampleInterval = 0;   // max(stride, 1) ÷ frame rate
    double anchorTime = 0;       // the requested time kept inside the clip
    double chunkLength = 0;      // seconds read per backward chunk
};

// Throws "Check clip timing." unless duration, start and end are finite, the start
// is not negative, the end at most 0.0001 s past the duration and after the start.
ClipTiming clipTiming(double duration, const std::optional<ClipRange>& trim, double nominalFrameRate,
                      double requestedTime);

// Maps between fractions of the encoded frame and of the displayed frame (both
// with y from the top).
struct Orientation {
    TrackTransform toDisplay;
    TrackTransform toSource;
};

Orientation orientation(const TrackTransform& preferredTransform, const MediaSize& naturalSize);

struct OpenedClip {
    MediaAsset asset;
    MediaTrack track;  // the first video track
    ClipTiming timing;
    Orientation orientation;
    std::vector<double> keyframes;  // presentation times of the track's keyframes, ascending
};

// Throws "Pause on a video frame to track a mask." for a URL that is not a clip
// file or a time that is not finite, "No readable video track.", the timing's
// sentence, media Problems unchanged, or Cancelled.
OpenedClip openClip(const Frame& frame, double time, const CancellationToken& cancellation);

// Where a read that reaches back at most to `earliest` starts: `clipStart` when
// `earliest` lies at or before it; else the first keyframe from `earliest` up to
// `latest`, so that the read decodes no frame before its start; else `earliest`.
double readStart(const std::vector<double>& keyframes, double clipStart, double earliest, double latest);

// Which frames of a range read become proxies: a frame inside [from, to) (with a
// 0.00001 s margin) that lies at least 0.95 sample intervals after the last one
// taken, or within 0.51 intervals of the anchor.
class FrameSelection {
public:
    FrameSelection(double from, double to, double anchorTime, double sampleInterval)
        : from_(from), to_(to), anchor_(anchorTime), interval_(sampleInterval) {}
    // Whether the frame at t is taken; a taken frame becomes the last one.
    bool take(double t);

private:
    double from_, to_, anchor_, interval_;
    double last_ = -std::numeric_limits<double>::infinity();
};

// Reads [from, to] with `reader` and hands each selected frame's proxy, in time
// order, to `consume`, which returns false to stop the read. A proxy's time is
// the frame's time, or `from` for a frame up to 0.00001 s before it. Throws
// "Couldn’t read this whole range." when the frames end early, the proxy's
// sentences, media Problems, or Cancelled (checked after every frame).
void readRange(FrameReader& reader, double from, double to, const ClipTiming& timing,
               const CancellationToken& cancellation, const std::function<bool(Proxy&&)>& consume);

}  // namespace kelmo::MaskTracker
