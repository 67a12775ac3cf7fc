#pragma once
// Writes one movie file: a QuickTime movie or an MPEG-4 file with one video track
// encoded by libx265 (HEVC Main 10, 10-bit 4:2:0, tagged 'hvc1') or libx264 (H.264
// High, 8-bit 4:2:0), and sound tracks either copied packet for packet from a clip
// or encoded as stereo AAC. Parameter sets go in the sample descriptions (hvcC,
// avcC); the colour tags go in the stream and in 'colr'.
//
// Every track is fed by its own thread: encode (or read) a packet, then append it.
// Appending holds one lock around the interleaving muxer. An input is not ready (the
// append is refused) while its packet lies more than kLead seconds ahead of the
// slowest input that is not finished yet; a finished input never holds anyone back,
// and the slowest input is always taken. So memory stays bounded however unevenly
// the tracks run.
#include "platform/dispatch/Cancellation.h"
#include "platform/media/ColorTags.h"
#include "platform/media/MediaPacket.h"
#include "platform/media/VideoPicture.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelmo {

class AudioPacketReader;

enum class VideoCodec { h264, hevc };

struct VideoEncoding {
    VideoCodec codec = VideoCodec::hevc;
    int width = 0;
    int height = 0;
    double frameRate = 30;           // expected frames a second
    int timescale = 600;             // ticks a second of the track and of every timestamp given
    std::int64_t bitRate = 0;        // average, bits a second
    ColorTransfer transfer = ColorTransfer::bt709;  // bt709 or srgb; primaries and matrix are Rec. 709
    std::string preset = "medium";
    int keyFrameInterval = 0;        // at most this many frames between key frames (0: the encoder's own)
};

struct SoundEncoding {
    int sampleRate = 48000;
    int channels = 2;
    std::int64_t bitRate = 192000;
};

struct MovieLayout {
    bool mp4 = false;        // an MPEG-4 file, else a QuickTime movie
    bool faststart = false;  // the movie box before the media data
    int movieTimescale = 0;  // of the movie header; 0 keeps the muxer's own (1,000)
    // The name a failed write gives the file in its sentence (FileError::saving: "The
    // file “Trip.mov” couldn’t be saved because the disk is full."); when empty, a
    // failed write is reported as encoding that did not complete.
    std::string fileName;
};

class MovieWriter {
public:
    // How far (seconds) an input may run ahead of the slowest unfinished one.
    static constexpr double kLead = 0.5;
    // The sentence of an encoder, muxer or write failure (unless the layout names the file).
    static constexpr const char* kEncodingFailed = "Video encoding did not complete.";

    // Writes into `fd`, an empty file open for reading and writing that stays the
    // caller's to close; `path` names it for the second pass that moves the movie box
    // to the front. Throws std::bad_alloc or std::runtime_error.
    MovieWriter(int fd, std::string path, const MovieLayout& layout);
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // Adds the video track; none when this machine's encoder refuses the settings.
    std::optional<int> addVideo(const VideoEncoding& encoding);
    // Adds a track that copies `source`'s packets.
    int addSoundCopy(const AudioPacketReader& source);
    // Adds an AAC track; none when the encoder refuses the settings.
    std::optional<int> addSoundEncoder(const SoundEncoding& encoding);
    // Adds a track of packed, interleaved, signed 24-bit little-endian samples
    // ('in24' in a QuickTime movie), fed by pcmPacket.
    int addSoundPCM24(int sampleRate, int channels);
    // The cancellation that also stops the muxer's own reads and writes (FFmpeg's
    // interrupt callback), for instance while the movie box is moved to the front.
    void setCancellation(const CancellationToken& token);
    // Writes the file header; inputs can no longer be added.
    void start();

    // The video input: a blank picture from the writer's pool, then the picture
    // encoded at `pts` for `duration` (ticks of the timescale). Returns the packets
    // the encoder finished, each with its duration set. Throws Problem when encoding fails.
    VideoPicture makePicture();
    std::vector<MediaPacket> encodeVideo(VideoPicture picture, std::int64_t pts, std::int64_t duration);
    std::vector<MediaPacket> finishVideo();
    // An AAC input: interleaved float samples at its rate and channel count.
    std::vector<MediaPacket> encodeSound(int input, const float* samples, std::size_t frames);
    std::vector<MediaPacket> finishSound(int input);
    // A 24-bit PCM input's packet of `frames` frames starting at sample `position`,
    // its duration set: `fill` writes the samples (3 bytes each, channels
    // interleaved) straight into the packet's own buffer, which the muxer then owns.
    MediaPacket pcmPacket(int input, std::size_t frames, std::int64_t position,
                          const std::function<void(std::uint8_t*)>& fill);

    // Appends a packet of `input` now, or returns false when the input is not ready
    // (see kLead). Throws Problem when the muxer fails, FileError when writing the
    // file fails and the layout names it.
    bool tryAppend(int input, MediaPacket& packet);
    // The input will append nothing more.
    void finishInput(int input);
    // Writes the rest of the file (interleaving buffers, the movie box); every input
    // must be finished. Throws Problem, or FileError when writing the file fails and
    // the layout names it.
    void finish();

    // What to add to every decode time the video encoder gives, decided on its first
    // coded picture: decode time `dts` (INT64_MIN when none), presentation time `pts`,
    // while pictures spanning `pending` ticks (first to last presentation time) are
    // still inside the encoder. 0 when the decode time is plausible: at most `span`
    // ticks before the presentation time and not after it. libx265 leaves its B-frame
    // delay unset when the encode ends before the delay fills (a clip of a frame or
    // two), and every decode time then carries the same garbage, which the muxer
    // refuses ("pts/dts pair unsupported"). The shift then puts the first decode time
    // `pending` before its picture, which no reordering among the pending pictures can
    // put after its own presentation.
    static std::int64_t decodeShift(std::int64_t dts, std::int64_t pts, std::int64_t pending, std::int64_t span);

    // "libx265 preset fast, 14929920 bit/s, main10, yuv420p10le" and the like.
    std::string videoDescription() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kelmo
