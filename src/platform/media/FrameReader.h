#pragma once
// Decodes the frames of one video track of an asset, either at chosen times (the
// frame shown at a time, or any frame within a tolerance, seeking to the keyframe
// before and decoding forward) or one after another over a time range (playback,
// export, tracking). One reader is used by one thread at a time; cancel() may be
// called from any thread. Frame threading in the decoder keeps several frames in
// flight, so decoding goes on while the caller converts the frame it was given.
#include "platform/media/DecodedFrame.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/MediaReadOptions.h"
#include "platform/media/MediaTime.h"

#include <memory>
#include <optional>

namespace kelmo {

class FrameReader {
public:
    // Opens a decoder for `track` (a video track of `asset`). Throws Problem
    // (unreadable, too large, undecodable) or Cancelled.
    FrameReader(const MediaAsset& asset, const MediaTrack& track, const MediaReadOptions& options = {});
    ~FrameReader();
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    const MediaTrack& track() const;

    // The frame shown at `time`: with zero tolerances, the frame whose display
    // interval holds the time (the first frame for a time before it, the last frame
    // for a time inside its duration). With tolerances, the first frame met while
    // decoding forward whose time lies within [time − before, time + after], else
    // the frame shown at the time; an unbounded tolerance before the time gives the
    // frame shown at the time, or for a time past the end the last frame. Throws Problem with the no-frame sentence when no frame qualifies,
    // the undecodable sentence when decoding fails, or Cancelled.
    DecodedFrame frameAt(const MediaTime& time, const MediaTime& toleranceBefore = MediaTime::zero(),
                         const MediaTime& toleranceAfter = MediaTime::zero());

    // Sequential reading: frames whose display interval overlaps `range`, in
    // presentation order, starting with the one shown at the range's start. An
    // invalid range reads the whole track.
    void startReading(const MediaTimeRange& range = {});
    // The next frame, or none at the end of the range.
    std::optional<DecodedFrame> nextFrame();
    // While set, the decoder drops the frames no other frame refers to without
    // decoding them, so a player that fell behind its clock catches up at the cost of
    // those pictures; the frames handed out are whole frames either way. Takes effect
    // from the next packet on.
    void setDroppingUnreferenced(bool dropping);

    // Stops every read in progress and every later one with Cancelled.
    void cancel();
    // The token that stops the reads from now on, in place of the one the options
    // gave: a reader kept for many requests takes each request's own. Called by the
    // thread that reads, between reads.
    void setCancellation(const CancellationToken& token);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kelmo
