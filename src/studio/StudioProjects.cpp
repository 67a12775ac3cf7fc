// The project commands: saving and opening project files, a new project and a
// project folder, clearing the set and showing an original in the file manager.
// They run on the main thread; an open reads and prepares the file in the
// background over copies of the values it needs. Every failure becomes the
// one-sentence `issue`; a panel the user cancels ends a command silently.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/core/Problem.h"
#include "platform/dispatch/CancelledFailure.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/SafeFile.h"
#include "projects/ProjectMessages.h"
#include "projects/ProjectNames.h"
#include "projects/ProjectValidation.h"
#include "records/FileKinds.h"
#include "studio/Studio.h"

namespace kelmo {

namespace {

constexpr const char* kUntitled = "Untitled project";
constexpr const char* kProjectExtension = "kelmo";
// This text and the two below are stored in saveFailure. While one is set, saveProject goes to
// saveProjectAs instead of writing to the linked file.
constexpr const char* kMovedOrChanged = "The project moved or changed outside Kelmo. Save a copy to keep your edits.";
constexpr const char* kSnapshotPaused = "Save a Kelmo copy to edit this JSON snapshot with autosave.";
constexpr const char* kRelinkedPaused = "Save a copy to keep your new media links and turn on autosave.";
constexpr const char* kChangedDuringOpen = "The project changed. Open it again.";


std::string withoutExtension(const Url& url) {
    std::string name = url.lastPathComponent();
    const std::string extension = url.pathExtension();
    // The extra 1 is the dot: "clip.mov" has 8 characters, less 3 and 1 leaves "clip". A name
    // without an extension must skip this, or it would lose its last character.
    if (!extension.empty()) name.resize(name.size() - extension.size() - 1);
    return name;
}

}  // namespace

// --- Gate, title and hooks ------------------------------------------------------------------------

bool Studio::canRunProjectCommand() {
    // These three states block a command in all cases. Shots still being prepared block it too,
    // unless the project is waiting to be resumed.
    if (busy_ || importingLooks_ || openingProject_) return false;
    return project_->needsResume || !isPreparing();
}

std::string Studio::projectTitle() const { return project_->url ? kelmo::projectTitle(*project_->url) : kUntitled; }

bool Studio::isReadable(const std::string& path) const { return readableTest()(path); }

ReadableTest Studio::readableTest() const {
    // Returned by value so that a background step can take its own copy, as prepareOpened does.
    return environment_.readable ? environment_.readable : ReadableTest(isReadableFile);
}

void Studio::addFilesFromPanel() {
    auto request = chooseFilesToAdd();
    if (!request || !environment_.dialogs) return;
    // Only a cancelled panel is swallowed here; other exceptions reach the caller.
    try {
        newProjectFromFiles(environment_.dialogs->choose(*request), false);
    } catch (const Cancelled&) {
    }
}

void Studio::importLUTsFromPanel(bool camera) {
    auto request = chooseLUTFiles(camera);
    if (!request || !environment_.dialogs) return;
    try {
        lutFilesChosen(environment_.dialogs->choose(*request), camera);
    } catch (const Cancelled&) {
    }
}

// --- Saving --------------------------------------------------------------------------------------------

void Studio::chooseProjectToOpen() {
    if (!canRunProjectCommand()) return;
    stopPlayback(true);
    if (!environment_.dialogs) return;
    std::vector<Url> chosen;
    try {
        chosen = environment_.dialogs->choose(OpenPanel{
            .title = "Open Project",
            .message = "Choose a Kelmo project (.kelmo) or a saved shoot (.kelmo.json).",
            .extensions = {kProjectExtension, "json"},
        });
    } catch (const Cancelled&) {
        return;
    }
    if (chosen.empty()) return;
    // Recorded before openProject asks about unsaved edits, so it stays recorded even if the user
    // then decides not to leave the current project.
    rememberFileAccess({chosen.front()}, true);
    openProject(chosen.front());
}

// Returns true only when the project was written. A set without a file, an earlier saveFailure, or
// a file that no longer matches the last known revision leads to saveProjectAs, so the linked file
// is not overwritten blindly.
bool Studio::saveProject() {
    if (!canRunProjectCommand() || !hasContent()) return false;
    stopPlayback(true);
    flushProjectWrite();
    // Read after the flush, so it sees any state the flush has changed.
    if (project_->saveFailure || !project_->url) return saveProjectAs();
    const Url url = *project_->url;
    if (project_->needsResume) {
        restoreFileAccess(url.deletingLastPathComponent(), true);
        restoreFileAccess(url, true);
    }
    // Stays empty if the file cannot be read, which then counts as a changed file below.
    std::optional<ProjectRevision> current;
    try {
        current = readProjectRevision(url);
    } catch (const Problem&) {
    }
    // The modification time must be known and equal. The full revision is compared as well when
    // one was recorded, and its absence alone does not fail the test.
    const bool same = project_->modified && current && current->modified == *project_->modified &&
                      (!project_->revision || *project_->revision == *current);
    if (same) {
        try {
            // Hands the revision just read to the write as the one it expects to find.
            saveToProjectFile(url, current);
            return true;
        } catch (const std::exception& e) {
            setIssue(std::string(e.what()));
            return false;
        }
    }
    // Kept in the project, so later saves go straight to saveProjectAs until didSaveProject clears
    // it.
    project_->saveFailure = kMovedOrChanged;
    emit changed(Property::project);
    persistWorkingSet(true, false);
    return saveProjectAs();
}

// Suggests a name, asks for a place and writes there. An untitled set with beach.mov selected
// suggests "beach.kelmo", and a project titled Trip whose saving is paused suggests "Trip
// copy.kelmo". Returns false on cancel or failure.
bool Studio::saveProjectAs() {
    if (!canRunProjectCommand() || !hasContent()) return false;
    stopPlayback(true);
    std::string name;
    if (!project_->url) {
        // The shot the selection names; a set without a selection has no current shot here.
        const auto selected = album_.selected ? itemIndex(*album_.selected) : std::nullopt;
        name = selected ? withoutExtension(album_.items[*selected].url) : projectTitle();
    } else {
        name = projectTitle();
    }
    if (project_->saveFailure) name += " copy";
    name += std::string(".") + kProjectExtension;

    if (!environment_.dialogs) return false;
    Url chosen;
    try {
        chosen = environment_.dialogs->chooseSaveLocation(SavePanel{
            .title = "Save Project",
            .message = "Kelmo saves grades, cuts and the mix. Keep the original media, audio and LUTs in place.",
            .suggestedName = name,
            .extensions = {kProjectExtension},
        });
    } catch (const Cancelled&) {
        return false;
    }
    // While saving is paused, the linked file may hold something other than this document, so it
    // cannot be chosen as the target. Both sides are standardized so that another spelling of the
    // same path is also caught.
    if (project_->saveFailure && project_->url &&
        standardizedFileURL(chosen) == standardizedFileURL(*project_->url)) {
        setIssue("Choose a new file to keep both copies.");
        return false;
    }
    try {
        // No revision is expected, because the user has just picked this location in the panel.
        saveToProjectFile(chosen, std::nullopt);
        return true;
    } catch (const std::exception& e) {
        setIssue(std::string(e.what()));
        return false;
    }
}

// Shared by both save commands and reports failure by throwing. The gate is tested again because a
// flush, and for a copy also a dialog, has run since the caller tested it.
void Studio::saveToProjectFile(const Url& url, const std::optional<ProjectRevision>& expected) {
    flushProjectWrite();
    if (!canRunProjectCommand() || !hasContent()) throw Problem("Finish preparing the project before saving.");
    // A project that is waiting to be resumed skips the LUT check.
    if (!project_->needsResume)
        for (const auto& item : album_.items)
            if (isMissingLUT(item)) throw Problem("A linked LUT is missing. Restore it before saving the project.");
    writeSavedShoot(savedShootVersion(album_), url, false, expected);
    rememberFileAccess({url}, true);
    // Read back after the write, so the next saveProject compares the file with the state this
    // save left behind.
    const ProjectRevision revision = readProjectRevision(url);
    didSaveProject(url, revision);
    showMessage("Saved " + projectTitle());
}

// Makes the given file the current project and takes the document as it stands as the saved
// baseline. It must run only after the file has been written, since it also clears saveFailure and
// so turns saving in place back on.
void Studio::didSaveProject(const Url& url, const ProjectRevision& revision) {
    automaticSaves_.cancel();
    ProjectFile& file = *project_;
    file.url = url;
    file.modified = revision.modified;
    file.revision = revision;
    file.saveFailure.reset();
    file.savedItems = album_.items;
    // Goes up after each of the four saved parts, so one save moves it from 0 to 4.
    ++file.snapshotID;
    file.savedTimeline = album_.timeline;
    ++file.snapshotID;
    file.savedMix = album_.audioMix;
    ++file.snapshotID;
    file.savedCanvas = album_.canvas;
    ++file.snapshotID;
    emit changed(Property::project);
    rememberRecentProject(url);
    persistWorkingSet(true, false);
}

// Returns true when the caller may replace the document. Autosave is flushed before unsaved
// changes are looked for. If there are some and no dialogs are available, the answer is no, so
// edits are not dropped without asking.
bool Studio::confirmLeavingProject() {
    flushAutosave();
    if (!hasUnsavedChanges()) return true;
    if (!environment_.dialogs) return false;
    const std::size_t answer = environment_.dialogs->ask(Alert{
        .message = "Save changes to “" + projectTitle() + "”?",
        .informative = "Leaving this project replaces the local autosave. Save this project to keep your edits.",
        .buttons = {"Save", "Cancel", "Don’t Save"},
        .cancelButton = 1,
    });
    // Answers follow the button order: 0 saves, and leaving then depends on that save succeeding;
    // 1 stays; 2 leaves without saving.
    if (answer == 0) return saveProject();
    return answer == 2;
}

// --- New project and project folder ---------------------------------------------------------------

void Studio::newProject(bool keepCurrentSet) {
    if (!canRunProjectCommand()) return;
    if (keepCurrentSet && album_.items.empty()) return;
    stopPlayback(true);
    if (!environment_.dialogs) return;
    FolderPanel panel{
        .title = keepCurrentSet ? "Save in New Project Folder" : "New Project",
        .message = "Choose where to create a new folder for your project. Photos and videos stay where they are.",
        .prompt = "Create Project",
        .name = keepCurrentSet ? projectTitle() : "Untitled",
    };
    // Repeats until a folder is created or the user gives up. Cancelling the panel ends it
    // silently, while a failed creation offers another try.
    for (;;) {
        FolderChoice choice;
        try {
            choice = environment_.dialogs->chooseProjectFolder(panel);
        } catch (const Cancelled&) {
            return;
        }
        try {
            createProjectFolder(choice.name, choice.folder, keepCurrentSet);
            return;
        } catch (const std::exception& e) {
            const std::size_t answer = environment_.dialogs->ask(Alert{
                .message = "Couldn’t create project",
                .informative = e.what(),
                .buttons = {"Try Again", "Cancel"},
                .cancelButton = 1,
            });
            if (answer != 0) return;
            panel.name = choice.name;  // the panel comes back as the user left it
        }
    }
}

// Everything that can be refused up front is checked before mkdir, so those refusals leave nothing
// on disk. Failures are thrown, and newProject shows their text.
void Studio::createProjectFolder(const std::string& typed, const Url& parent, bool keepCurrentSet) {
    if (!canRunProjectCommand()) throw Problem("Finish the current operation before creating a project.");
    if (keepCurrentSet) {
        // Built once because an empty set and a missing LUT give the same message.
        const Problem unsaved("Check the project’s media and linked LUTs before saving.");
        if (album_.items.empty()) throw unsaved;
        if (!project_->needsResume)
            for (const auto& item : album_.items)
                if (isMissingLUT(item)) throw unsaved;
        flushProjectWrite();
    }
    const auto name = projectFolderName(typed);
    if (!name) throw Problem("Enter a short, visible folder name without a slash or colon.");
    const Url folder = parent.appendingPathComponent(*name, true);
    // The file takes the folder's name: Trip created in /Photos gives /Photos/Trip/Trip.kelmo.
    const Url file = folder.appendingPathComponent(*name + "." + kProjectExtension);
    if (!isSafeLocalFileURL(file) || !parent.isFileURL() || parent.hasBase())
        throw Problem("Choose a local folder for your project.");

    const std::string folderPath = folder.path();
    // mkdir both tests for the name and claims it in one step, so no other program can take it in
    // between. It fails with EEXIST for anything already there, a plain file included. The process
    // umask narrows the 0777 mode.
    if (::mkdir(folderPath.c_str(), 0777) != 0) {
        if (errno == EEXIST) throw Problem("“" + *name + "” already exists here. Choose another name or location.");
        throw FileError::creatingFolder(errno, *name);
    }
    try {
        writeSavedShoot(savedShootVersion(keepCurrentSet ? album_ : Session{}), file, true, std::nullopt);
    } catch (...) {
        ::rmdir(folderPath.c_str());  // only an empty folder goes; what it says is of no concern
        // Passes the original error on after the cleanup, so the user sees why the write failed.
        throw;
    }
    const ProjectRevision revision = readProjectRevision(file);
    rememberFileAccess({folder}, true);
    rememberFileAccess({file}, true);

    // The open document stays as it is and is only tied to the new file, so the reset in
    // didOpenProject is not needed.
    if (keepCurrentSet) {
        didSaveProject(file, revision);
        showMessage("Saved " + *name);
        return;
    }
    auto created = ProjectFile::make();
    created->url = file;
    created->modified = revision.modified;
    created->revision = revision;
    // An empty list, not an absent one, so the baseline matches the empty document that is
    // installed below.
    created->savedItems = ShotList{};
    Session empty;
    // The new project starts without shots but keeps the current LUT links, so looks imported
    // earlier stay linked.
    empty.luts = album_.luts;
    didOpenProject(std::move(empty), {}, created);
    flushAutosave();
    persistWorkingSet(true, false);
    showMessage("Created " + *name);
}

// --- Opening ---------------------------------------------------------------------------------------------

// What one open carries from step to step; only the main thread touches it.
struct Studio::OpenRun {
    Url url;
    Session start;           // the document when the open began
    ProjectFileRef file;     // the file state when the open began (compared by identity)
    // Read before the contents are loaded and compared again in installOpened, which reveals a
    // file that changed during the open.
    ProjectRevision identity;
    // Empty until the first background step has finished.
    std::optional<SavedShoot> read;
    bool relinked = false;   // relinking changed the document
};

// Settles unsaved edits first; openProjectInTask does not ask about them.
void Studio::openProject(const Url& url) {
    if (!canRunProjectCommand()) return;
    stopPlayback(true);
    if (!confirmLeavingProject()) return;
    openProjectInTask(url);
}

// The common exit for an open that stops early. It lifts the opening state, which would otherwise
// keep blocking project commands, and shows failures other than a cancellation.
void Studio::endOpen(std::exception_ptr failure) {
    setOpeningProject(false);
    if (failure && !isCancellation(failure)) setIssue(describeFailure(failure));
}

// Starts a chain in which each step begins the next: read the file in the background,
// relinkOpened, prepareOpened with its background validation and LUT loading, then installOpened.
// The current document is not replaced before that last step.
void Studio::openProjectInTask(const Url& url) {
    if (!canRunProjectCommand()) {
        setIssue("Finish the current operation before opening a project.");
        return;
    }
    if (!isSafeLocalFileURL(url)) {
        setIssue(std::string(messages::kChooseLocalProject));
        return;
    }
    auto run = std::make_shared<OpenRun>();
    run->url = url;
    run->start = album_;
    run->file = project_;
    // Set ahead of the first step that can fail, because endOpen is what clears it again.
    setOpeningProject(true);
    try {
        restoreFileAccess(url.deletingLastPathComponent(), true);
        restoreFileAccess(url, true);
        run->identity = readProjectRevision(url);
    } catch (...) {
        endOpen(std::current_exception());
        return;
    }
    // The callback can arrive after this Studio is gone, so it checks this token before it touches
    // any member.
    auto alive = this->alive();
    holdTask(LongTask::start<SavedShoot>(
        main(), CancellationToken(),
        [url, luts = run->start.luts](const CancellationToken&) { return readSavedShoot(url, luts); },
        [this, alive, run](TaskOutcome<SavedShoot> outcome) {
            if (!alive.expired()) relinkOpened(run, std::move(outcome));
        }));
}

void Studio::relinkOpened(std::shared_ptr<OpenRun> run, TaskOutcome<SavedShoot> outcome) {
    if (outcome.cancelled) return endOpen(std::make_exception_ptr(Cancelled{}));
    if (outcome.error) return endOpen(outcome.error);
    run->read = std::move(*outcome.value);
    auto alive = this->alive();
    relinkOriginals(run->read->shoot, [this, alive, run](TaskOutcome<Session> relinked) {
        if (!alive.expired()) prepareOpened(run, std::move(relinked));
    });
}

void Studio::prepareOpened(std::shared_ptr<OpenRun> run, TaskOutcome<Session> relinked) {
    if (relinked.cancelled) return endOpen(std::make_exception_ptr(Cancelled{}));
    if (relinked.error) return endOpen(relinked.error);
    // Compared here because both documents are moved or copied into the background task below.
    run->relinked = !(*relinked.value == run->read->shoot);

    auto alive = this->alive();
    holdTask(LongTask::start<LoadedShoot>(
        main(), CancellationToken(),
        [read = *run->read, relinked = std::move(*relinked.value), changed = run->relinked, luts = run->start.luts,
         readable = readableTest()](const CancellationToken&) mutable {
            // A relinked document differs from what was validated on reading, so it goes through
            // validation again. An unchanged one is used as read. The lambda is mutable so that it
            // can move its captured copies.
            SavedShoot shoot = changed ? validateSavedShoot(savedShootVersion(std::move(relinked)), luts) : std::move(read);
            return loadSavedShootLUTs(std::move(shoot), luts, readable);
        },
        [this, alive, run](TaskOutcome<LoadedShoot> outcome) {
            if (!alive.expired()) installOpened(run, std::move(outcome));
        }));
}

void Studio::installOpened(std::shared_ptr<OpenRun> run, TaskOutcome<LoadedShoot> outcome) {
    if (outcome.cancelled) return endOpen(std::make_exception_ptr(Cancelled{}));
    if (outcome.error) return endOpen(outcome.error);
    LoadedShoot prepared = std::move(*outcome.value);
    try {
        // Whatever changed meanwhile (an edit or undo, another project, a long task,
        // playback, the file itself) wins over the open.
        const bool unchanged = album_ == run->start && project_ == run->file && !busy_ && !view_.playing();
        // Throws if the file can no longer be read, which ends the open with the current document
        // left alone.
        const ProjectRevision now = readProjectRevision(run->url);
        if (!unchanged || now != run->identity) throw Problem(kChangedDuringOpen);
    } catch (...) {
        return endOpen(std::current_exception());
    }

    auto file = ProjectFile::make();
    file->url = run->url;
    file->modified = run->identity.modified;
    file->revision = run->identity;
    // These baselines are copied before the document is moved away below. They equal what gets
    // installed, so a plain open starts with nothing to save.
    file->savedItems = prepared.document.items;
    file->savedTimeline = prepared.document.timeline;
    file->savedMix = prepared.document.audioMix;
    file->savedCanvas = prepared.document.canvas;
    if (!run->relinked) {
        // A snapshot opens normally, but the message in saveFailure sends the first save to a new
        // file.
        if (isSnapshotFileName(run->url.lastPathComponent())) file->saveFailure = kSnapshotPaused;
    } else {
        // The new links are not in the file yet, so the items get no saved baseline and saving in
        // place is paused.
        file->savedItems.reset();
        file->snapshotID = 1;
        file->saveFailure = kRelinkedPaused;
    }
    didOpenProject(std::move(prepared.document), std::move(prepared.cubes), file);
    // Lifted only after the document is installed, so project commands stay blocked during the
    // switch.
    setOpeningProject(false);
}

// Installs a document for both opening and creating a project. The pending write is flushed while
// project_ still refers to the old project, and the undo step is recorded before the old document
// is replaced. An absent or null file gives a fresh untitled project.
void Studio::didOpenProject(Session album, Engine::CubeLibrary looks, std::optional<ProjectFileRef> file) {
    flushProjectWrite();
    automaticSaves_.cancel();
    recordUndo();
    stopPlayback(false);
    resetViewState();
    for (auto& [name, cube] : looks) {
        auto link = album.luts.find(name);
        std::optional<Url> origin;
        if (link != album.luts.end()) origin = link->second;
        // Cubes are merged into the library and replace looks of the same name; other loaded looks
        // stay. The origin follows the new cube, and is erased when the album has no link for it
        // so that an old one does not linger.
        editLibrary().insert_or_assign(name, std::move(cube));
        if (origin) libraryOrigins_.insert_or_assign(name, *origin);
        else libraryOrigins_.erase(name);
    }
    ++libraryRevision_;
    const bool titled = file && *file && (*file)->url;
    setProject(file && *file ? *file : ProjectFile::make());
    replaceSession(std::move(album));
    setHomeRequested(false);
    finishResume();
    scheduleSaves();
    if (titled) {
        rememberRecentProject(*project_->url);
        showMessage("Opened " + projectTitle());
    }
}

// True means the drop was handled, not that something opened, since the user may still decline to
// leave the current project.
bool Studio::openDroppedProject(const std::vector<Url>& urls) {
    if (urls.empty() || importingLooks_ || openingProject_ || busy_) return false;
    std::vector<Url> candidates;
    for (const auto& url : urls)
        if (isProjectFileName(url.lastPathComponent())) candidates.push_back(url);
    if (candidates.empty()) {
        // Without a project file among them, the files join the set on screen. From the home view
        // or an empty untitled studio they start a new project instead, once leaving the current
        // one is settled.
        if (!homeRequested_ && hasContent()) newProjectFromFiles(urls, false);
        else if (canRunProjectCommand() && confirmLeavingProject()) newProjectFromFiles(urls, true);
        return true;
    }
    const Url& project = candidates.front();
    if (!isSafeLocalFileURL(project)) {
        setIssue(std::string(messages::kChooseLocalProject));
        return false;
    }
    // Any second item is refused when a project is among the files, whether it is media or another
    // project.
    if (urls.size() > 1) {
        setIssue("Drop one project at a time, separately from media.");
        return false;
    }
    rememberFileAccess({project}, true);
    openProject(project);
    return true;
}

// --- Clearing the set and revealing an original ----------------------------------------------------

void Studio::removeAllShots(const std::optional<Url>& shot) {
    if (album_.items.empty() || busy_ || importingLooks_ || openingProject_) return;
    // Read before the dialogs. If the user saves an untitled set when asked, the project then has
    // a file, but clearSet is still told not to keep it, so the saved file stays whole and the
    // cleared set starts a new project.
    const bool untitled = !project_->url;
    // Removing one shot out of several needs no question. With a single shot in the set, the
    // request takes the same path as clearing everything.
    if (!(shot && album_.items.size() >= 2)) {
        if (!canRunProjectCommand()) {
            showMessage("Wait for the RAW photos to load");
            return;
        }
        stopPlayback(true);
        if (!untitled) {
            if (!environment_.dialogs) return;
            const std::size_t answer = environment_.dialogs->ask(Alert{
                .message = "Remove all shots from “" + projectTitle() + "”?",
                .informative = "This clears the edits and timeline in this project. Original files and exports "
                               "stay on disk. You can undo with Ctrl+Z.",
                .buttons = {"Cancel", "Remove All"},
                .cancelButton = 0,
                .destructiveButton = 1,
            });
            // Button 0 is Cancel here, unlike in the save question, so only 1 goes on.
            if (answer != 1) return;
        } else if (!confirmLeavingProject()) {
            return;
        }
    }
    clearSet(shot, !untitled);
}

void Studio::clearSet(const std::optional<Url>& shot, bool keepProjectFile) {
    if (album_.items.empty() || busy_) return;
    recordUndo();
    // Taken before anything is erased, so the selection can stay near the same place.
    const std::size_t position = selectedIndex();
    // Edited as a copy and swapped in at once, so the live document never holds cuts or layers
    // whose shot is already gone.
    Session next = album_;
    if (!shot) {
        next.items.clear();
    } else {
        // Erases every item with this URL, duplicates included. erase returns the next position,
        // so the loop steps forward only past items it keeps.
        for (auto at = next.items.begin(); at != next.items.end();)
            at = at->url == *shot ? next.items.erase(at) : at + 1;
        if (next.timeline) std::erase_if(*next.timeline, [&](const TimelineCut& cut) { return cut.source == *shot; });
        if (next.canvas)
            std::erase_if(next.canvas->layers, [&](const VideoLayer& layer) { return layer.source == *shot; });
    }
    const bool clips = std::any_of(next.items.begin(), next.items.end(),
                                   [](const Frame& item) { return isClipFile(item.url.path()); });
    // Timeline, mix and canvas go once no clip remains, even if photos do.
    if (!clips) {
        next.timeline.reset();
        next.audioMix.reset();
        next.canvas.reset();
    }
    const bool selects = next.selected && std::any_of(next.items.begin(), next.items.end(), [&](const Frame& item) {
                             return item.url == *next.selected;
                         });
    // A selection that survived is left alone. Otherwise the same position is used, capped at the
    // last item: with A, B and C, removing a selected B selects C, and removing a selected C gives
    // min(2, 1) and selects B.
    if (!selects) {
        if (next.items.empty()) next.selected.reset();
        else next.selected = next.items[std::min(position, next.items.size() - 1)].url;
    }
    const bool emptied = next.items.empty();
    replaceSession(std::move(next));
    // An emptied set gets a fresh untitled project, unless the caller asked to keep the file and
    // there is one.
    if (emptied && !(keepProjectFile && project_->url)) setProject(ProjectFile::make());
    scheduleSaves();
    reconcilePreviews();
}

// Both tests must pass before the file manager is asked. If no reveal hook is set, nothing happens
// and no issue is shown.
void Studio::revealOriginal(const Url& url) {
    if (isSafeLocalFileURL(url) && isReadable(url.path())) {
        if (environment_.revealInFiles) environment_.revealInFiles(url);
        return;
    }
    setIssue("The original is unavailable. Reconnect its drive or reopen the project to locate the file.");
}

}  // namespace kelmo
