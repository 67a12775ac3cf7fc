#pragma once
// Internal to the media layer: one track of an asset opened for decoding on a
// demuxer of its own, the other streams discarded, its decoder made from the
// stream's parameters and opened, with a packet and a frame to decode through. The
// picture reader and the sound reader each are one.
#include "platform/media/FFmpegSupport.h"
#include "platform/media/MediaAsset.h"

#include <memory>

#include "platform/core/LiveCount.h"

namespace kelmo::media {

struct TrackDecoder {
    std::unique_ptr<Demuxer> demuxer;
    AVStream* stream = nullptr;
    int streamIndex = 0;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    LiveCount<TrackDecoder> live;

    TrackDecoder() = default;
    ~TrackDecoder();
    TrackDecoder(const TrackDecoder&) = delete;
    TrackDecoder& operator=(const TrackDecoder&) = delete;

    // Opens `track` of `asset`, which must be of `kind`, reading through `stop`. A
    // video decoder gets the pixel limit and `threads` threads (0: the decoder's
    // choice), pictures over the limits being refused first; a sound decoder the
    // library's defaults. A `niceness` above 0 opens the decoder on a thread that
    // much below the caller, so the threads the decoder starts there run below it
    // for their whole life (an export's, below the encoder's). Throws Problem (undecodable for another kind or a codec
    // without a decoder, unreadable for a track the file does not have, too large)
    // or Cancelled.
    void openTrack(const MediaAsset& asset, const MediaTrack& track, MediaKind kind,
                   const std::shared_ptr<MediaStop>& stop, int threads = 0, int niceness = 0);
};

}  // namespace kelmo::media
