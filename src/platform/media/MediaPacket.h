#pragma once
// One coded sample on its way into a movie: an encoded video or audio packet, or a
// sound packet copied from a clip as it is stored. Move-only; its timestamps are
// already relative to the start of the movie being written.
#include <memory>

namespace kelmo {

namespace media {
struct PacketAccess;
}

class MediaPacket {
public:
    MediaPacket();
    ~MediaPacket();
    MediaPacket(MediaPacket&&) noexcept;
    MediaPacket& operator=(MediaPacket&&) noexcept;

    bool empty() const;
    // The decode time in seconds from the start of the movie: what interleaving and
    // the writer's readiness go by.
    double seconds() const;
    // The presentation time in seconds from the start of the movie.
    double presentationSeconds() const;

private:
    friend struct media::PacketAccess;
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kelmo
