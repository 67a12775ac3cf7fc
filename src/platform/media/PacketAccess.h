#pragma once
// Internal to the media layer: the FFmpeg packet behind a MediaPacket.
#include "platform/media/FFmpegSupport.h"
#include "platform/media/MediaPacket.h"

namespace kelmo::media {

struct PacketAccess {
    // Takes the packet's reference (leaving `packet` blank); its timestamps count in `timeBase`.
    static MediaPacket take(AVPacket* packet, AVRational timeBase);
    static AVPacket* packet(MediaPacket& packet);
    static AVRational timeBase(const MediaPacket& packet);
};

}  // namespace kelmo::media

namespace kelmo {
class AudioPacketReader;
}

namespace kelmo::media {

struct PacketSource {
    // The stored stream's codec parameters, for a writer that copies it.
    static const AVCodecParameters* parameters(const AudioPacketReader& reader);
};

}  // namespace kelmo::media
