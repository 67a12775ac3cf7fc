#pragma once
// Internal to the media layer: the FFmpeg side of opening and reading a movie.
// Nothing outside src/platform/media includes this header.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include "platform/media/ColorTags.h"
#include "platform/media/MediaFile.h"
#include "platform/media/MediaReadOptions.h"
#include "platform/media/MediaTime.h"

#include <atomic>
#include <memory>
#include <string>

namespace kelmo::media {

// Pictures above either limit are refused before anything is decoded.
inline constexpr int kMaxPictureSide = 65535;
inline constexpr long long kMaxPicturePixels = 256000000;
bool pictureWithinLimits(long long width, long long height);

// Why a read must stop, checked by our loops and by FFmpeg's interrupt callback.
class MediaStop {
public:
    explicit MediaStop(const MediaReadOptions& options);
    enum class Reason { none, cancelled, timedOut };
    Reason check() const;
    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    // The token later checks read, in place of the one given at opening; called by the
    // reading thread between reads.
    void setToken(CancellationToken token) { token_ = std::move(token); }
    // Throws Cancelled or the timed-out Problem when the read must stop.
    void throwIfStopped(const std::string& name) const;

private:
    CancellationToken token_;
    std::optional<Clock::TimePoint> deadline_;
    const Clock* clock_;
    std::atomic<bool> cancelled_{false};
};

// One demuxing context over the asset's opened file: our own I/O on the shared
// descriptor (so nothing is opened by name), the file's one demuxer forced ("mov"
// for movies, the sound kind's own for sounds), data references off, no other file
// or protocol openable.
class Demuxer {
public:
    Demuxer(std::shared_ptr<const MediaFile> file, std::shared_ptr<MediaStop> stop);
    ~Demuxer();
    Demuxer(const Demuxer&) = delete;
    Demuxer& operator=(const Demuxer&) = delete;

    AVFormatContext* context() const { return format_; }
    const MediaFile& file() const { return *file_; }
    MediaStop& stop() const { return *stop_; }
    // Throws for a stop, else the undecodable / unreadable Problem.
    [[noreturn]] void fail(bool decoding) const;

private:
    static int readPacket(void* opaque, std::uint8_t* buffer, int size);
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence);
    static int interrupted(void* opaque);

    std::shared_ptr<const MediaFile> file_;
    std::shared_ptr<MediaStop> stop_;
    std::uint64_t position_ = 0;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
};

// Silences FFmpeg's own log once for the process: the program keeps no log, and
// failures reach the user as sentences.
void quietLibraryLog();

// Decoder options every decoder of this layer gets (pixel limit, threads).
AVDictionary* decoderOptions(int threads);

ColorTags colorTags(AVColorPrimaries primaries, AVColorTransferCharacteristic transfer, AVColorSpace matrix,
                    AVColorRange range);

// A timestamp of a stream as a media time: exact in the stream's timescale when its
// time base is 1/n, else at 600,000 ticks a second.
MediaTime mediaTime(std::int64_t ticks, AVRational timeBase);
// A media time as ticks of a time base, rounded down (so a frame starting exactly
// at the time counts as at or before it).
std::int64_t ticksFloor(const MediaTime& time, AVRational timeBase);

// The encoder delay a sound stream carries without saying so, in the stream's time
// base: a bare ADTS AAC stream (the "aac" demuxer) has no edit list and no delay
// field, yet every AAC encoder puts one frame of priming (1,024 samples of an LC
// frame) before the first input sample, which a decoder hands out as sound. 0 for
// every other stream, and for the AAC profiles whose delay differs (HE, LD, ELD).
std::int64_t unstatedPriming(const std::string& demuxer, const AVStream* stream);

}  // namespace kelmo::media
