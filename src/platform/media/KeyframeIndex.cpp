/*
 * Lists when a stream's keyframes are shown, starting from the decode times in the demuxer's
 * index. For intra-only codecs those times are used as they are; otherwise each keyframe is sought
 * and its packet read for the presentation time. That second road moves the demuxer's read
 * position, so a caller must seek before reading on.
 */
#include "platform/media/KeyframeIndex.h"

#include <algorithm>

namespace kelmo::media {

namespace {

// Packets read after a seek before the keyframe's own packet is given up on. The
// movie demuxer seeks by presentation time, so a seek to a keyframe's decode time
// lands up to the stream's reorder delay before it.
constexpr int kPacketsPerSeek = 48;

// An unknown codec counts as not intra-only and takes the slower road through the packets.
bool intraOnly(const AVStream* stream) {
    const AVCodecDescriptor* codec = avcodec_descriptor_get(stream->codecpar->codec_id);
    return codec && (codec->props & AV_CODEC_PROP_INTRA_ONLY);
}

}  // namespace

std::vector<MediaTime> keyframePresentationTimes(Demuxer& demuxer, int streamIndex, const std::string& name) {
    AVFormatContext* format = demuxer.context();
    AVStream* stream = format->streams[streamIndex];
    std::vector<MediaTime> times;
    const int count = avformat_index_get_entries_count(stream);
    const bool sameAsDecodeTimes = intraOnly(stream);
    std::vector<std::int64_t> keys;
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
        if (entry && (entry->flags & AVINDEX_KEYFRAME) && !(entry->flags & AVINDEX_DISCARD_FRAME))
            keys.push_back(entry->timestamp);
    }
    if (sameAsDecodeTimes) {
        for (std::int64_t dts : keys) times.push_back(mediaTime(dts, stream->time_base));
        return times;
    }

    std::vector<AVDiscard> discards(format->nb_streams);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        discards[i] = format->streams[i]->discard;
        // Discarding the other streams lets the few packets allowed per seek go mostly to this
        // one.
        if (static_cast<int>(i) != streamIndex) format->streams[i]->discard = AVDISCARD_ALL;
    }
    AVPacket* packet = av_packet_alloc();
    if (!packet) throw std::bad_alloc();
    for (std::int64_t dts : keys) {
        demuxer.stop().throwIfStopped(name);
        if (av_seek_frame(format, streamIndex, dts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0) continue;
        for (int read = 0; read < kPacketsPerSeek && av_read_frame(format, packet) >= 0; ++read) {
            const bool ours = packet->stream_index == streamIndex;
            // Copied first, because unreferencing the packet resets its fields.
            const std::int64_t at = packet->dts, pts = packet->pts;
            av_packet_unref(packet);
            // For a key at 100, packets at 80 and 90 are passed over and the one at 100 gives the
            // time; if 110 follows 90 instead, the search ends and this key adds nothing.
            if (!ours || at == AV_NOPTS_VALUE || at < dts) continue;
            if (at == dts && pts != AV_NOPTS_VALUE) times.push_back(mediaTime(pts, stream->time_base));
            break;
        }
    }
    av_packet_free(&packet);
    for (unsigned i = 0; i < format->nb_streams; ++i) format->streams[i]->discard = discards[i];
    demuxer.stop().throwIfStopped(name);
    std::sort(times.begin(), times.end());
    // unique drops only neighbouring equals, so it relies on the sort before it.
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

}  // namespace kelmo::media
