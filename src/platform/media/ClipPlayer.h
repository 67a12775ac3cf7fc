#pragma once
// Plays a clip in real time: decodes its pictures ahead on a thread of its own,
// converted to working-space pixels at a bounded long edge and turned upright as
// posters are, keeps the clip's time, and plays its sound through an AudioOutput. The
// caller looks for a new frame for the current time as often as it likes and decides
// what to do with it; frames it is too slow for are skipped, never queued. A decoder
// that falls behind the clock drops the frames no other frame refers to until its
// pictures are ahead again, so the pictures catch up with the time instead of
// drifting behind it.
//
// Opening happens on the player's own thread, so open() returns at once: problems
// arrive as the failed status with the media layer's sentence. The file is opened
// only through MediaAsset::open (a local regular file, the QuickTime / MPEG-4 demuxer,
// no data references, pixel limits).
//
// Time: the clock stands still at the seek time until the first frames there are
// decoded (kWaitingFrames of them, or all there are), then runs steadily; while sound plays it follows the sound's played
// position. Reaching the forward end time pauses the player there and reports the end
// once. Every member is called from one thread (the caller's); the decoding threads
// touch nothing the caller sees except under the player's lock.
#include "platform/core/Url.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/Clock.h"
#include "platform/media/AudioOutput.h"
#include "platform/media/FloatRGBABuffer.h"
#include "platform/media/FrameConversion.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/MediaTime.h"

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelmo {

// One decoded picture handed out for showing.
struct ClipFrame {
    // Float RGBA in the working space, straight alpha, with the clip's colour tags.
    std::shared_ptr<const FloatRGBABuffer> picture;
    // When it is to be shown: its presentation time in seconds of the player's time
    // line (the clip's own time for a single clip).
    double seconds = 0;
    // The segment it belongs to, and its presentation time in that segment's clip.
    std::size_t segment = 0;
    double sourceSeconds = 0;
    // When it stops being shown (its time plus its duration, within its segment);
    // infinity when not known. A picture handed out after this is late by a frame.
    double until = std::numeric_limits<double>::infinity();
};

// One stretch of a clip placed on the player's time line: the clip's frames of
// `source` are shown from player second `start` on, one after the other. A player of
// several segments plays them back to back as one time line (a timeline's cuts).
struct PlaybackSegment {
    Url file;
    std::optional<MediaAsset> asset;  // opened already; else opened from `file` on the player's thread
    MediaTimeRange source;            // the clip's time shown; invalid: the whole video track
    double start = 0;                 // player seconds at which the segment begins
};

class ClipPlayer {
public:
    enum class Status {
        waiting,  // asked to play, the frame at the seek time not decoded yet
        playing,
        paused,
        // The clip cannot be played (see failure()): it did not open, which lasts, or
        // its pictures failed before the first one at the last seek time, which the
        // next seek leaves (and play, which tries that seek again).
        failed,
    };
    // What happened while playing, reported once each.
    enum class Event {
        ended,        // the forward end time was reached; the player paused there
        interrupted,  // the clip's data broke off or failed to decode before the end
    };
    struct Options {
        double longEdge = 1600;              // pictures fit within this long edge (0: full size)
        std::shared_ptr<AudioOutput> audio;  // none: no sound
        const Clock* clock = nullptr;        // the system clock when null
        int threads = 0;                     // decoder threads; 0 lets the decoder choose
        // Whether a decoder that falls behind the clock drops unreferenced frames to
        // catch up; a caller that steps the clock to each frame's time and waits for
        // that frame (a test, a benchmark's stepping) turns it off.
        bool catchUp = true;
        // The conversion of each segment's pictures, given its video track; empty: the
        // track's natural size fitted within longEdge, turned upright.
        std::function<ConversionOptions(const MediaTrack&)> conversion;
        // Fills `feed` with the sound from player second `from` to `to`, on a thread
        // of its own, returning when done, when the feed closes or when `cancel` is
        // cancelled; empty: the first audio track of a single clip.
        std::function<void(double from, double to, AudioFeed& feed, const CancellationToken& cancel)> sound;
    };
    // At most this many decoded frames wait to be handed out.
    static constexpr std::size_t kWaitingFrames = 3;

    // A player for the clip at `url`, paused at time 0 until seek and play.
    static std::unique_ptr<ClipPlayer> open(const Url& url, Options options);
    static std::unique_ptr<ClipPlayer> open(const Url& url) { return open(url, Options{}); }
    // A player of segments played back to back (non-empty, in time order, each
    // beginning where the one before ends), paused at time 0; its end time is the last
    // segment's end. Clips are opened on the player's thread only through
    // MediaAsset::open. While a segment plays, the next one's reader is opened, so the
    // cut costs no open.
    static std::unique_ptr<ClipPlayer> openSegments(std::vector<PlaybackSegment> segments, Options options);

    virtual ~ClipPlayer() = default;

    // Where forward playback pauses and reports the end; by default the clip's duration.
    virtual void setEndTime(double seconds) = 0;
    // Moves to exactly `seconds` (zero tolerance): the first frame handed out is the
    // one shown at that time. Waiting frames are dropped.
    virtual void seek(double seconds) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Silences the sound (volume 0) while its stream keeps running, so the time never jumps.
    virtual void setMuted(bool muted) = 0;

    virtual Status status() const = 0;
    // The failed status's sentence.
    virtual std::optional<std::string> failure() const = 0;
    // The clip's time now, in seconds.
    virtual double currentTime() const = 0;
    // The newest waiting frame shown at or before `seconds` that was not handed out
    // yet; the older waiting frames are dropped with it.
    virtual std::optional<ClipFrame> newFrame(double seconds) = 0;
    // The oldest event not taken yet.
    virtual std::optional<Event> takeEvent() = 0;
};

}  // namespace kelmo
