// Undo and redo of the document by whole values: every edit pushes the document with
// the project file it belongs to, and a step swaps the current pair with the newest
// one of a stack. The pairs share their shots, so a step of a large set is cheap, and
// a step that only changed grades refreshes only what those grades show.
#include <algorithm>

#include "studio/Studio.h"

namespace kelmo {

namespace {
constexpr const char* kSaveBeforeSwitching = "Save a copy of this project before switching away.";
}

void Studio::recordUndo(const std::optional<std::string>& key) {
    // The monotonic clock: a change of the wall clock can neither merge two steps nor split one.
    const auto now = main().clock().now();
    bool continues = key && watchKey_ == key && lastTouch_ && toSeconds(now - *lastTouch_) <= kCoalesceSeconds;
    if (!continues) {
        undoStack_.emplace_back(album_, project_);
        if (undoStack_.size() > kUndoLimit) undoStack_.erase(undoStack_.begin());
    }
    watchKey_ = key;
    lastTouch_ = now;
    redoStack_.clear();
    assign(canUndo_, true, Property::canUndo);
    assign(canRedo_, false, Property::canRedo);
}

void Studio::scheduleSaves() {
    if (!environment_.persist) return;
    armAutosave();
    saveItem_.cancel();
    saveItem_ = main().postAfter(seconds(kWorkingSetDelay), [this] { persistWorkingSet(false, true); });
}

void Studio::stepHistory(bool forward) {
    if (busy_) return;
    stopPlayback(false);
    auto& from = forward ? redoStack_ : undoStack_;
    auto& to = forward ? undoStack_ : redoStack_;
    if (!from.empty() && from.back().second != project_) {
        // Leaving this project: it is written first, and one whose writes are paused
        // is not left while it holds edits only the working set has.
        flushAutosave();
        if (project_->saveFailure && hasUnsavedChanges()) {
            setIssue(std::string(kSaveBeforeSwitching));
            return;
        }
    }
    if (from.empty()) return;

    const Session noted = album_;
    const ProjectFileRef notedFile = project_;
    auto [restored, file] = std::move(from.back());
    from.pop_back();
    to.emplace_back(noted, notedFile);

    // LUTs linked after the restored snapshot stay linked; names it has keep their file.
    for (const auto& [name, url] : noted.luts) restored.luts.emplace(name, url);
    const bool switched = file != project_;
    replaceSession(std::move(restored));
    if (switched) setProject(std::move(file));
    watchKey_.reset();  // the next edit always opens a new step
    assign(canUndo_, !undoStack_.empty(), Property::canUndo);
    assign(canRedo_, !redoStack_.empty(), Property::canRedo);
    scheduleSaves();
    setHomeRequested(false);

    // The previews, brought in line the cheapest way that is still correct.
    if (switched) {
        resetViewState();
        finishResume();
        return;
    }
    // A linked cube the library holds from another file is replaced before anything
    // renders with it; the load brings the previews in line when it ends.
    if (loadUnloadedLinks()) return;
    const ShotList& before = noted.items;
    const ShotList& after = album_.items;
    bool layout = noted.selected != album_.selected || before.size() != after.size() || !source_ || loading_;
    std::vector<std::size_t> regraded;
    if (!layout)
        after.visitUnshared(before, [&](std::size_t i) {
            const Frame &was = before[i], &is = after[i];
            if (was.url != is.url || was.position != is.position || was.trim != is.trim ||
                was.needsBalance != is.needsBalance)
                layout = true;
            else if (!(was.grade == is.grade))
                regraded.push_back(i);
        });
    if (layout) {
        reconcilePreviews();
        return;
    }
    // Only grades changed: the other changed shots' thumbnails, the current shot and its look tiles.
    const std::size_t selected = selectedIndex();
    for (std::size_t i : regraded)
        if (i != selected) requestSample(after[i]);
    const auto custom = customLookNames();
    const std::string look = after.empty() ? std::string("Clean") : after[selected].grade.look;
    view_.setShowCustom(std::find(custom.begin(), custom.end(), look) != custom.end());
    renderCurrent();
    refreshLookTiles();
}

}  // namespace kelmo
