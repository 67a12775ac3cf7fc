#pragma once
// The timeline editor's controller. It copies the project's cuts, audio mix and
// canvas into a private TimelineDraft when it opens, changes only that draft through
// the draft's own operations and undo history, previews it through its player, and
// writes it back in one step through the studio when the user keeps it. Cancelling
// drops the draft.
//
// Plain C++ on the main thread: the views bind to it and call its commands, and
// `changed` tells them to read its state again. Slow work (opening the clips,
// analysing sounds, adding and reconnecting audio, opening a project clip, posters,
// the movie export) runs on the worker as cancellable jobs whose results come back to
// the main thread only while the job is still the current one of its kind and the
// editor still exists.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "delivery/ExportRequest.h"
#include "platform/dispatch/Executor.h"
#include "platform/dispatch/KeyedTask.h"
#include "records/Uuid.h"
#include "timeline/editor/TimelineEditorPorts.h"
#include "timeline/strip/TimelinePanel.h"
#include "timeline/strip/TimelinePeek.h"

namespace kelmo {

// A job of one kind that can be cancelled: its token, and the generation that a
// result must still carry when it comes back.
struct EditorJob {
    CancellationToken token;
    std::uint64_t generation = 0;
};

class MainLine;

class TimelineStudio {
public:
    static constexpr const char* kMissingLUTs = "Restore any missing LUTs on your clips before editing the timeline.";
    static constexpr const char* kLayerRefused = "Move the playhead earlier or free a video layer first.";
    static constexpr const char* kKeyframeLimit = "This clip has reached 1,000 keyframes.";
    static constexpr const char* kNoBeats = "No nearby beats to trim to. Try another track or change its timing.";
    static constexpr const char* kProjectChanged = "The project changed. Reopen the timeline to use the current clips.";
    static constexpr std::size_t kKeyLimit = 1000;
    static constexpr std::size_t kShownProblems = 4;
    static constexpr double kPosterDelaySeconds = 0.036;
    static constexpr double kEndSlack = 0.001;  // a playhead this close to the end adds audio at 0
    static constexpr double kMinimumZoom = 1, kMaximumZoom = 16;

    struct Options {
        TimelineEditorServices services = TimelineEditorServices::standard();
        // Where the slow work runs; its threads may block. Required.
        Executor* worker = nullptr;
    };

    TimelineStudio(TimelineHost& host, TimelinePreview& player, MainExecutor& main, Options options);
    ~TimelineStudio();
    TimelineStudio(const TimelineStudio&) = delete;
    TimelineStudio& operator=(const TimelineStudio&) = delete;

    // --- Observation ------------------------------------------------------------------
    // Called after every change of the editor's state (on the main thread).
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }
    // Closes the sheet; the editor asks for it and the window does it.
    void setDismissHandler(std::function<void()> handler) { dismiss_ = std::move(handler); }
    // The player's time or state moved: the views read again; the editor's own
    // reactions (none today) would go here.
    void playerChanged() { announce(); }
    bool dismissed() const { return dismissed_; }

    // --- State --------------------------------------------------------------------------
    TimelineHost& host() const { return host_; }
    TimelinePreview& player() const { return player_; }
    const std::optional<TimelineDraft>& draft() const { return draft_; }
    const std::optional<TimelinePeek>& peek() const { return peek_; }
    const std::optional<pixel::Bitmap>& poster() const { return poster_; }
    const std::optional<std::string>& alertMessage() const { return alertMessage_; }
    const std::optional<Uuid>& selectedSound() const { return selectedSound_; }
    const std::optional<Uuid>& soloSound() const { return soloSound_; }
    const std::unordered_map<Url, AudioAnalysis>& analyses() const { return analyses_; }
    const std::unordered_set<Url>& unavailableRecordings() const { return unavailableRecordings_; }
    bool importing() const { return importTask_.has_value(); }
    bool showsMixer() const { return showsMixer_; }
    bool showsCanvas() const { return showsCanvas_; }
    TimelineTab inspectorTab() const { return inspectorTab_; }
    const std::optional<Uuid>& selectedLayer() const { return selectedLayer_; }
    const std::optional<std::string>& notice() const { return notice_; }
    bool showsClipChooser() const { return showsClipChooser_; }
    bool confirmsDiscard() const { return confirmsDiscard_; }
    bool showsExport() const { return showsExport_; }
    const MovieDeliverySettings& exportSettings() const { return exportSettings_; }
    double zoom() const { return zoom_; }
    bool exporting() const { return exportTask_.has_value(); }
    double exportProgress() const { return exportProgress_; }
    bool exportCancelling() const { return exportCancelling_; }
    const std::optional<Url>& exportedURL() const { return exportedURL_; }
    const Uuid& exportRun() const { return exportRun_; }
    const std::vector<Frame>& projectClips() const { return projectClips_; }
    // Raised whenever a new draft is stored, and whenever the analyses change.
    std::uint64_t draftRevision() const { return draftRevision_; }
    std::uint64_t analysesRevision() const { return analysesRevision_; }
    // Opening has not finished (no draft, no alert).
    bool opening() const { return !draft_ && !alertMessage_ && !dismissed_; }

    // --- Lookups --------------------------------------------------------------------------
    const VideoLayer* currentLayer() const;
    const TimelineSound* currentSound() const;
    std::size_t cutCount() const { return draft_ ? draft_->cuts.size() : 0; }
    std::optional<std::size_t> cutIndexAtPlayhead() const;
    const TimelineCut* cutAtPlayhead() const;
    const TimelineMedia* firstMedia() const;
    std::vector<Url> soundSources() const;  // distinct, sorted
    // The mix the preview plays: with a solo, only the soloed sound is heard.
    TimelineMix soloMix(const TimelineMix& mix) const;
    bool keepsSolo(const TimelineSound& sound) const;

    // --- Lifecycle ------------------------------------------------------------------------
    // The opening: the project clips found, checked, probed and made into the first
    // draft; or the alert's sentence. Runs once, when the window is first shown.
    void prepareDraft();
    void refreshAfterEdit(TimelineDraft draft, double time);
    void reloadProgram(const TimelineDraft& draft, double time);
    // "Done": writes the draft into the project and closes, or shows the refusal.
    void keepTimeline();
    // "Cancel" and Escape: closes, or asks first when the draft has undo steps.
    void cancelEditing();
    // The discard alert's answer.
    void answerDiscard(bool discard);
    // The "Timeline" alert's OK: closes without a draft, else only clears the text.
    void acknowledgeAlert();
    // The window went away: the import and the export are cancelled, the player unloaded.
    void tearDown();
    // The platform's own dismissal (the window's close button): refused while an export
    // runs or the draft has undo steps.
    bool mayDismiss() const;

    // --- Edit commands ----------------------------------------------------------------------
    void applyCutAction(const TimelineDraft::Action& action, std::optional<std::size_t> index = std::nullopt);
    void toggleMute();
    void applySoundAction(const TimelineDraft::SoundAction& action);
    void updateSound(const TimelineSound& sound);
    void detachAudio();
    void trimToBeats();
    void applyMix(const std::vector<TimelineLevel>& levels, const std::vector<TimelineSound>& sounds, bool record,
                  double master);
    void toggleSolo();
    void closeMixer();
    void selectLayer(const std::optional<Uuid>& id);
    void pickLayer(const std::optional<Uuid>& id);
    void setCanvas(const TimelineCanvas& canvas, bool record);
    void updateLayer(const VideoLayer& layer);
    void applyMotion(const ClipMotion& motion, bool record);
    void addClip(const Frame& clip, bool asLayer);
    void addVideoLayer(const Url& url);
    void applyLayerAction(TimelineDraft::LayerAction action);
    void undoRedo(bool redo);
    // The mixer's selection: the sound selected, the layer selection cleared, the mixer shown.
    void selectSound(const std::optional<Uuid>& id);
    // The selected sound as the strip writes it: only the selection (and what a new
    // selection ends: another sound's solo and the notice).
    void setSelectedSound(const std::optional<Uuid>& id);
    void setPeek(const std::optional<TimelinePeek>& peek);
    void setInspectorTab(TimelineTab tab);

    // --- Audio ------------------------------------------------------------------------------
    // The analysis pass over the draft's recordings, restarted when their set changes.
    void analyzeSounds();
    // Adds sound files at the playhead (the add panel's choice, a drop).
    void addAudio(const std::vector<Url>& urls);
    // Points every sound of `recording` at `replacement`, keeping their timing.
    void reconnectRecording(const Url& recording, const Url& replacement);
    // Whether the locate panel may open (no media task, no export).
    bool canReconnect() const { return !exportTask_ && !importTask_; }
    void cancelImport();
    // A drop on the window: true when it was taken.
    bool acceptDrop(const std::vector<Url>& urls);

    // --- Viewer -------------------------------------------------------------------------------
    // The first unmuted sound whose recording cannot be read: what "Locate …" names.
    std::optional<Url> recordingToLocate() const;
    // The source second the poster of a peek shows.
    std::optional<double> posterTime(const TimelinePeek& peek) const;
    // Whether the on-canvas handles show now, and their target.
    std::optional<TimelineTarget> handlesTarget() const;
    void applyHandlePose(const LayerPose& pose, bool record);
    void retryPlayback();

    // --- Toolbar, transport and edit toolbar ---------------------------------------------------
    void toggleCanvas();
    void toggleMixer();
    void openExport();
    void closeExport();
    void goToStart();
    void stepFrames(double count);
    void goToNextClip();
    void togglePlayback();
    void openClipChooser();
    void closeClipChooser();
    void chooseClip(const Frame& clip);
    enum class SelectionCommand { split, duplicate, mute, remove };
    void applyToSelection(SelectionCommand command);
    void zoomIn();
    void zoomOut();
    void zoomToFit();

    // --- Export ---------------------------------------------------------------------------------
    void setExportSettings(const MovieDeliverySettings& settings);
    // The destination the popover is built with: the project file, no chosen folder.
    ExportDestination exportDestination() const;
    void startExport(const ExportDestination& destination, bool elsewhere);
    void reportExportProgress(const Uuid& run, double fraction);
    void cancelExport();

private:
    void announce();
    void close();
    void pausePreview();
    double playhead() const { return player_.time(); }
    bool mayEdit() const { return draft_ && !exportTask_; }
    void commitCanvas(TimelineDraft draft);
    void pushMix();
    void openFailed(const std::string& message);
    void opened(std::vector<Frame> clips, TimelineMediaTable media, std::uint64_t generation);
    void noCutsChanged();
    void startImport(std::function<void(const CancellationToken&, std::uint64_t generation)> body);
    void endImport(std::uint64_t generation);
    bool importCurrent(std::uint64_t generation) const { return importTask_ && importTask_->generation == generation; }
    void finishAddAudio(std::uint64_t generation, double placement, std::vector<TimelineSound> sounds,
                        std::vector<std::string> problems, bool cancelled);
    void openOriginal(const Frame& clip, bool asLayer);
    void runExport(Url folder, std::string baseName, TimelineMovieOrder order, Uuid run);
    // Posts `task` to the main thread, run only while the editor exists.
    void onMain(Task task);

    TimelineHost& host_;
    TimelinePreview& player_;
    MainExecutor& main_;
    Options options_;
    std::function<void()> changed_, dismiss_;
    std::shared_ptr<MainLine> line_;  // closed first when the editor goes
    std::uint64_t generation_ = 0, draftRevision_ = 0, analysesRevision_ = 0;
    bool dismissed_ = false;

    std::optional<TimelineDraft> draft_;
    std::optional<TimelinePeek> peek_;
    std::optional<pixel::Bitmap> poster_;
    std::optional<std::string> alertMessage_;
    std::optional<Uuid> selectedSound_, soloSound_;
    std::unordered_map<Url, AudioAnalysis> analyses_;
    std::unordered_set<Url> unavailableRecordings_;
    std::optional<EditorJob> importTask_;
    bool showsMixer_ = false, showsCanvas_ = false;
    TimelineTab inspectorTab_ = TimelineTab::canvas;
    std::optional<Uuid> selectedLayer_;
    std::optional<std::string> notice_;
    bool showsClipChooser_ = false, confirmsDiscard_ = false, showsExport_ = false;
    MovieDeliverySettings exportSettings_;
    double zoom_ = 1;
    std::optional<EditorJob> exportTask_;
    double exportProgress_ = 0;
    bool exportCancelling_ = false;
    std::optional<Url> exportedURL_;
    Uuid exportRun_ = Uuid::random();
    std::vector<Frame> projectClips_;

    std::optional<EditorJob> opening_;
    std::optional<bool> noCuts_;  // the last value the no-cuts handler saw
    KeyedTask<std::vector<Url>> analysis_;
    KeyedTask<std::optional<TimelinePeek>> posterTask_;
};

}  // namespace kelmo
