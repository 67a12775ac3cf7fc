#pragma once
// TimelineExporter: the whole timeline (the V1 cuts, the visible video layers on the
// canvas, the full audio mix) written as one movie: HEVC Main 10 with 24-bit PCM
// sound in a QuickTime movie, or H.264 High with AAC sound in an MP4. The request is
// checked first and every cut opened before anything is written; the movie is
// written into a hidden staging folder beside the destination, read back and
// checked, and only then moved to the destination by a rename that never replaces
// a file. Runs on the caller's thread (a worker, never the main thread) and blocks
// until the movie is in place or the export failed.
//
// `export` is a keyword of C++, so the entry is called exportMovie.
#include "engine/develop/Looks.h"
#include "platform/core/Url.h"
#include "platform/dispatch/Cancellation.h"
#include "records/Frame.h"
#include "timeline/model/TimelineDraft.h"
#include "timeline/model/TimelineMix.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelmo {

namespace Engine {
class PumpClock;
}

struct TimelineExportRequest {
    // The V1 cuts in timeline order, each with its source URL, grade and trim (the
    // cut's source range): TimelineDraft::trimmedFrames.
    std::vector<Frame> frames;
    std::vector<bool> muted;  // one per cut: the cut's own sound is muted
    Url destination;          // ".mov" or ".mp4" (any case); must not exist yet
    Engine::CubeLibrary library;      // the cubes that looks and camera conversions name
    std::optional<int> longEdge;
    TimelineMix mix;                   // TimelineDraft::mix
    std::optional<TimelinePlan> plan;  // TimelineDraft::plan
};

// What tests and tools may replace.
struct TimelineExportHooks {
    // The steady clock the appends wait on (the system's when null).
    const Engine::PumpClock* clock = nullptr;
    // The exclusive move of the staged file (renameExclusively when null).
    int (*move)(int, const std::string&, int, const std::string&) = nullptr;
    // Told once the staged movie is written and checked, before it is moved.
    std::function<void(const std::string& stagedPath)> written;
};

struct TimelineExportResult {
    std::optional<Url> url;  // the written movie, on success
    std::string problem;     // the sentence for the user, on failure
    bool cancelled = false;  // cancelled: no sentence to show
    explicit operator bool() const { return url.has_value(); }
};

struct TimelineExporter {
    static constexpr const char* kTimelineMessage = "Check the clips and sound settings in the timeline.";
    static constexpr const char* kCanvasMessage =
        "Check the timeline canvas, video layers and animation before exporting.";
    static constexpr const char* kContainerMessage = "Choose a local QuickTime movie (.mov) or sharing copy (.mp4).";
    static constexpr const char* kLongEdgeMessage = "Choose a long edge from 128 to 16,384 pixels.";
    static constexpr const char* kExistsMessage = "A file with this name already exists.";
    static constexpr const char* kCollisionMessage = "Another file already has that name. Choose a new name.";
    static constexpr const char* kTemporalMessage = "Kelmo\u2019s temporal filter is missing. Rebuild the app.";
    static constexpr const char* kNarrowMessage =
        "The first crop is too narrow to encode. Choose a wider crop or larger size.";
    static constexpr const char* kMovieCheckMessage =
        "Movie failed its codec, resolution, duration or audio track check.";
    static constexpr const char* kSoundCheckMessage = "The movie soundtrack failed its format or timing check.";
    static constexpr const char* kSoundEncoderMessage = "This computer cannot encode the timeline soundtrack.";
    static constexpr const char* kCanvasChangedMessage = "The timeline canvas changed while rendering.";
    static constexpr const char* kLayerMissingMessage = "A video layer is missing its original.";
    static constexpr const char* kIncompleteMessage = "Timeline encoding did not complete.";

    // Writes the movie. `progress` gets 0 once the request passed its checks, then
    // fractions up to 0.98 in steps of at least 0.005 while frames are written, and
    // 1 once the movie is in place; it is called on the export's threads. Throws
    // Problem with the sentence for the user, Cancelled (which wins over any error
    // a cancellation caused), or FileError. Nothing is left behind on failure: no
    // staging folder and no destination file.
    static void exportMovie(const TimelineExportRequest& request, const std::function<void(double)>& progress,
                            const CancellationToken& cancel, const TimelineExportHooks& hooks = {});

    // The same, caught: the destination URL, or the sentence, or cancelled.
    static TimelineExportResult run(const TimelineExportRequest& request, const std::function<void(double)>& progress,
                                    const CancellationToken& cancel, const TimelineExportHooks& hooks = {});

    // "This computer cannot encode this timeline as H.264." (or "HEVC").
    static std::string encoderMessage(bool mp4);
};

}  // namespace kelmo
