/*
 * Keeps one FFmpeg packet together with the time base its timestamps count in, and turns those
 * timestamps into seconds. PacketAccess fills and opens the holder for code that works with FFmpeg
 * types, which the public header does not mention. An empty holder answers NAN for both times.
 */
#include "platform/media/MediaPacket.h"

#include "platform/media/PacketAccess.h"

#include <cmath>
#include <new>

namespace kelmo {

struct MediaPacket::State {
    AVPacket* packet = nullptr;
    AVRational timeBase{1, 1};
    ~State() { av_packet_free(&packet); }
};

MediaPacket::MediaPacket() = default;
MediaPacket::~MediaPacket() = default;
MediaPacket::MediaPacket(MediaPacket&&) noexcept = default;
MediaPacket& MediaPacket::operator=(MediaPacket&&) noexcept = default;

bool MediaPacket::empty() const { return !state_ || !state_->packet; }

namespace {
double secondsOf(std::int64_t ticks, AVRational base) {
    if (ticks == AV_NOPTS_VALUE) return NAN;
    return double(ticks) * av_q2d(base);
}
}  // namespace

// Falls back to the presentation time when the packet has no decode time; NAN when it has neither.
double MediaPacket::seconds() const {
    if (empty()) return NAN;
    const AVPacket* p = state_->packet;
    return secondsOf(p->dts != AV_NOPTS_VALUE ? p->dts : p->pts, state_->timeBase);
}

double MediaPacket::presentationSeconds() const {
    if (empty()) return NAN;
    return secondsOf(state_->packet->pts, state_->timeBase);
}

namespace media {

// Moves the reference out of the caller's packet, which is left blank and ready to be reused as
// scratch.
MediaPacket PacketAccess::take(AVPacket* packet, AVRational timeBase) {
    MediaPacket result;
    result.state_ = std::make_unique<MediaPacket::State>();
    result.state_->packet = av_packet_alloc();
    if (!result.state_->packet) throw std::bad_alloc();
    av_packet_move_ref(result.state_->packet, packet);
    result.state_->timeBase = timeBase;
    return result;
}

AVPacket* PacketAccess::packet(MediaPacket& packet) { return packet.empty() ? nullptr : packet.state_->packet; }

AVRational PacketAccess::timeBase(const MediaPacket& packet) {
    return packet.empty() ? AVRational{1, 1} : packet.state_->timeBase;
}

}  // namespace media

}  // namespace kelmo
