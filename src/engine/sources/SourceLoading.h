#pragma once
// Engine::loadSource: the one way a project item becomes a decoded picture. The
// file's extension decides the kind: clips give their poster frame (read by a
// detached task that the caller waits for at most 12 seconds), RAW files are
// developed with LibRaw, everything else is read as a still.
//
// At a positive long edge the picture is decoded, fitted and rasterised once to
// half-float RGBA in the working space, so grading a preview again never touches
// the file; at full size (long edge 0) a still stays lazy and is decoded the first
// time it is drawn, a RAW picture stays backed by its 16-bit development.
//
// All of it blocks the calling thread; run it off the main thread. Any number of
// loads may run at once.
#include "records/Frame.h"
#include "engine/sources/Source.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/Clock.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <semaphore>
#include <string>
#include <variant>

namespace kelmo::Engine {

// How long a clip's poster may take before loading gives up on it.
inline constexpr Clock::Duration kPosterTimeout = seconds(12.0);
// The poster position an export loads a clip's source at.
inline constexpr double kExportPosterPosition = 0.15;

// "Couldn’t open <name>. Check the file and your computer’s camera or codec support."
std::string openMessage(const Url& url);
// "Opening <name> timed out. Check drive access and retry, or choose the clip again
// using Add."
std::string posterTimeoutMessage(const Url& url);
inline constexpr const char* kMissingVideoTrackMessage = "Missing video track.";
inline constexpr const char* kNoPlayableDurationMessage = "This clip has no playable duration.";

// Loads `frame` (its url, its grade's temporalAmount and its trim) at `longEdge`
// pixels on the longer side (0: full size; never enlarged). `position` is a clip's
// poster position as a fraction of its duration (ignored for stills and RAW files).
// Throws Problem with the sentence to show; a clip's reading errors and LibRaw's own
// sentence come through unchanged. Throws Cancelled when `cancel` is cancelled.
// `working`, when given, is called while a RAW file develops, whenever LibRaw
// reports progress (an exporter's sign of life during a long development).
Source loadSource(const Frame& frame, double longEdge, double position,
                  const CancellationToken& cancel = CancellationToken::none(),
                  const std::function<void()>& working = {});

// The full-size source an exporter writes from. A still's pixels are decoded from now
// on, on a thread of their own, while the exporter draws them from the top (see
// StillFile::stream), so decoding runs beside encoding; `finished` waits for that
// decode and throws the open message when the pixels turned out broken, which the
// drawn picture cannot tell. RAW files and clips load as loadSource loads them at full
// size, and their `finished` does nothing. A writer that draws the picture once from
// the top calls `release(rows, ahead)` as it goes (StillStream::release): only a
// window of a still's rows is then held at a time; for RAW files and clips it does
// nothing.
struct ExportSource {
    Source source;
    std::function<void()> finished;
    std::function<void(int rows, int ahead)> release;
};
ExportSource loadExportSource(const Frame& frame, const CancellationToken& cancel = CancellationToken::none(),
                              const std::function<void()>& working = {});

// The hand-over box between a waiting loader and its poster task: the task stores
// one outcome and then releases `ready` once. `cancel` is how the waiter stops a
// task it gave up on.
struct PosterResult {
    std::binary_semaphore ready{0};
    std::variant<std::monostate, Source, std::exception_ptr> result;
    CancellationToken cancel;
};

// The poster task: reads the clip's poster (and, for temporal denoise, the frames
// either side of it) and stores the Source or the error in `box`, then signals it.
// Never throws.
void loadVideoPoster(const std::shared_ptr<PosterResult>& box, const Frame& frame, double longEdge, double position);

// How the clip branch waits. Tests shorten the time-out and swap in a task of their
// own; the program uses the defaults.
struct PosterWait {
    Clock::Duration timeout = kPosterTimeout;
    std::function<void(const std::shared_ptr<PosterResult>&, const Frame&, double, double)> task = loadVideoPoster;
};

// The clip branch of loadSource: runs the poster task on a thread of its own and
// waits at most `wait.timeout`. Past it, the task is cancelled and the load fails
// with posterTimeoutMessage; a late outcome is dropped.
Source posterWithTimeout(const Frame& frame, double longEdge, double position,
                         const CancellationToken& cancel = CancellationToken::none(), const PosterWait& wait = {});


// The poster time of a clip: `position` of the duration, but never later than half
// a frame before the end (a frame rate below 1 counts as 1).
double posterTime(double duration, double frameRate, double position);

}  // namespace kelmo::Engine
