#pragma once
// What the timeline editor needs of its neighbours, each behind a small interface so
// the editor runs headless: the project it edits (the studio), the preview player,
// and the slow services (probing clips, analysing sounds, posters, the movie export)
// that run on a worker and hand their results back to the main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "delivery/ExportDestination.h"
#include "delivery/ExportRequest.h"
#include "engine/develop/Looks.h"
#include "platform/core/Url.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/pixel/Bitmap.h"
#include "projects/Session.h"
#include "timeline/model/AudioAnalysis.h"
#include "timeline/model/TimelineDraft.h"

namespace kelmo {

using SharedCubeLibrary = std::shared_ptr<const Engine::CubeLibrary>;

// The studio as the editor sees it: the document it opens from and writes back to.
class TimelineHost {
public:
    virtual ~TimelineHost() = default;
    virtual const Session& album() const = 0;
    // Whether the main window chooses shots, and the marked ones.
    virtual bool choosing() const = 0;
    virtual std::vector<Url> marked() const = 0;
    virtual SharedCubeLibrary library() const = 0;
    virtual bool isMissingLUT(const Frame& frame) const = 0;
    // The project file's name without its extension, or "Untitled project".
    virtual std::string projectTitle() const = 0;
    // The project file, none for a project never saved.
    virtual std::optional<Url> projectURL() const = 0;
    // Stores the timeline as one undo step of the main window; throws Problem.
    virtual void updateTimeline(const std::vector<TimelineCut>& cuts, const std::vector<TimelineLevel>& levels,
                                const std::vector<TimelineSound>& sounds, const TimelineCanvas& canvas,
                                double master) = 0;
    // Keeps read (or write) grants for files the user handed over.
    virtual void rememberFileAccess(const std::vector<Url>& urls, bool writable) = 0;
    // The folder an export goes into: the destination prepared, or a folder chosen
    // ("Export elsewhere…"); none when the user cancelled.
    virtual std::optional<Url> exportFolder(const ExportDestination& destination, bool elsewhere) = 0;
};

// Everything the player needs to build the program of a draft.
struct TimelineProgramRequest {
    std::vector<Frame> frames;  // the cuts as trimmed project items
    std::vector<bool> muted;    // per cut
    SharedCubeLibrary library;
    std::optional<TimelinePlan> plan;
    TimelineMix mix;  // with the solo applied
    double duration = 0;
    double time = 0;  // the playhead to publish, within 0..duration
};

// The preview player of the editor (one per sheet). Main thread only.
class TimelinePreview {
public:
    virtual ~TimelinePreview() = default;
    virtual double time() const = 0;
    virtual bool playing() const = 0;
    // Why the preview cannot play, or none.
    virtual std::optional<std::string> issue() const = 0;
    // Stops playback, clamps the time to the program and shows its still.
    virtual void seek(double time) = 0;
    virtual void togglePlayback() = 0;
    virtual void stopPlayback() = 0;
    virtual void refreshStill() = 0;
    // Drops the program, the pending preparation and the picture; time 0.
    virtual void unload() = 0;
    // Stores the request's library, plan, duration and time and starts building its
    // program; a newer prepare or unload replaces it.
    virtual void prepare(const TimelineProgramRequest& request) = 0;
    virtual void setPlan(const std::optional<TimelinePlan>& plan) = 0;
    virtual void updateMix(const TimelineMix& mix) = 0;
};

// One movie export of the whole timeline, as the editor hands it to the exporter.
struct TimelineMovieOrder {
    std::vector<Frame> frames;
    std::vector<bool> muted;
    Url destination;
    SharedCubeLibrary library;
    LongEdge longEdge;
    MovieDeliveryFormat format = MovieDeliveryFormat::mov;
    TimelineMix mix;
    std::optional<TimelinePlan> plan;
};

// The slow work of the editor. Each runs on a worker thread under a token and throws
// Problem (or Cancelled once the token is cancelled).
struct TimelineEditorServices {
    std::function<TimelineMedia(const Frame&, const CancellationToken&)> probe;
    std::function<AudioAnalysis(const Url&, const CancellationToken&)> analyze;
    // The graded frame of a clip at a source time, within 1280 × 1280, 8-bit sRGB.
    std::function<pixel::Bitmap(const TimelineMedia&, double time, const SharedCubeLibrary&, const CancellationToken&)>
        poster;
    // Writes the movie; `progress` may be called on any thread.
    std::function<void(const TimelineMovieOrder&, const std::function<void(double)>& progress,
                       const CancellationToken&)>
        exportMovie;
    // Whether a file exists at a path (the export's unique name); empty: the file system.
    WritableTest writable;

    // The program's own: TimelineMedia::probe, AudioAnalysis::analyze, the poster
    // reader and TimelineExporter::exportMovie.
    static TimelineEditorServices standard();
};

}  // namespace kelmo
