/*
 * Walks through a file with a demuxer of its own and hands out one audio track's packets
 * undecoded. The constructor checks the track and mutes the other streams, `startReading` turns
 * the range into ticks of the stream's time base and goes back to the start, and `nextPacket`
 * filters and shifts what it reads. All of them work on one `State`, whose `done` flag holds until
 * the next `startReading`.
 */
#include "platform/media/AudioPacketReader.h"

#include "platform/core/Problem.h"
#include "platform/media/FFmpegSupport.h"
#include "platform/media/MediaErrors.h"
#include "platform/media/MediaFile.h"
#include "platform/media/PacketAccess.h"

namespace kelmo {

using namespace media;

struct AudioPacketReader::State {
    MediaAsset asset;
    MediaTrack track;
    std::shared_ptr<MediaStop> stop;
    std::unique_ptr<Demuxer> demuxer;
    // Points into the demuxer's context, so it is good only as long as `demuxer` lives.
    AVStream* stream = nullptr;
    AVPacket* packet = nullptr;
    MediaTimeRange range;
    bool ranged = false;          // only the packets meeting a range, shifted to its start
    std::int64_t startTicks = 0;  // the range's start in the stream's time base
    std::int64_t endTicks = INT64_MAX;
    bool done = false;

    State(const MediaAsset& a, const MediaTrack& t, const MediaReadOptions& options)
        : asset(a), track(t), stop(std::make_shared<MediaStop>(options)) {}
    // Runs also when the reader's constructor throws, as `state_` is complete by then; a null
    // packet is allowed.
    ~State() { av_packet_free(&packet); }
};

AudioPacketReader::AudioPacketReader(const MediaAsset& asset, const MediaTrack& track, const MediaReadOptions& options)
    : state_(std::make_unique<State>(asset, track, options)) {
    State& s = *state_;
    s.stop->throwIfStopped(asset.name());
    if (track.kind != MediaKind::audio) throw Problem(asset.file()->unreadable());
    s.demuxer = std::make_unique<Demuxer>(asset.file(), s.stop);
    AVFormatContext* format = s.demuxer->context();
    // Must come before the stream is taken from the array, which has only `nb_streams` entries.
    if (track.index < 0 || unsigned(track.index) >= format->nb_streams) throw Problem(asset.file()->unreadable());
    s.stream = format->streams[track.index];
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (int(i) != track.index) format->streams[i]->discard = AVDISCARD_ALL;
    s.packet = av_packet_alloc();
    if (!s.packet) throw std::bad_alloc();
}

AudioPacketReader::~AudioPacketReader() = default;

const MediaTrack& AudioPacketReader::track() const { return state_->track; }

void AudioPacketReader::cancel() { state_->stop->cancel(); }

void AudioPacketReader::startReading(const MediaTimeRange& range) {
    State& s = *state_;
    s.stop->throwIfStopped(s.asset.name());
    s.range = range;
    s.done = false;
    // A range with an infinite start or duration counts as no range: every packet comes,
    // unshifted.
    s.ranged = range.isValid() && range.start.isNumeric() && range.duration.isNumeric();
    if (s.ranged) {
        s.startTicks = ticksFloor(range.start, s.stream->time_base);
        s.endTicks = ticksFloor(range.end(), s.stream->time_base);
    } else {
        s.startTicks = 0;
        s.endTicks = INT64_MAX;
    }
    // Packets are few and small: read from the start rather than trust a seek to land
    // before the first overlapping one.
    if (av_seek_frame(s.demuxer->context(), s.track.index, INT64_MIN, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
        avformat_seek_file(s.demuxer->context(), -1, INT64_MIN, 0, 0, 0);
}

std::optional<MediaPacket> AudioPacketReader::nextPacket() {
    State& s = *state_;
    while (!s.done) {
        s.stop->throwIfStopped(s.asset.name());
        if (av_read_frame(s.demuxer->context(), s.packet) < 0) {
            // A stop can also make the read fail; it must throw here and not pass for the end of
            // the track.
            s.stop->throwIfStopped(s.asset.name());
            s.done = true;
            break;
        }
        if (s.packet->stream_index != s.track.index) {
            av_packet_unref(s.packet);
            continue;
        }
        if (!s.ranged) {
            s.packet->stream_index = 0;
            s.packet->pos = -1;
            return PacketAccess::take(s.packet, s.stream->time_base);
        }
        const std::int64_t pts = s.packet->pts != AV_NOPTS_VALUE ? s.packet->pts : s.packet->dts;
        // A packet without a duration counts as one tick long, so one lying exactly on the range's
        // start is kept.
        const std::int64_t end = pts + std::max<std::int64_t>(s.packet->duration, 1);
        if (pts == AV_NOPTS_VALUE || end <= s.startTicks) {
            av_packet_unref(s.packet);
            continue;
        }
        // Takes packets to come in time order: the first at or past the end finishes the reading.
        if (pts >= s.endTicks) {
            av_packet_unref(s.packet);
            s.done = true;
            break;
        }
        // A packet that began before the range gets a negative time: with the range at 48,000, one
        // at 47,500 lasting 1,024 ticks is kept and moved to -500.
        if (s.packet->pts != AV_NOPTS_VALUE) s.packet->pts -= s.startTicks;
        if (s.packet->dts != AV_NOPTS_VALUE) s.packet->dts -= s.startTicks;
        s.packet->stream_index = 0;
        // The place in the source file means nothing in another one; -1 is FFmpeg's value for
        // unknown.
        s.packet->pos = -1;
        return PacketAccess::take(s.packet, s.stream->time_base);
    }
    return std::nullopt;
}

namespace media {
// The parameters still belong to the reader's stream, so the pointer must not outlive the reader.
const AVCodecParameters* PacketSource::parameters(const AudioPacketReader& reader) {
    return reader.state_->stream->codecpar;
}
}  // namespace media

}  // namespace kelmo
