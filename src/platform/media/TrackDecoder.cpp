/*
 * Opens one track for decoding in steps that each refuse bad input before the next: kind, index,
 * picture size, codec, then the decoder itself. Whatever was made before a throw stays in the
 * members, and the destructor frees it. The counter behind liveDecoders() is a member too, so it
 * follows the lifetime of each TrackDecoder.
 */
#include "platform/media/TrackDecoder.h"

#include "platform/core/Problem.h"
#include "platform/dispatch/ThreadPriority.h"
#include "platform/media/MediaCounts.h"
#include "platform/media/MediaErrors.h"
#include "platform/media/MediaFile.h"

#include <new>

namespace kelmo {
int liveDecoders() { return LiveCount<media::TrackDecoder>::now(); }
}  // namespace kelmo

namespace kelmo::media {

TrackDecoder::~TrackDecoder() {
    // These FFmpeg calls accept a null member, as after an open that failed early. The demuxer,
    // which owns the stream, is destroyed only after this body.
    avcodec_free_context(&codec);
    av_packet_free(&packet);
    av_frame_free(&frame);
}

void TrackDecoder::openTrack(const MediaAsset& asset, const MediaTrack& track, MediaKind kind,
                             const std::shared_ptr<MediaStop>& stop, int threads, int niceness) {
    const std::string& name = asset.name();
    stop->throwIfStopped(name);
    if (track.kind != kind) throw Problem(asset.file()->undecodable());
    demuxer = std::make_unique<Demuxer>(asset.file(), stop);
    AVFormatContext* format = demuxer->context();
    // The index was found by an earlier probe, while this demuxer opens the file anew, so it is
    // checked against the streams present now.
    if (track.index < 0 || static_cast<unsigned>(track.index) >= format->nb_streams)
        throw Problem(asset.file()->unreadable());
    streamIndex = track.index;
    stream = format->streams[track.index];
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (static_cast<int>(i) != streamIndex) format->streams[i]->discard = AVDISCARD_ALL;

    const AVCodecParameters* par = stream->codecpar;
    const bool video = kind == MediaKind::video;
    // The probe's size (after its decoders looked at the stream) and the header's;
    // the decoder carries the same limit for pictures that grow later.
    if (video && (!pictureWithinLimits(track.pixelWidth, track.pixelHeight) ||
                  ((par->width || par->height) && !pictureWithinLimits(par->width, par->height))))
        throw Problem(MediaErrors::tooLarge(name));
    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    if (!decoder) throw Problem(asset.file()->undecodable());
    codec = avcodec_alloc_context3(decoder);
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (!codec || !packet || !frame) throw std::bad_alloc();
    if (avcodec_parameters_to_context(codec, par) < 0) throw Problem(asset.file()->undecodable());
    // Tells the decoder the unit of the packets' timestamps, which codecpar doesn't carry.
    codec->pkt_timebase = stream->time_base;
    AVDictionary* options = video ? decoderOptions(threads) : nullptr;
    // avcodec_open2 replaces the dictionary with the entries it did not use, so the guard holds
    // the variable's address and frees whatever is there at the end.
    const std::unique_ptr<AVDictionary*, void (*)(AVDictionary**)> freeOptions(&options, av_dict_free);
    // The decoder starts its threads here, at the priority of the thread that opens it.
    int opened = -1;
    const auto open = [&] { opened = avcodec_open2(codec, decoder, &options); };
    // The result is read right after, so runLowered must have finished the call when it returns.
    if (niceness > 0) runLowered(niceness, open);
    else open();
    if (opened < 0) throw Problem(asset.file()->undecodable());
}

}  // namespace kelmo::media
