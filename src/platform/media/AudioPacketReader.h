#pragma once
// Reads the coded packets of one audio track of an asset as they are stored, for a
// movie that copies the track unchanged: over a time range, every packet whose span
// meets the range, its timestamps moved so that the range starts at zero. The bytes
// are never touched. One reader is used by one thread at a time; cancel() may be
// called from any thread.
#include "platform/media/MediaAsset.h"
#include "platform/media/MediaPacket.h"
#include "platform/media/MediaReadOptions.h"
#include "platform/media/MediaTime.h"

#include <memory>
#include <optional>

namespace kelmo {

namespace media {
struct PacketSource;
}

class AudioPacketReader {
public:
    // Throws Problem (unreadable) or Cancelled.
    AudioPacketReader(const MediaAsset& asset, const MediaTrack& track, const MediaReadOptions& options = {});
    ~AudioPacketReader();
    AudioPacketReader(const AudioPacketReader&) = delete;
    AudioPacketReader& operator=(const AudioPacketReader&) = delete;

    const MediaTrack& track() const;

    // Reads from the start of the file; `range` invalid: every packet, unshifted.
    void startReading(const MediaTimeRange& range = {});
    // The next packet of the range, or none at its end. A read error ends the track
    // there (a truncated file gives its whole packets). Throws Cancelled.
    std::optional<MediaPacket> nextPacket();

    void cancel();

private:
    friend struct media::PacketSource;
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kelmo
