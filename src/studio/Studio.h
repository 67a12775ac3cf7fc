#pragma once
// The one application model. It owns the open document, the selection and every
// piece of state the views show, and every view and sheet reads and changes the
// document only through it. All its state lives on the main thread; slow work runs
// on its queues and hands results back with the generation counter it was started
// under, so stale results are dropped.
#include <QObject>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/cubes/Cube.h"
#include "engine/develop/Develop.h"
#include "records/Frame.h"
#include "engine/meter/Meter.h"
#include "engine/cameras/CameraInput.h"
#include "records/ShotFlag.h"
#include "engine/sources/Source.h"
#include "platform/core/Date.h"
#include "platform/core/Url.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/Executor.h"
#include "platform/dispatch/Group.h"
#include "platform/dispatch/QueueExecutor.h"
#include "projects/AccessPanels.h"
#include "projects/FileAccess.h"
#include "projects/GradeSnapshot.h"
#include "projects/LUTOption.h"
#include "projects/OriginalRelink.h"
#include "projects/ProjectAutosave.h"
#include "projects/ProjectFile.h"
#include "projects/ProjectRevision.h"
#include "projects/Projects.h"
#include "projects/Session.h"
#include "projects/ShootSnapshot.h"
#include "studio/Filmstrip.h"
#include "studio/LongTask.h"
#include "studio/Playback.h"
#include "studio/ProjectDialogs.h"
#include "studio/PreviewCache.h"
#include "studio/Publish.h"
#include "studio/ViewState.h"
#include "engine/meter/ExposureAnalysis.h"
#include "platform/dispatch/OperationQueue.h"
#include "delivery/DeliveryResult.h"
#include "delivery/ExportDestination.h"
#include "delivery/ExportDriver.h"

namespace kelmo {

using PreviewCache = BasicPreviewCache<Source>;

// What the studio needs of the machine and the program around it; tests pass their own.
struct StudioEnvironment {
    MainExecutor* main = nullptr;      // required
    bool persist = false;              // read and write user defaults at all
    UserDefaults* defaults = nullptr;  // required when persist is set
    std::uint64_t physicalMemory = 0;  // bytes; 0 asks the machine
    PreviewCache::Loader loader;       // decodes an item (the engine's source loading); empty: the engine
    // The embedded preview of a RAW file at a maximum pixel size; empty: the engine's.
    std::function<std::optional<pixel::Bitmap>(const Url&, int maxPixelSize)> rawPreview;
    std::shared_ptr<Playback> player;  // the clip player; none plays nothing
    unsigned activeProcessors = 0;     // 0 asks the machine
    std::string resources;             // the application's resource folder (holds "Winter.rgba")
    // The panels and alerts; none: every panel counts as cancelled and every alert
    // as answered by its cancel button.
    ProjectDialogs* dialogs = nullptr;
    // Shows a file selected in the file manager; empty: nothing is shown.
    std::function<void(const Url&)> revealInFiles;
    // Whether the user may read a file; empty: the system's access check.
    ReadableTest readable;
    // The grant store (FileAccess::shared() in the application); none keeps no grants.
    FileAccess* fileAccess = nullptr;
    // Where the project writes and the working-set stores run, in order; none: a serial
    // queue of utility priority for each.
    Executor* background = nullptr;
    // Exports one file (the export driver, whose arguments it takes); empty: the engine's.
    std::function<void(const Frame& item, const Url& target, const Engine::CubeLibrary& library, LongEdge longEdge,
                       Heartbeat& heartbeat, const std::function<void(double)>& progress,
                       const CancellationToken& cancel)>
        exportFile;
    // Whether the user may write into a folder; empty: the system's access check.
    WritableTest writable;
};

class Studio : public QObject {
    Q_OBJECT

public:
    // The published state the views observe; `changed` names the one that changed. The
    // view flags and the filmstrip's pictures are published by `view()` and `filmstrip()`.
    enum class Property {
        album, project, savingProject, homeRequested, openingProject, recentProjects, canUndo, canRedo,
        failures, message, busy, issue, loading, importingLooks, autoCamera, fileProgress, activeName,
        cancelling, source, preview, cameraPreview, before, styles, analysis, receipt,
    };

    // The current shot as a grading sheet saw it when it opened; handed back on save
    // and compared with the studio again.
    using GradeSnapshot = kelmo::GradeSnapshot;

    // What the Grade Shoot sheet reviews: the shots, the reference and the document.
    using ShootSnapshot = kelmo::ShootSnapshot;
    Q_ENUM(Property)

    static constexpr double kCoalesceSeconds = 0.42;
    static constexpr std::size_t kUndoLimit = 45;
    static constexpr double kMessageSeconds = 3;
    static constexpr double kWorkingSetDelay = 0.18;
    static constexpr int kStripLimit = int(Filmstrip::kLimit);
    static constexpr const char* kAutoCameraKey = "kelmo.camera.auto";
    static constexpr const char* kRecentKey = "kelmo.local.recentProjects.v1";
    static constexpr const char* kStoreKey = "kelmo.local.set.v1";

    explicit Studio(StudioEnvironment environment, QObject* parent = nullptr);
    ~Studio() override;

    // --- Published state (read) -------------------------------------------------
    const Session& album() const { return album_; }
    const ProjectFileRef& project() const { return project_; }
    bool savingProject() const { return savingProject_; }
    bool homeRequested() const { return homeRequested_; }
    bool openingProject() const { return openingProject_; }
    const std::vector<Url>& recentProjects() const { return recentProjects_; }
    bool canUndo() const { return canUndo_; }
    bool canRedo() const { return canRedo_; }
    const std::unordered_map<Url, std::string>& failures() const { return failures_; }
    const std::optional<std::string>& message() const { return message_; }
    const std::optional<std::string>& busy() const { return busy_; }
    const std::optional<std::string>& issue() const { return issue_; }
    bool loading() const { return loading_; }
    bool importingLooks() const { return importingLooks_; }
    bool autoCamera() const { return autoCamera_; }
    const std::optional<double>& fileProgress() const { return fileProgress_; }
    const std::string& activeName() const { return activeName_; }
    bool cancelling() const { return cancelling_; }
    const std::optional<Source>& source() const { return source_; }
    const std::optional<Picture>& preview() const { return preview_; }
    const std::optional<Picture>& cameraPreview() const { return cameraPreview_; }
    const std::optional<Picture>& before() const { return before_; }
    const std::unordered_map<std::string, Picture>& styles() const { return styles_; }
    // How many look-tile renders were started; every refreshLookTiles that renders adds one.
    std::uint64_t lookVersion() const { return lookVersion_; }
    const std::optional<ExposureAnalysis>& analysis() const { return analysis_; }
    // The report of the last export run, shown while it is set.
    const std::optional<DeliveryResult>& receipt() const { return receipt_; }

    // The view flags (shot choosing, the viewer's modes, open sheets) and the filmstrip's
    // pictures and records, each an object of its own that the views bind to.
    // The clip player of the main viewer, whose display the canvas shows while a clip
    // plays; none when the studio was made without one.
    Playback* feed() const { return environment_.player.get(); }

    ViewState& view() { return view_; }
    const ViewState& view() const { return view_; }
    Filmstrip& filmstrip() { return strip_; }
    const Filmstrip& filmstrip() const { return strip_; }

    // --- Bindings (write) ----------------------------------------------------------
    // Plain setters announce the change and do nothing else, with three exceptions:
    // album goes through replaceSession, failures drops the preparing cache, and
    // autoCamera is persisted.
    void setAlbum(Session album) { replaceSession(std::move(album)); }
    void setFailures(std::unordered_map<Url, std::string> failures);
    void setAutoCamera(bool on);
    void setSavingProject(bool on) { assign(savingProject_, on, Property::savingProject); }
    void setHomeRequested(bool on) { assign(homeRequested_, on, Property::homeRequested); }
    void setOpeningProject(bool on) { assign(openingProject_, on, Property::openingProject); }
    void setRecentProjects(std::vector<Url> urls) { assign(recentProjects_, std::move(urls), Property::recentProjects); }
    void setMessage(std::optional<std::string> text) { assign(message_, std::move(text), Property::message); }
    void setBusy(std::optional<std::string> title) { assign(busy_, std::move(title), Property::busy); }
    void setIssue(std::optional<std::string> text) { assign(issue_, std::move(text), Property::issue); }
    void setLoading(bool on) { assign(loading_, on, Property::loading); }
    void setImportingLooks(bool on) { assign(importingLooks_, on, Property::importingLooks); }
    void setFileProgress(std::optional<double> value) { assign(fileProgress_, value, Property::fileProgress); }
    void setActiveName(std::string name) { assign(activeName_, std::move(name), Property::activeName); }
    void setCancelling(bool on) { assign(cancelling_, on, Property::cancelling); }
    void setProject(ProjectFileRef file) { assign(project_, std::move(file), Property::project); }
    void setSource(std::optional<Source> source) { assign(source_, std::move(source), Property::source); }
    void setPreview(std::optional<Picture> picture) { assign(preview_, std::move(picture), Property::preview); }
    void setCameraPreview(std::optional<Picture> picture) {
        assign(cameraPreview_, std::move(picture), Property::cameraPreview);
    }
    void setBefore(std::optional<Picture> picture) { assign(before_, std::move(picture), Property::before); }
    void setStyles(std::unordered_map<std::string, Picture> pictures) {
        assign(styles_, std::move(pictures), Property::styles);
    }
    void setAnalysis(std::optional<ExposureAnalysis> value) { assign(analysis_, std::move(value), Property::analysis); }
    void setReceipt(std::optional<DeliveryResult> report) { assign(receipt_, std::move(report), Property::receipt); }

    // --- The document ------------------------------------------------------------------
    // Stores a new document and drops the caches derived from the old one. No undo,
    // no save.
    void replaceSession(Session album);
    // Stores a new frame for the item at `index` (the same shot, changed), keeps the
    // other items shared with the undo steps, and announces the document once. The
    // derived caches are brought up to date instead of being dropped. No undo, no save.
    void replaceShot(std::size_t index, Frame frame);
    // Pushes an undo snapshot, unless `key` continues the last edit within 0.42 s.
    void recordUndo(const std::optional<std::string>& key = std::nullopt);
    // Notes an edit for the project autosave and re-arms the working-set write.
    void scheduleSaves();
    // The start-up step, once per studio: the Winter look, the recent projects and the
    // working set of the last run (restored behind the start screen until continued).
    void restoreWorkingSet();
    // Writes the working-set record: at once, or with `allowBackground` stored off the
    // main thread (and, for a set or timeline over 299 entries, encoded there too).
    void persistWorkingSet(bool force, bool allowBackground);
    // Waits until the working-set records handed to the background are stored.
    void waitForRecordStores();
    // The document differs from what was last written to or read from its project file
    // (the selection and the LUT table do not count).
    bool hasUnsavedChanges();
    // Puts a project file first in the recent list (at most 8, no duplicates).
    void rememberRecentProject(const Url& url);

    // Undo (false) or redo (true) one snapshot of the document and project file.
    void stepHistory(bool forward);
    // Whether the grade on show needs a cube that the look library lacks.
    bool isMissingLUT(const Frame& frame) const;

    // --- Current shot lookups ----------------------------------------------------------
    std::optional<std::size_t> itemIndex(const Url& url) const;
    std::size_t selectedIndex() const;
    std::optional<Frame> currentFrame() const;

    // --- Selection and choosing -----------------------------------------------------------
    void selectItem(const Url& url);
    void clickShot(const Url& url, bool shift, bool command);
    void selectAdjacentShot(int step);
    void beginChoosingShots();
    std::vector<Frame> markedItems() const;
    // Whether a grading sheet may open on the current shot now.
    bool canGradeCurrentShot() const;
    std::optional<GradeSnapshot> currentGradeSnapshot() const;
    // Whether the snapshot still describes the current shot; every sheet asks before it saves.
    bool isGradeSnapshotCurrent(const GradeSnapshot& snapshot) const;
    std::optional<ShootSnapshot> shootSnapshot(bool chosenOnly);
    bool isShootSnapshotCurrent(const ShootSnapshot& snapshot) const;
    // Some item still waits for its first decode and automatic balance.
    bool isPreparing();

    // --- Messages, flags and questions -------------------------------------------------
    void showMessage(std::optional<std::string> text);
    void setShotFlag(std::optional<ShotFlag> flag, const std::optional<Url>& url = std::nullopt);
    bool hasContent() const;
    std::size_t selectionCount() const;
    std::size_t pickCount();
    std::vector<Frame> pickedItems() const;
    bool containsMovies();
    bool canOpenTimeline();
    std::vector<std::string> customLookNames() const;

    // --- Matching, batch runs and sheet results ------------------------------------------
    enum class MatchMode : std::uint8_t { matchAll = 0, exposureOnly = 1, lookOnly = 2, copyExactly = 3 };
    static std::string_view menuTitle(MatchMode mode);
    std::string matchSelectionTitle() const;
    void matchShots(MatchMode mode);
    // A shot's grade carried over from the reference, with the shot's own parts kept.
    static Grade targetGrade(const Frame& shot, const Frame& reference, MatchMode mode);
    // The target grade with exposure, warmth and tint matched to the reference reading,
    // measured on the shot's sample or a small decode; throws the loading error.
    static Grade matchedGrade(const Frame& shot, const std::optional<pixel::Image>& sample, const Grade& target,
                              const Engine::CubeLibrary& library,
                              const Engine::Meter& reference, const PreviewCache::Loader& loader);
    Frame frameWithVersionB(const Grade& proposal, const Frame& frame,
                            const std::optional<std::string>& allowedCamera) const;
    void saveVisualGradeToB(const Grade& proposal, const GradeSnapshot& snapshot, bool confirmedReplace);
    void saveShootGrades(const std::unordered_map<Url, Grade>& proposals, const ShootSnapshot& snapshot,
                         bool confirmedReplace, const std::optional<CameraInput::Prepared>& prepared);

    // --- The Denoise sheet's result (StudioDenoise.cpp) -----------------------------------
    static constexpr const char* kReopenDenoise = "Reopen Denoise on the current shot.";
    static constexpr const char* kDenoiseUnavailable = "Wait for previews to finish or select only available files.";
    // Stores the sheet's amounts (0..100) in the active version of every target, as one
    // undo step: the reduction (absent at 0), the retained detail (absent at 50 or
    // without reduction) and, when `temporal` is given, the temporal amount of the
    // clips among them. `targets` are the frames as the sheet saw them, in document
    // order. Throws Problem kReopenDenoise for a stale snapshot or an amount out of
    // range, kDenoiseUnavailable when the targets are not the document's items or
    // one still prepares or failed. Changing nothing records and posts nothing.
    void applyDenoise(std::optional<double> temporal, const std::vector<Frame>& targets,
                      const GradeSnapshot& snapshot, double reduction, double detail);

    // --- The timeline editor's result (StudioTimeline.cpp) ---------------------------------
    static constexpr const char* kCheckTimelineAudio = "Check the volume and timing of your audio tracks.";
    static constexpr const char* kTimelineProjectChanged =
        "The project changed. Reopen the timeline to use the current clips.";
    // Stores the editor's cuts, sounds, master level and canvas as one undo step. The
    // per-cut levels must be empty or equal what the cuts carry; the stored mix is none
    // for master 1 without sounds and never repeats the levels; a default canvas is
    // stored as none. Throws Problem kCheckTimelineAudio for a mix out of range and
    // kTimelineProjectChanged while a long task runs or a project opens, or when a cut
    // or the canvas no longer fits the project's items. Changing nothing records and
    // posts nothing.
    void updateTimeline(const std::vector<TimelineCut>& cuts, const std::vector<TimelineLevel>& levels,
                        const std::vector<TimelineSound>& sounds, const TimelineCanvas& canvas, double master);

    // --- The export sheet ----------------------------------------------------------------
    // Opens the export sheet with its scope preset: the picks (`picks`), the whole set
    // or, while choosing shots, the marked ones (`setWide`; `wholeSet` keeps the whole
    // set while choosing), else the current shot. Does nothing without shots, while a
    // long task runs or while the sheet is already open.
    void presentExport(bool setWide, bool wholeSet, bool picks);

    // --- Export runs (StudioExport.cpp) ------------------------------------------------
    // An export run writes its files one after the other as the studio's long task and
    // ends with a report in `receipt`. Each file is written off the main thread under a
    // token of its own, watched by a heartbeat that stops it when it falls silent.
    //
    // The items the sheet's scope means, in the set's order: the current shot, the
    // marked shots while choosing, the picks, or the whole set. exportScope shares the
    // document's frames (nothing is copied); exportItems copies them out.
    ShotList exportScope() const;
    std::vector<Frame> exportItems() const { return exportScope().toVector(); }
    // Starts a run of `items` into `folder` and returns at once. `previous` are the
    // outputs earlier runs of the same export saved (empty for a new export). Refuses
    // silently for no items, a long task or a LUT import; with a sentence in `issue`
    // while the shown report belongs to another project, while an item still waits for
    // its first decode, or while a LUT is missing.
    void startExport(std::vector<Frame> items, Url folder, StillFormat format, ExportSizing sizing,
                     std::vector<Url> previous);
    // Exports the failed and unfinished items of the report again, into its folder
    // with its settings; the report goes once the run has started.
    void exportAgain();
    // The generation of the export run and its file; progress and the delayed report
    // apply only while it still holds the value they were made with.
    std::uint64_t deliveryToken() const { return deliveryToken_; }
    static constexpr double kReportDelay = 0.22;

    // --- The long task ---------------------------------------------------------------------
    // Import, matching, batch runs and exports run one at a time as the studio's long
    // task: `busy` names it and every other command refuses until it ends.
    // Starts one: sets `busy` and clears `cancelling`; the token is the task's.
    CancellationToken beginOperation(std::string title);
    // Ends it, cancelled or not: clears `busy`, the task and `cancelling`.
    void endOperation();
    // The main window's cancel command.
    void cancelOperation();
    bool hasOperation() const { return operation_.has_value(); }

    // --- Single-shot grade edits ------------------------------------------------------
    // The one road by which a new grade reaches the current shot; edits with the same
    // key within 0.42 s share one undo step.
    void applyGrade(const Grade& grade, const std::optional<std::string>& editKey = std::nullopt);
    Grade gradeApplyingLUT(const LUTOption& option, bool asCameraInput, double strength,
                           const GradeSnapshot& snapshot) const;
    static std::string lookName(const LUTTable& luts, const LUTOption& option);
    void applyLibraryLook(const std::string& name);
    void setCameraInput(std::optional<CameraProfile> profile, const std::optional<std::string>& camera);
    void autoAdjust();
    void sampleWhiteBalance(double x, double y);
    void selectVersion(bool versionB);
    static bool hasVersionB(const Frame& frame) { return frame.versionB.value_or(false) || frame.alternate; }
    void saveTrim(const std::optional<ClipRange>& range, const GradeSnapshot& snapshot);

    // --- Current-shot rendering and playback -------------------------------------------
    void loadCurrent(bool keep);
    void renderCurrent();
    void refreshLookTiles();
    void togglePlayback();
    void stopPlayback(bool keepPosition);
    void setCursor(double position);
    Playback::FrameGrade playbackGrade() const;

    // --- Filmstrip, samples and placeholders ---------------------------------------------
    void setVisibleStrip(const Url& url);
    void planNearby();
    void requestSample(const Frame& frame);
    void storeSample(const Frame& frame, const pixel::Image& sample, double time);
    void applyBalance(const Url& url, const std::optional<Grade>& grade);
    void touchRecent(const Url& url);
    void queueStripJob(const Frame& frame, OperationPriority priority);
    void pumpStripJobs();
    void queuePlaceholder(const Frame& frame);
    // 2, or 3 with at least 16,000,000,000 bytes of memory and 8 active processors.
    std::size_t workerCount() const;

    // --- Reconciliation -------------------------------------------------------------------------
    void reconcilePreviews();
    void resetViewState();

    // How many filmstrip jobs run at once now.
    std::size_t stripWidth() const { return queue_->width(); }
    std::uint64_t revision() const { return revision_; }
    std::uint64_t filmID() const { return filmID_; }

    // --- Media import ---
    // Photos, RAW files, clips and folders of them dropped on the window or chosen in
    // the add panel become new items; .cube files among them go to the LUT intake.
    struct ImportBatch {
        std::vector<Frame> items;  // the new items, in the order they were found
        std::vector<Url> cubes;    // every dropped URL ending in ".cube", exactly as dropped
        std::int64_t skipped = 0;  // files looked at and not supported (subfolders included)
    };
    // An open panel for the view layer to show; the studio decides whether one may
    // open and what it offers, the view shows it and hands back the chosen URLs.
    using OpenPanelRequest = OpenPanel;
    static constexpr std::size_t kProjectItemLimit = 20'000;
    static constexpr std::size_t kImmediateDropLimit = 17;  // fewer URLs without a folder expand at once
    // The add panel, or none while the studio refuses (a long task, a project opening,
    // a LUT import). Stops playback, keeping the position, when it may open. The view
    // passes the chosen URLs to newProjectFromFiles.
    std::optional<OpenPanelRequest> chooseFilesToAdd();
    // The add-files command of drops and the add panel: `newProject` starts a new,
    // never-saved project from the files, otherwise they are added to the set.
    void newProjectFromFiles(const std::vector<Url>& urls, bool newProject);
    // Walks dropped URLs into new items: a folder gives its direct contents without
    // hidden files, in file-browser name order. `existing` are the set's items (empty
    // for a new project); files already among them are left out. Read-only grants for
    // the dropped URLs go to `grants` when there is one. Blocks on the file system;
    // touches no studio state, so it may run on any thread. A cancelled token stops the
    // walk with what was found so far (an empty batch before it starts).
    static ImportBatch expandImportURLs(const std::vector<Url>& urls, const ShotList& existing,
                                        const CancellationToken& cancel = CancellationToken::none(),
                                        const FileAccess* grants = nullptr);
    // Checks the project limit, converts log clips when autoCamera is on, and merges.
    void importFiles(ImportBatch batch, const std::vector<Url>& urls, bool newProject);
    // Changes the document (one undo step) and posts the outcome.
    void mergeImport(std::vector<Frame> items, std::int64_t skipped, const std::vector<Url>& urls,
                     const std::vector<Url>& cubes, bool newProject);
    // Installs a document as the open project: the write in flight applied, one undo
    // step, the view state reset, `looks` added to the library, a new never-saved
    // project record when `file` is none, then the resume step and the saves. For a
    // project with a file, puts it first in the recent projects and posts "Opened …".
    void didOpenProject(Session album, Engine::CubeLibrary looks,
                        std::optional<ProjectFileRef> file);
    // --- File access (through the environment's grant store; none keeps nothing) ---
    // Keeps grants for files the user handed over, so later runs can restore them;
    // safe on any thread, reports nothing.
    void rememberFileAccess(const std::vector<Url>& urls, bool writable) const;
    // Regains access to a file or folder from the store. Main thread.
    void restoreFileAccess(const Url& url, bool writable);
    // Forgets the access regained in this run (when the application terminates).
    void stopAllFileAccess();
    // Restores access to what the document refers to and asks, with one "Allow
    // Access to Originals" panel, for the first item or linked LUT that stays
    // unreadable. Main thread.
    void askOriginalsAccess(const Session& document);
    // A LUT folder of the LUT browser: the Downloads-or-LUT folder (`downloads`) or the
    // Resolve one; chosen now with `ask`, else the remembered one when readable.
    std::optional<Url> grantLUTFolderAccess(bool downloads, bool ask);
    // The step of opening a project before its document is installed: regains access,
    // relinks moved originals with the user's help (the environment's dialogs), asks
    // once for unreadable linked LUTs and keeps the grants chosen on the way. Runs in
    // the background and hands `done` the document to install, or the failure
    // (Cancelled when the user cancelled), on the main thread. Returns at once; the
    // studio holds the task, and dropping the studio cancels it.
    void relinkOriginals(Session document, std::function<void(TaskOutcome<Session>)> done);
    // The add panel shown through the dialogs, its choice added to the set.
    void addFilesFromPanel();
    // The LUT panel shown through the dialogs, its choice imported.
    void importLUTsFromPanel(bool camera);
    // The detector that the camera preparation of an import uses (tests pass their own).
    void setCameraDetector(CameraInput::Detector detector);
    // That detector, or the program's when none was set; the camera panel's detection uses it too.
    CameraInput::Detector cameraDetector() const {
        return cameraDetector_ ? cameraDetector_ : CameraInput::Detector(CameraInput::detectProfile);
    }
    // The standardized file URL of an item: "." and ".." resolved, no trailing slash.
    static Url standardizedFileURL(const Url& url);
    // File-browser order of names: case-insensitive, digits compared as numbers.
    static bool fileNameLess(const std::string& a, const std::string& b);

    // --- LUT files ---
    // .cube files become looks or camera inputs under unique link names in the look
    // library and the document; a reopened document's linked files load in the
    // background. A library cube counts as loaded for a link only when it was read
    // from the very file the document links under that name.
    //
    // The LUT open panel (several files for looks, one for the camera input), or none
    // while a LUT import or a long task runs. Stops playback, keeping the position.
    std::optional<OpenPanelRequest> chooseLUTFiles(bool camera);
    // The panel's choice: remembers access to the files and starts the import.
    void lutFilesChosen(const std::vector<Url>& urls, bool camera);
    // Starts importing .cube files as looks (`camera` false) or as the current shot's
    // camera input; returns at once. Refuses while a LUT import or a long task runs.
    void startLUTImport(const std::vector<Url>& urls, bool camera);
    // Loads the files off the main thread, registers them and reports; the chosen LUT
    // is applied only to `start`, and only while it is still the current shot.
    void importLUTFiles(std::vector<Url> urls, std::optional<Url> start, bool camera);
    // Loads linked LUT files of a reopened document in the background (the caller sets
    // importingLooks first). A library entry read from another file under a link's
    // name is dropped at once, so the document never renders with it.
    void loadLinkedLUTs(LUTTable links);
    // The welcome screen's "Continue": shows the set again and, for a set restored at
    // start-up, first regains access to its project file and what it refers to, then
    // finishes the resume.
    void resumeProject();
    // The finishing step after a resume, a project open or an undo across projects:
    // the set no longer waits, and the links that are not loaded load, or the previews
    // are brought in line when all are.
    void finishResume();
    // The document's links whose cube is not loaded from the linked file. Links under
    // a built-in name (a look or a camera conversion title) always count as loaded.
    LUTTable unloadedLinks() const;
    // Starts loadLinkedLUTs for unloadedLinks() unless a LUT import runs; true when a
    // load started. Undo and redo may call it after restoring another document.
    bool loadUnloadedLinks();
    // Puts a cube into the library under a name, remembering the file it came from
    // (none for cubes that belong to the program), and raises libraryRevision.
    void registerLibraryCube(const std::string& name, Cube cube, std::optional<Url> origin);
    // The file each library cube was read from, by name.
    const LibraryOrigins& libraryOrigins() const { return libraryOrigins_; }

    // --- Project files (StudioProjects.cpp) ---------------------------------------------------
    // Saving, opening and creating projects, clearing the set and revealing an
    // original. Failures become `issue`; the panels and alerts go through the dialogs.
    //
    // Whether a project command may start now: no long task, LUT load or open runs,
    // and no shot still waits for its first decode (unless the set waits to be continued).
    bool canRunProjectCommand();
    // The file name without ".kelmo", ".kelmo.json" or ".json" (any letter case);
    // "Untitled project" without a file.
    std::string projectTitle() const;
    // The Open Project panel; its choice is opened.
    void chooseProjectToOpen();
    // Save Project: in place when the file is still the one last read or written,
    // otherwise through Save Project As. True when the document was written.
    bool saveProject();
    bool saveProjectAs();
    // Writes the document to `url` now, replacing what is there, and records the save;
    // throws Problem or the writer's error.
    void saveToProjectFile(const Url& url, const std::optional<ProjectRevision>& expected);
    void didSaveProject(const Url& url, const ProjectRevision& revision);
    // Asked before the document is replaced: true when the caller may go on (nothing
    // unsaved, or the user saved or chose not to).
    bool confirmLeavingProject();
    // New Project (false) or Save in New Project Folder (true): the folder panel, tried
    // again after a failure as long as the user wants.
    void newProject(bool keepCurrentSet);
    // Makes the folder "name" in `parent` holding "name.kelmo" and switches to it (or,
    // keeping the set, saves the set there); throws Problem or the system's error.
    void createProjectFolder(const std::string& name, const Url& parent, bool keepCurrentSet);
    // Opens a project file after asking to save the current one; returns at once.
    void openProject(const Url& url);
    // The open itself: checks on the main thread, reads and validates in the
    // background, relinks, prepares in the background, checks that nothing changed and
    // installs. Returns at once; `openingProject` holds until it has ended.
    void openProjectInTask(const Url& url);
    // A drop on the window: one project file opens, media are added or start a new set.
    // False when the drop is refused.
    bool openDroppedProject(const std::vector<Url>& urls);
    // Clear Set (none) or removing one shot, confirmed when the set would become empty.
    void removeAllShots(const std::optional<Url>& shot);
    // The removal itself, as one undo step.
    void clearSet(const std::optional<Url>& shot, bool keepProjectFile);
    // Show in Files of a shot's original.
    void revealOriginal(const Url& url);
    // --- Autosave (StudioAutosave.cpp) -------------------------------------------------------
    // A project with a file is written back in the background 0.65 s after the last
    // edit of a run, and never later than 4 s after its first; one write at a time, on
    // a queue of its own. A failed write pauses the autosave until a save succeeds.
    //
    // Starts the background write of the document when everything allows it; otherwise
    // does nothing, tries again later (looks importing, shots preparing), or pauses.
    void writeAutosave();
    // Waits for the project write in flight and applies its outcome.
    void flushProjectWrite();
    // Writes pending edits of a project with a file now and waits for the write.
    void flushAutosave();
    // Stops autosaving with the reason, which the status line shows after "Autosave paused · ".
    void pauseAutosave(const std::string& reason);
    // What quitting runs: the flush, then the working set written at once.
    void flushOnTerminate();
    // The welcome-screen command: writes what is pending, records the working set and
    // shows the welcome screen.
    void returnHome();
    const ProjectAutosave& automaticSaves() const { return automaticSaves_; }

    // --- Look library ------------------------------------------------------------------------
    const Engine::CubeLibrary& library() const { return *library_; }
    // The table as it stands now, shared: background jobs hold it instead of a copy, and
    // the next change to the library makes a new table.
    std::shared_ptr<const Engine::CubeLibrary> sharedLibrary() const { return library_; }
    std::uint64_t libraryRevision() const { return libraryRevision_; }

    // --- Plumbing visible to the rest of the studio and to tests ---------------------
    MainExecutor& main() { return *environment_.main; }
    // The panels and alerts of the environment; none shows nothing.
    ProjectDialogs* dialogs() const { return environment_.dialogs; }
    PreviewCache& cache() { return *cache_; }
    const std::vector<std::pair<Session, ProjectFileRef>>& undoStack() const { return undoStack_; }
    const std::vector<std::pair<Session, ProjectFileRef>>& redoStack() const { return redoStack_; }
    const std::optional<std::string>& watchKey() const { return watchKey_; }
    bool persists() const { return environment_.persist; }
    // The user-defaults store the studio was given (none in tests that keep nothing).
    UserDefaults* userDefaults() const { return environment_.defaults; }
    std::uint64_t readID() const { return readID_; }
    // The index of each item URL in the document, rebuilt by preview reconciliation.
    void rebuildPositions();

signals:
    void changed(kelmo::Studio::Property property);

private:
    template <class T, class V>
    void assign(T& field, V&& value, Property property) {
        publish(*this, field, std::forward<V>(value), property);
    }
    // The caches derived from the document are dropped and the new one announced.
    void documentReplaced();
    // Every item whose URL the table names gets the table's frame; announced once.
    void replaceShots(const std::unordered_map<Url, Frame>& frames);
    // A frame changed as `change` edits it stored for the item at `index` (replaceShot).
    template <class Change>
    void editShot(std::size_t index, Change&& change) {
        Frame frame = album_.items[index];
        std::forward<Change>(change)(frame);
        replaceShot(index, std::move(frame));
    }
    // The document changed in place as `change` edits it, then documentReplaced.
    template <class Change>
    void changeSession(Change&& change) {
        std::forward<Change>(change)(album_);
        documentReplaced();
    }
    // Arms the autosave for the current project.
    void armAutosave();
    // Whether some shot names a LUT the look library lacks (kept up to date by single-shot edits).
    bool missesAnyLUT();
    // Brings the cached unsaved-changes answer up to date for a new frame at `index`
    // (before it is stored).
    void keepDirtyAnswer(std::size_t index, const Frame& frame);
    // Main-thread continuations of the preview jobs.
    struct ReadOutcome;
    void sourceArrived(std::uint64_t token, Frame frame, std::shared_ptr<ReadOutcome> outcome);
    void publishRender(std::uint64_t token, std::optional<Picture> picture, bool makeBefore,
                       std::optional<Picture> beforePicture, const Frame& frame);
    void showStripItem(const Url& url);
    void flushVisibleStrip();
    void finishStripJob(std::uint64_t film, std::uint64_t serial, const Frame& frame,
                        std::shared_ptr<struct StripOutcome> outcome);
    void evictRecent(const Url& url);
    struct MatchRun;
    void continueMatch(std::shared_ptr<MatchRun> run);
    struct OpenRun;
    void relinkOpened(std::shared_ptr<OpenRun> run, TaskOutcome<SavedShoot> outcome);
    void prepareOpened(std::shared_ptr<OpenRun> run, TaskOutcome<Session> relinked);
    void installOpened(std::shared_ptr<OpenRun> run, TaskOutcome<LoadedShoot> outcome);
    void endOpen(std::exception_ptr failure);
    bool isReadable(const std::string& path) const;
    // The environment's readability test, or the system's.
    ReadableTest readableTest() const;
    void finishMatch(std::shared_ptr<MatchRun> run);
    // Renders a picture for the views: 8-bit RGBA sRGB over its own extent; none when
    // it fails or `cancel` stops it.
    static std::optional<Picture> renderForDisplay(const pixel::Image& image,
                                                   const CancellationToken& cancel = CancellationToken::none());
    std::weak_ptr<int> alive() const { return life_; }

    StudioEnvironment environment_;

    // Document, project and undo.
    Session album_;
    ProjectFileRef project_ = ProjectFile::make();
    std::vector<std::pair<Session, ProjectFileRef>> undoStack_, redoStack_;
    std::optional<Clock::TimePoint> lastTouch_;  // none: the distant past
    std::optional<std::string> watchKey_;
    ProjectAutosave automaticSaves_;
    bool savingProject_ = false, homeRequested_ = false, openingProject_ = false;
    std::vector<Url> recentProjects_;
    bool canUndo_ = false, canRedo_ = false;

    // Look library.
    std::shared_ptr<Engine::CubeLibrary> library_ = std::make_shared<Engine::CubeLibrary>();
    std::uint64_t libraryRevision_ = 0;
    // The table to change: a fresh copy while jobs still hold the current one.
    Engine::CubeLibrary& editLibrary();

    // Selection mode, the viewer's modes and the open sheets; the filmstrip's records.
    ViewState view_;
    Filmstrip strip_;

    // Texts and flags of the current shot.
    std::unordered_map<Url, std::string> failures_;
    std::optional<std::string> message_, busy_, issue_;
    bool loading_ = false, importingLooks_ = false, autoCamera_ = true;

    // Export run.
    std::optional<double> fileProgress_;
    std::string activeName_;
    bool cancelling_ = false;

    // Pictures of the current shot and the set.
    std::optional<Source> source_;
    std::optional<Picture> preview_, cameraPreview_, before_;
    std::optional<Framing> beforeCrop_;
    std::unordered_map<std::string, Picture> styles_;
    std::optional<ExposureAnalysis> analysis_;

    // Derived caches, dropped with every new document.
    std::optional<std::size_t> cachedPickCount_;
    std::optional<bool> cachedPreparing_, fallbackMovies_, indexedMovies_;
    std::unordered_map<Url, std::size_t> positions_;

    // Generation counters.
    std::uint64_t readID_ = 0, revision_ = 0, lookVersion_ = 0, filmID_ = 0;

    // Queues and pending work.
    std::shared_ptr<OperationQueue> queue_, placeholderQueue_;
    std::shared_ptr<QueueExecutor> renderQueue_, auxiliary_, thumbsQueue_, instant_, reader_, movieReader_;
    // The project writes, one at a time, and the working-set stores (with the encodings
    // of large records), unless the environment names another executor for them.
    std::shared_ptr<QueueExecutor> projectWriter_, recoveryQueue_;
    Executor& projectWrites() { return environment_.background ? *environment_.background : *projectWriter_; }
    Executor& recordWrites() { return environment_.background ? *environment_.background : *recoveryQueue_; }
    Timer saveItem_, notice_;
    std::optional<CancellationToken> operation_;
    bool started_ = false;
    // Raised by every working-set write; a background store of an older one is dropped.
    std::shared_ptr<std::atomic<std::uint64_t>> recoveryGeneration_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    Group recordStores_;  // the working-set stores handed to the background
    // What hasUnsavedChanges found for one project file and saved state, kept up to
    // date through single-shot edits: which shots differ from their saved frames, and
    // whether anything else does (no saved items, another count, the timeline, the mix
    // or the canvas), so an edit costs one shot's comparison however large the set.
    struct DirtyAnswer {
        const ProjectFile* file = nullptr;
        std::uint64_t snapshotID = 0;
        bool otherPartsDiffer = false;
        std::unordered_set<std::size_t> differingShots;
        bool dirty() const { return otherPartsDiffer || !differingShots.empty(); }
    };
    std::optional<DirtyAnswer> cachedDirty_;
    std::optional<std::pair<std::uint64_t, bool>> cachedMissingLUT_;  // (libraryRevision, answer)
    WorkItem reading_, instantWork_, pendingRender_, diagnostics_, tiles_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);  // jobs hold it weakly
    CancellationToken closing_;  // cancelled as the studio goes: its renders stop at their next strip or tile
    std::unique_ptr<PreviewCache> cache_;

    // --- Media import ---
    CameraInput::Detector cameraDetector_;
    // The background halves of imports and LUT loads still held; dropping them with
    // the studio cancels and waits for their work.
    std::vector<std::shared_ptr<class LongTask>> backgroundTasks_;
    void holdTask(std::shared_ptr<LongTask> task);
    void prepareCameraInputs(ImportBatch batch, std::vector<Url> urls, bool newProject);

    // --- LUT files ---
    LibraryOrigins libraryOrigins_;

    // --- Export runs ---
    std::optional<DeliveryResult> receipt_;
    std::uint64_t deliveryToken_ = 0;
    struct ExportRun;
    struct ExportFile;
    void continueExport(std::shared_ptr<ExportRun> run);
    void startExportFile(std::shared_ptr<ExportRun> run, std::size_t index);
    void exportFileOutcome(std::shared_ptr<ExportRun> run, std::shared_ptr<ExportFile> file);
    void finishExport(std::shared_ptr<ExportRun> run);
};

}  // namespace kelmo
