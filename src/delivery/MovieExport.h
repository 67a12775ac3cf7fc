#pragma once
// Engine::writeMovie: one clip of the set exported as one movie, an HEVC Main 10
// QuickTime movie with the clip's sound copied unchanged, or an H.264 High MP4 with
// the sound that falls in the exported range mixed to one stereo AAC track. Every
// frame goes through the develop chain with the shot's grade (with its neighbours
// when the grade asks for temporal denoise), is scaled to the output size and
// encoded; each track runs in its own pump; the finished file is read back and
// checked before the export counts.
#include "delivery/ExportRequest.h"
#include "delivery/Heartbeat.h"
#include "delivery/MoviePlan.h"
#include "delivery/SamplePump.h"
#include "delivery/StagedWrite.h"
#include "engine/develop/Looks.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/media/MovieWriter.h"
#include "records/Frame.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kelmo::Engine {

inline constexpr const char* kFrameSizeMessage = "This clip could not be decoded at its original dimensions.";
inline constexpr const char* kIncompleteSourceMessage = "Could not read the entire source.";
inline constexpr const char* kEncodingIncompleteMessage = MovieWriter::kEncodingFailed;
inline constexpr const char* kMovieCheckMessage = "Movie failed its resolution, duration, or audio track check.";
inline constexpr const char* kMP4VideoCheckMessage = "MP4 video failed its H.264 check.";
inline constexpr const char* kMP4AudioCheckMessage = "MP4 audio failed its stereo AAC check.";
inline constexpr const char* kTrackAttachMessage = "A track cannot be written to this movie.";
inline constexpr const char* kAACRefusedMessage = "This computer cannot encode stereo AAC audio.";
// "This computer cannot encode this movie as " + codec + "."
std::string encoderRefusedMessage(const std::string& codecName);

// What one movie export did, for tools that report it.
struct MovieExportReport {
    std::int64_t frames = 0;      // video frames encoded
    double seconds = 0;           // wall time from the first frame read to the verified file
    std::string video;            // the encoder and its settings
    std::string audio;            // "copy ×2", "aac 48000 Hz stereo 192000 bit/s", or "none"
    int width = 0;
    int height = 0;
};

struct MovieExportOptions {
    const PumpClock* clock = nullptr;                    // the system's when null
    std::function<void(const MovieExportReport&)> done;  // told once the file passed its check
    // Opens the file the movie goes into and returns a descriptor the export closes
    // (below 0 with errno set when it cannot); when null, the staged file is created.
    // Tests give a device whose every write fails.
    std::function<int(const StagedFile&)> open;
    // Shown each finished picture just before it goes to the encoder, in order; the
    // movie benchmark keeps them to time the encoder alone on the very same input.
    std::function<void(const VideoPicture&)> encoding;
};

// The MP4 sound: the audio tracks whose span meets `range` for a non-zero length.
std::vector<const MediaTrack*> soundTracksMeeting(const std::vector<const MediaTrack*>& tracks,
                                                  const MediaTimeRange& range);

// Opens the clip for an export: Problem(kMovieUnreadableMessage) when it cannot be
// read as a movie; Cancelled when cancelled. The clip loads under a token of its own,
// which a cancellation of `cancel` reaches through cancelMovieLoading.
MediaAsset checkMovieReadable(const Url& url, const CancellationToken& cancel = CancellationToken::none());

// Cancels the pending loads of a clip being opened (their reads stop at FFmpeg's next
// interrupt check): queues one cancellation of `loading` on the shared pool and
// returns at once, so the thread that cancels an export never runs the readers'
// cancellation work itself. Safe on any thread.
void cancelMovieLoading(const CancellationToken& loading);

// Writes the movie of `clip` (the item's clip, opened by checkMovieReadable) into the
// staged file and verifies it. Progress (0 to 0.98) goes
// through the heartbeat to `progress`. Throws the Problems of MoviePlan.h and above,
// FileError naming the file's final name when the file cannot be written (the disk
// is full), or Cancelled (a cancellation wins over whatever error it caused). Blocks.
void writeMovie(const Frame& item, const MediaAsset& clip, const StagedFile& file, const CubeLibrary& library, LongEdge longEdge,
                Heartbeat& heartbeat, const std::function<void(double)>& progress,
                const CancellationToken& cancel = CancellationToken::none(), const MovieExportOptions& options = {});

// The read-back check of a written movie at `path`.
void verifyWrittenMovie(const std::string& path, const MoviePlan& plan, std::size_t expectedAudioTracks);

}  // namespace kelmo::Engine
