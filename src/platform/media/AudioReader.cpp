#include "platform/media/AudioReader.h"

#include "platform/core/Problem.h"
#include "platform/media/FFmpegSupport.h"
#include "platform/media/MediaErrors.h"
#include "platform/media/MediaFile.h"
#include "platform/media/TrackDecoder.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <cmath>
#include <limits>

namespace kelmo {

using namespace media;

namespace {
constexpr double kPreroll = 0.1;  // seconds
}

struct AudioReader::State : TrackDecoder {
    MediaAsset asset;
    MediaTrack track;
    std::shared_ptr<MediaStop> stop;
    SwrContext* resampler = nullptr;
    // What the resampler was made for; a frame of another kind makes a new one.
    AVChannelLayout inLayout{};
    int inRate = 0;
    int inFormat = -1;

    std::int64_t rangeStart = std::numeric_limits<std::int64_t>::min();  // in output samples
    std::int64_t rangeEnd = std::numeric_limits<std::int64_t>::max();
    std::optional<std::int64_t> position;  // of the next output sample
    bool demuxDone = false, decoderDone = false, drained = false, positioned = false;
    bool readAny = false;  // whether the demuxer has moved from where it opened
    int failedPackets = 0;
    std::int64_t priming = 0;  // unstated encoder delay, in output samples
    // A bare ADTS stream's packets carry no times, so a seek by time would leave
    // nothing to tell where decoding resumed: it seeks to a byte offset whose time
    // probing noted instead, and counts its samples on from there.
    bool untimed = false;
    std::int64_t resumeAt = 0;  // output sample of the packet reading resumes at

    State(const MediaAsset& a, const MediaTrack& t, const MediaReadOptions& options)
        : asset(a), track(t), stop(std::make_shared<MediaStop>(options)) {}

    ~State() {
        swr_free(&resampler);
        av_channel_layout_uninit(&inLayout);
    }

    const std::string& name() const { return asset.name(); }

    static std::int64_t samplesAt(const MediaTime& time) {
        if (time.isNegativeInfinity()) return std::numeric_limits<std::int64_t>::min();
        if (time.isPositiveInfinity() || !time.isValid()) return std::numeric_limits<std::int64_t>::max();
        return static_cast<std::int64_t>(std::llround(time.seconds() * kSampleRate));
    }

    void makeResampler(const AVFrame* f) {
        if (resampler && inRate == f->sample_rate && inFormat == f->format &&
            av_channel_layout_compare(&inLayout, &f->ch_layout) == 0)
            return;
        swr_free(&resampler);
        av_channel_layout_uninit(&inLayout);
        AVChannelLayout in{};
        if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || f->ch_layout.nb_channels <= 0)
            av_channel_layout_default(&in, std::max(f->ch_layout.nb_channels, 1));
        else if (av_channel_layout_copy(&in, &f->ch_layout) < 0)
            throw std::bad_alloc();
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        const int made = swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT, kSampleRate, &in,
                                             static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
        // Mono goes to both channels at full level (the default matrix would lower it
        // by 3 dB); other layouts take libswresample's default down-mix.
        const double monoToBoth[2] = {1.0, 1.0};
        const bool matrixSet = made >= 0 && (in.nb_channels != 1 || swr_set_matrix(resampler, monoToBoth, 1) >= 0);
        const bool ready = made >= 0 && matrixSet && swr_init(resampler) >= 0;
        av_channel_layout_uninit(&in);
        if (!ready) throw Problem(asset.file()->undecodable());
        // The frame's layout as the decoder gives it (an unspecified order too): a
        // resampler made again for the next frame would drop the samples it holds, and
        // the sound would fall behind by that much a frame.
        if (av_channel_layout_copy(&inLayout, &f->ch_layout) < 0) throw std::bad_alloc();
        inRate = f->sample_rate;
        inFormat = f->format;
    }

    // Feeds the decoder one packet of the track, or starts draining it at the end of
    // the data.
    void feed() {
        for (;;) {
            const int read = av_read_frame(demuxer->context(), packet);
            readAny = true;
            if (read < 0) {
                stop->throwIfStopped(name());
                avcodec_send_packet(codec, nullptr);
                demuxDone = true;
                return;
            }
            if (packet->stream_index != streamIndex) {
                av_packet_unref(packet);
                continue;
            }
            const int sent = avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
            if (sent < 0 && sent != AVERROR(EAGAIN)) {
                stop->throwIfStopped(name());
                if (++failedPackets > 16) demuxer->fail(true);
                continue;
            }
            failedPackets = 0;
            return;
        }
    }

    // The next decoded frame, converted: its samples and its output position.
    std::optional<AudioBlock> convertNext() {
        for (;;) {
            stop->throwIfStopped(name());
            if (decoderDone) return drain();
            const int received = avcodec_receive_frame(codec, frame);
            if (received == 0) {
                AudioBlock block = convert(frame);
                av_frame_unref(frame);
                if (!block.samples.empty()) return block;
                continue;
            }
            if (received == AVERROR_EOF) {
                decoderDone = true;
                continue;
            }
            if (received != AVERROR(EAGAIN)) {
                // A damaged frame: skip it like a damaged packet.
                if (++failedPackets > 16) demuxer->fail(true);
                continue;
            }
            if (demuxDone) {
                decoderDone = true;
                continue;
            }
            feed();
        }
    }

    AudioBlock convert(const AVFrame* f) {
        makeResampler(f);
        if (!position) {
            // The first frame after a seek places the stream; later blocks follow on.
            std::int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
            // A raw sound file's encoder delay (an MP3's LAME tag) moves its start
            // time past 0: its first audible sample is its time 0, as in a movie
            // whose edit list hides the priming.
            if (pts != AV_NOPTS_VALUE && asset.file()->demuxer() != "mov" && stream->start_time != AV_NOPTS_VALUE &&
                stream->start_time > 0)
                pts -= stream->start_time;
            const MediaTime at = mediaTime(pts, stream->time_base);
            // A bare ADTS stream's priming comes out as sound before time 0, and is
            // dropped as lying before the sound's first sample.
            position = (at.isNumeric() ? samplesAt(at) : resumeAt) - priming;
        }
        const int room = swr_get_out_samples(resampler, f->nb_samples);
        AudioBlock block;
        block.start = *position;
        if (room <= 0) return block;
        block.samples.resize(static_cast<std::size_t>(room) * kChannels);
        std::uint8_t* out[] = {reinterpret_cast<std::uint8_t*>(block.samples.data())};
        const int got = swr_convert(resampler, out, room, const_cast<const std::uint8_t**>(f->extended_data),
                                    f->nb_samples);
        if (got < 0) throw Problem(asset.file()->undecodable());
        block.samples.resize(static_cast<std::size_t>(got) * kChannels);
        *position += got;
        return block;
    }

    // What the resampler still holds at the end of the sound.
    std::optional<AudioBlock> drain() {
        if (drained || !resampler || !position) return std::nullopt;
        drained = true;
        const int room = swr_get_out_samples(resampler, 0);
        if (room <= 0) return std::nullopt;
        AudioBlock block;
        block.start = *position;
        block.samples.resize(static_cast<std::size_t>(room) * kChannels);
        std::uint8_t* out[] = {reinterpret_cast<std::uint8_t*>(block.samples.data())};
        const int got = swr_convert(resampler, out, room, nullptr, 0);
        if (got <= 0) return std::nullopt;
        block.samples.resize(static_cast<std::size_t>(got) * kChannels);
        *position += got;
        return block;
    }

    // Moves an untimed stream to the last noted packet at or before `time`; a fresh
    // demuxer asked for the start stays where it stands.
    void seekUntimed(const MediaTime& time) {
        const std::vector<ByteSeekPoint>* points = track.seekPoints.get();
        const ByteSeekPoint* chosen = nullptr;
        if (points)
            for (const ByteSeekPoint& p : *points) {
                if (p.time > time) break;
                chosen = &p;
            }
        const bool first = !chosen || chosen == &points->front();
        if (first && !readAny) return;
        if (av_seek_frame(demuxer->context(), -1, chosen ? chosen->offset : 0, AVSEEK_FLAG_BYTE) < 0)
            demuxer->fail(false);
        readAny = true;
        resumeAt = chosen ? samplesAt(chosen->time) : 0;
    }

    void seekTo(std::int64_t sample) {
        stop->throwIfStopped(name());
        // Decoders of overlapping transforms (AAC, Opus) need the packets before a
        // point to give it right: reading starts a little earlier, and the samples
        // before the range start are dropped.
        const double seconds =
            sample == std::numeric_limits<std::int64_t>::min() ? 0.0 : double(sample) / kSampleRate - kPreroll;
        const std::int64_t ts = ticksFloor(MediaTime::fromSeconds(std::max(seconds, 0.0)), stream->time_base);
        // Raw streams without an index cannot always seek by time; a fresh demuxer
        // already stands at the start, and byte 0 is the start otherwise.
        const bool atStart = !readAny && ts <= 0;
        resumeAt = 0;
        if (untimed) {
            seekUntimed(MediaTime::fromSeconds(std::max(seconds, 0.0)));
        } else if (!atStart && av_seek_frame(demuxer->context(), streamIndex, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
                   av_seek_frame(demuxer->context(), streamIndex, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0 &&
                   av_seek_frame(demuxer->context(), -1, 0, AVSEEK_FLAG_BYTE) < 0) {
            demuxer->fail(false);
        }
        avcodec_flush_buffers(codec);
        swr_free(&resampler);
        position.reset();
        demuxDone = decoderDone = drained = false;
        positioned = true;
    }
};

AudioReader::AudioReader(const MediaAsset& asset, const MediaTrack& track, const MediaReadOptions& options)
    : state_(std::make_unique<State>(asset, track, options)) {
    State& s = *state_;
    s.openTrack(asset, track, MediaKind::audio, s.stop);
    // Taken from probing: a fresh raw-stream demuxer knows nothing of the codec yet.
    s.priming = track.priming.isNumeric() ? State::samplesAt(track.priming) : 0;
    s.untimed = asset.file()->demuxer() == "aac";
}

AudioReader::~AudioReader() = default;

const MediaTrack& AudioReader::track() const { return state_->track; }

void AudioReader::cancel() { state_->stop->cancel(); }

void AudioReader::startReading(const MediaTimeRange& range) {
    State& s = *state_;
    if (range.isValid()) {
        s.rangeStart = State::samplesAt(range.start);
        s.rangeEnd = State::samplesAt(range.end());
    } else {
        s.rangeStart = std::numeric_limits<std::int64_t>::min();
        s.rangeEnd = std::numeric_limits<std::int64_t>::max();
    }
    // Priming that was taken out of the sound's time stays out of its samples.
    if (s.priming > 0) s.rangeStart = std::max<std::int64_t>(s.rangeStart, 0);
    s.seekTo(s.rangeStart);
}

std::optional<AudioBlock> AudioReader::nextBlock() {
    State& s = *state_;
    s.stop->throwIfStopped(s.name());
    if (!s.positioned) startReading();
    for (;;) {
        std::optional<AudioBlock> block = s.convertNext();
        if (!block) return std::nullopt;
        const std::int64_t begin = block->start;
        const std::int64_t end = begin + static_cast<std::int64_t>(block->frameCount());
        if (begin >= s.rangeEnd) return std::nullopt;
        if (end <= s.rangeStart) continue;
        // Cut to the range.
        const std::int64_t from = std::max(begin, s.rangeStart), to = std::min(end, s.rangeEnd);
        if (from > begin || to < end) {
            std::vector<float> kept(block->samples.begin() + (from - begin) * kChannels,
                                    block->samples.begin() + (to - begin) * kChannels);
            block->samples = std::move(kept);
            block->start = from;
        }
        return block;
    }
}

}  // namespace kelmo
