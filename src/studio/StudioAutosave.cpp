// Writing the open project back to its file in the background after edits, the pause
// after a failed write, and the flushes that make the file agree with the document
// before something needs it to (another project, the welcome screen, quitting).
// Everything here runs on the main thread except the body of a write, which sees only
// the values captured when the write started.
#include "projects/ProjectWrite.h"
#include "studio/Studio.h"

namespace kelmo {

namespace {
constexpr const char* kPausedPrefix = "Autosave paused · ";
constexpr const char* kLUTMissing = "A linked LUT is missing. Restore the LUT before saving.";
}  // namespace

bool Studio::hasUnsavedChanges() {
    if (!hasContent()) return false;
    const ProjectFile* file = project_.get();
    if (cachedDirty_ && cachedDirty_->file == file && cachedDirty_->snapshotID == file->snapshotID)
        return cachedDirty_->dirty();
    DirtyAnswer answer{file, file->snapshotID};
    answer.otherPartsDiffer = !file->savedItems || file->savedItems->size() != album_.items.size() ||
                              file->savedTimeline != album_.timeline || file->savedMix != album_.audioMix ||
                              file->savedCanvas != album_.canvas;
    // The saved items share their frames with the documents they came from: only the
    // shots the two lists do not share are compared.
    if (!answer.otherPartsDiffer)
        album_.items.visitUnshared(*file->savedItems, [&](std::size_t i) {
            if (!(album_.items[i] == (*file->savedItems)[i])) answer.differingShots.insert(i);
        });
    cachedDirty_ = std::move(answer);
    return cachedDirty_->dirty();
}

void Studio::keepDirtyAnswer(std::size_t index, const Frame& frame) {
    // Without an answer for this project and saved state there is nothing to keep.
    const ProjectFile* file = project_.get();
    if (!cachedDirty_ || cachedDirty_->file != file || cachedDirty_->snapshotID != file->snapshotID) return;
    // A count or another part that differs stays different whatever one shot holds.
    if (cachedDirty_->otherPartsDiffer) return;
    if ((*file->savedItems)[index] == frame) cachedDirty_->differingShots.erase(index);
    else cachedDirty_->differingShots.insert(index);
}

bool Studio::missesAnyLUT() {
    if (cachedMissingLUT_ && cachedMissingLUT_->first == libraryRevision_) return cachedMissingLUT_->second;
    const bool missing =
        std::any_of(album_.items.begin(), album_.items.end(), [this](const Frame& item) { return isMissingLUT(item); });
    cachedMissingLUT_ = std::make_pair(libraryRevision_, missing);
    return missing;
}

void Studio::armAutosave() {
    auto alive = this->alive();
    automaticSaves_.schedule(main(), project_, [this, alive] { return alive.expired() ? nullptr : project_; },
                             [this, alive] {
                                 if (!alive.expired()) writeAutosave();
                             });
}

void Studio::writeAutosave() {
    if (automaticSaves_.active()) return;  // the running write's end re-arms when edits came meanwhile
    const ProjectFile& file = *project_;
    if (file.needsResume || !file.url || !file.modified || file.saveFailure) return;
    if (!hasUnsavedChanges()) return;
    if (openingProject_) return;
    if (importingLooks_ || isPreparing()) {
        armAutosave();  // tried again in 0.65 s, until the looks are in and the shots prepared
        return;
    }
    if (missesAnyLUT()) {
        pauseAutosave(kLUTMissing);
        return;
    }

    // Captured now, on the main thread: the write sees nothing else. The document copy
    // shares its shots with the document.
    const Url url = *file.url;
    const Date modified = *file.modified;
    const std::optional<ProjectRevision> revision = file.revision;
    auto write = std::make_shared<ProjectWrite>(url, album_);
    write->finished.enter();
    // Published before the write is handed over, so an observer of savingProject never
    // learns of a write after it could have reached the disk.
    automaticSaves_.setActive(write);
    setSavingProject(true);
    projectWrites().post([write, url, modified, revision] {
        performProjectWrite(*write, url, modified, revision, write->snapshot);
    });

    auto alive = this->alive();
    std::weak_ptr<ProjectWrite> weakWrite = write;
    ProjectWrite::notifyCompletion(write, main(), [this, alive, weakWrite] {
        auto ended = weakWrite.lock();
        if (alive.expired() || !ended || automaticSaves_.active() != ended) return;  // a flush applied it
        flushProjectWrite();
        if (hasUnsavedChanges() && !automaticSaves_.isPending()) armAutosave();
    });
}

void Studio::flushProjectWrite() {
    const std::shared_ptr<ProjectWrite> write = automaticSaves_.takeActive();
    if (!write) return;
    setSavingProject(false);
    // No time-out: nothing in a write waits for the main thread, so this ends when the
    // disk answers.
    write->finished.wait();
    const ProjectWrite::Outcome outcome = *write->result();
    const bool sameFile = project_->url == write->url;
    if (outcome.succeeded()) {
        if (!sameFile) return;  // another project is open now: the outcome is not its
        ProjectFile& file = *project_;
        file.modified = outcome.revision->modified;
        file.revision = outcome.revision;
        file.savedItems = write->snapshot.items;
        ++file.snapshotID;
        file.savedTimeline = write->snapshot.timeline;
        ++file.snapshotID;
        file.savedMix = write->snapshot.audioMix;
        ++file.snapshotID;
        file.savedCanvas = write->snapshot.canvas;
        ++file.snapshotID;
        emit changed(Property::project);
        rememberFileAccess({write->url}, true);
    } else if (sameFile) {
        pauseAutosave(outcome.description());
    }
    persistWorkingSet(false, true);
}

void Studio::pauseAutosave(const std::string& reason) {
    automaticSaves_.cancel();
    project_->saveFailure = reason;
    emit changed(Property::project);
    showMessage(kPausedPrefix + reason);
}

void Studio::flushAutosave() {
    if (automaticSaves_.isPending()) {
        automaticSaves_.cancel();
        flushProjectWrite();
        writeAutosave();
        flushProjectWrite();
        return;
    }
    const bool wasWriting = automaticSaves_.active() != nullptr;
    automaticSaves_.cancel();
    flushProjectWrite();
    if (wasWriting) {  // edits may have come while it ran
        writeAutosave();
        flushProjectWrite();
    }
}

void Studio::flushOnTerminate() {
    flushAutosave();
    persistWorkingSet(false, false);
}

void Studio::returnHome() {
    if (busy_ || importingLooks_ || openingProject_) return;
    stopPlayback(true);
    view_.setPicking(false);
    notice_.cancel();
    setMessage(std::nullopt);
    flushAutosave();
    persistWorkingSet(false, false);
    setHomeRequested(true);
}

}  // namespace kelmo
