#include "platform/media/FrameReader.h"

#include "platform/core/Problem.h"
#include "platform/media/FFmpegSupport.h"
#include "platform/media/FrameAccess.h"
#include "platform/media/MediaErrors.h"
#include "platform/media/TrackDecoder.h"

#include <deque>

namespace kelmo {

using namespace media;

struct FrameReader::State : TrackDecoder {
    MediaAsset asset;
    MediaTrack track;
    std::shared_ptr<MediaStop> stop;
    MediaTime nominalDuration;

    std::deque<DecodedFrame> pending;  // decoded and not yet handed on, in presentation order
    std::optional<DecodedFrame> held;  // the last frame at or before the last requested time
    std::optional<MediaTime> lastTime;
    bool demuxDone = false;
    bool decoderDone = false;
    bool positioned = false;
    std::int64_t lastPacketDts = INT64_MIN;
    int failedPackets = 0;
    // Sequential reading stops feeding the decoder at the first packet decoded at or
    // after the range's end: every frame shown before the end is decoded before it,
    // so the decoder is drained instead of working on frames past the range.
    bool feedToRangeEnd = false;
    bool drainedAtRangeEnd = false;

    MediaTime rangeStart = MediaTime::negativeInfinity();
    MediaTime rangeEnd = MediaTime::positiveInfinity();

    State(const MediaAsset& a, const MediaTrack& t, const MediaReadOptions& options)
        : asset(a), track(t), stop(std::make_shared<MediaStop>(options)) {}

    const std::string& name() const { return asset.name(); }

    MediaTime end(const DecodedFrame& f) const {
        const MediaTime d = f.duration().isNumeric() && f.duration() > MediaTime::zero() ? f.duration() : nominalDuration;
        return f.time() + d;
    }

    // The next decoded frame in presentation order, or none at the end of the track.
    std::optional<DecodedFrame> pull() {
        for (;;) {
            if (!pending.empty()) {
                DecodedFrame f = std::move(pending.front());
                pending.pop_front();
                return f;
            }
            if (decoderDone) return std::nullopt;
            stop->throwIfStopped(name());
            const int received = avcodec_receive_frame(codec, frame);
            if (received == 0) {
                std::int64_t pts = frame->best_effort_timestamp;
                if (pts == AV_NOPTS_VALUE) pts = frame->pts;
                if (pts == AV_NOPTS_VALUE && lastTime) {
                    // A frame without a time follows the one before it.
                    const MediaTime guess = *lastTime + nominalDuration;
                    frame->best_effort_timestamp = ticksFloor(guess, stream->time_base);
                }
                DecodedFrame f = FrameAccess::make(frame, stream->time_base, track.colors, nominalDuration);
                av_frame_unref(frame);
                lastTime = f.time();
                return f;
            }
            if (received == AVERROR_EOF) {
                decoderDone = true;
                return std::nullopt;
            }
            if (received != AVERROR(EAGAIN)) demuxer->fail(true);
            if (demuxDone) {
                decoderDone = true;
                return std::nullopt;
            }
            feed();
        }
    }

    // Reads the next packet of the track into the decoder, or starts draining it at
    // the end of the file. A read error other than a stop ends the track there (a
    // truncated file plays up to its last whole sample).
    void feed() {
        for (;;) {
            const int read = av_read_frame(demuxer->context(), packet);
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
            if (feedToRangeEnd && packet->dts != AV_NOPTS_VALUE && rangeEnd.isNumeric() &&
                mediaTime(packet->dts, stream->time_base) >= rangeEnd) {
                av_packet_unref(packet);
                avcodec_send_packet(codec, nullptr);
                demuxDone = true;
                drainedAtRangeEnd = true;
                return;
            }
            if (packet->dts != AV_NOPTS_VALUE) lastPacketDts = packet->dts;
            const int sent = avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
            if (sent < 0 && sent != AVERROR(EAGAIN)) {
                stop->throwIfStopped(name());
                // A damaged packet is skipped, like players do; a run of them means
                // the data cannot be decoded at all.
                if (++failedPackets > 16) demuxer->fail(true);
                continue;
            }
            failedPackets = 0;
            return;
        }
    }

    void seekTo(const MediaTime& target) {
        stop->throwIfStopped(name());
        AVFormatContext* format = demuxer->context();
        const std::int64_t ts = ticksFloor(target, stream->time_base);
        if (av_seek_frame(format, streamIndex, ts, AVSEEK_FLAG_BACKWARD) < 0) {
            // Before the first keyframe: start from the first sample.
            const AVIndexEntry* first =
                avformat_index_get_entries_count(stream) > 0 ? avformat_index_get_entry(stream, 0) : nullptr;
            const std::int64_t start = first ? first->timestamp : 0;
            if (av_seek_frame(format, streamIndex, start, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
                demuxer->fail(false);
        }
        avcodec_flush_buffers(codec);
        pending.clear();
        held.reset();
        lastTime.reset();
        demuxDone = decoderDone = drainedAtRangeEnd = false;
        lastPacketDts = INT64_MIN;
        positioned = true;
    }

    // Seeks so that the first frame to come is shown at or before `time`, or is the
    // track's first frame. A keyframe found by decode time can show after `time`
    // when frames are reordered, so the seek steps further back until it is not.
    void seekCovering(const MediaTime& time) {
        MediaTime target = time;
        std::optional<MediaTime> previousFirst;
        const double stepSeconds = std::max(nominalDuration.seconds(), 0.5);
        for (int attempt = 0;; ++attempt) {
            seekTo(target);
            std::optional<DecodedFrame> first = pull();
            if (!first) return;
            const bool atStart = (previousFirst && first->time() >= *previousFirst) || attempt >= 6;
            if (first->time() <= time || atStart) {
                pending.push_front(std::move(*first));
                return;
            }
            previousFirst = first->time();
            target = first->time() - MediaTime::fromSeconds(stepSeconds * (1 << attempt));
        }
    }

    // True when decoding on from where the reader is reaches `time` no later than a
    // seek would: nothing at or before the time lies behind us, and no keyframe
    // lies between the demuxer's position and the time.
    bool canContinueTo(const MediaTime& time) {
        if (!positioned || drainedAtRangeEnd) return false;
        const bool behind = (!pending.empty() && pending.front().time() <= time) || (held && held->time() <= time) ||
                            (pending.empty() && !held && lastTime && *lastTime < time);
        if (!behind) return false;
        if (pending.empty() && decoderDone) return held.has_value();
        const int key = av_index_search_timestamp(stream, ticksFloor(time, stream->time_base), AVSEEK_FLAG_BACKWARD);
        if (key < 0) return true;
        const AVIndexEntry* entry = avformat_index_get_entry(stream, key);
        return !entry || entry->timestamp <= lastPacketDts;
    }
};

FrameReader::FrameReader(const MediaAsset& asset, const MediaTrack& track, const MediaReadOptions& options)
    : state_(std::make_unique<State>(asset, track, options)) {
    State& s = *state_;
    s.openTrack(asset, track, MediaKind::video, s.stop, options.threads, options.decoderNiceness);
    s.nominalDuration = MediaTime::fromSeconds(track.frameDurationSeconds());
}

FrameReader::~FrameReader() = default;

const MediaTrack& FrameReader::track() const { return state_->track; }

void FrameReader::cancel() { state_->stop->cancel(); }

void FrameReader::setCancellation(const CancellationToken& token) { state_->stop->setToken(token); }

DecodedFrame FrameReader::frameAt(const MediaTime& time, const MediaTime& toleranceBefore,
                                  const MediaTime& toleranceAfter) {
    State& s = *state_;
    s.stop->throwIfStopped(s.name());
    if (!time.isNumeric()) throw Problem(MediaErrors::noFrame(s.name()));
    const MediaTime before = toleranceBefore.isValid() && toleranceBefore > MediaTime::zero() ? toleranceBefore : MediaTime::zero();
    const MediaTime after = toleranceAfter.isValid() && toleranceAfter > MediaTime::zero() ? toleranceAfter : MediaTime::zero();
    const MediaTime low = time - before;
    const MediaTime high = time + after;
    s.feedToRangeEnd = false;

    // Asked again inside the frame just shown.
    if (s.held && s.held->time() <= time && !s.pending.empty() && s.pending.front().time() > time) return *s.held;

    if (!s.canContinueTo(time)) s.seekCovering(time);
    // Without a bound before the time any earlier frame would do, so none is taken
    // early: the answer is the frame shown at the time, or past the end the last one.
    const MediaTime earliest = low.isNumeric() ? low : time;

    std::optional<DecodedFrame> shown = s.held && s.held->time() <= time ? s.held : std::nullopt;
    for (;;) {
        std::optional<DecodedFrame> f = s.pull();
        if (!f) break;
        if (f->time() >= earliest && f->time() <= high) {
            s.held = f;
            return *f;
        }
        if (f->time() <= time) {
            shown = std::move(f);
            continue;
        }
        // The first frame after the time: the one before it is shown at the time,
        // or, for a time before the first frame, this one.
        s.pending.push_front(*f);
        s.held = shown ? *shown : *f;
        return *s.held;
    }
    // The end of the track: the last frame still counts while its duration lasts,
    // or within the tolerance.
    if (shown && (time < s.end(*shown) || time - shown->time() <= before)) {
        s.held = shown;
        return *shown;
    }
    throw Problem(MediaErrors::noFrame(s.name()));
}

void FrameReader::setDroppingUnreferenced(bool dropping) {
    state_->codec->skip_frame = dropping ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
}

void FrameReader::startReading(const MediaTimeRange& range) {
    State& s = *state_;
    if (range.isValid()) {
        s.rangeStart = range.start;
        s.rangeEnd = range.end();
    } else {
        s.rangeStart = MediaTime::negativeInfinity();
        s.rangeEnd = MediaTime::positiveInfinity();
    }
    s.feedToRangeEnd = true;
    s.seekCovering(s.rangeStart.isNumeric() ? s.rangeStart : MediaTime::zero());
    s.held.reset();
}

std::optional<DecodedFrame> FrameReader::nextFrame() {
    State& s = *state_;
    s.stop->throwIfStopped(s.name());
    if (!s.positioned) startReading();
    for (;;) {
        std::optional<DecodedFrame> f = s.pull();
        if (!f) return std::nullopt;
        if (f->time() >= s.rangeEnd) {
            s.pending.push_front(std::move(*f));
            return std::nullopt;
        }
        if (s.end(*f) <= s.rangeStart) continue;
        return f;
    }
}

}  // namespace kelmo
