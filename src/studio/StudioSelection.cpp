// Moving the selection, and shot-choosing mode in which clicks build the set of shots
// a batch command acts on.
#include "studio/Studio.h"

namespace kelmo {

// Moves the selection, builds the set of marked shots, and copies the state that a grading or
// batch command starts from. Clicks and steps that change the selection end in selectItem, which
// plans nearby previews and starts a full load. Snapshots are taken only while canGradeCurrentShot
// holds. The matching check later compares them with the live state, so a result worked out in
// between can be refused if the shot, its source or the library has changed.
void Studio::selectItem(const Url& url) {
    if (busy_) return;
    if (album_.selected == url) return;
    if (view_.choosing()) {
        auto marks = view_.marked();
        marks.insert(url);
        view_.setMarked(std::move(marks));
    }
    changeSession([&](Session& next) { next.selected = url; });
    planNearby();
    watchKey_.reset();  // edits of two shots never share an undo step
    scheduleSaves();
    loadCurrent(false);
}

// Only a plain click outside choosing mode moves the selection. Any other click changes the marks
// and leaves the selected shot in place as the reference.
void Studio::clickShot(const Url& url, bool shift, bool command) {
    if (busy_ || album_.items.empty()) return;
    auto clicked = itemIndex(url);
    if (!clicked) return;
    if (!view_.choosing() && !shift && !command) {
        selectItem(url);
        return;
    }
    const std::size_t current = selectedIndex();
    const Url reference = album_.items[current].url;
    auto marks = view_.choosing() ? view_.marked() : std::unordered_set<Url>{reference};
    if (!view_.choosing()) view_.setChoosing(true);
    if (shift) {
        // The range runs from the reference to the clicked shot, both included, in either
        // direction: reference 5 and a click on 2 mark 2 to 5. It only adds marks.
        auto [low, high] = std::minmax(current, *clicked);
        for (std::size_t i = low; i <= high; ++i) marks.insert(album_.items[i].url);
        view_.setMarked(std::move(marks));
        return;
    }
    // The reference cannot be unmarked by clicking it.
    if (url == reference) {
        view_.setMarked(std::move(marks));
        showMessage("This is your reference shot");
        return;
    }
    if (!marks.erase(url)) marks.insert(url);
    view_.setMarked(std::move(marks));
}

void Studio::selectAdjacentShot(int step) {
    if (album_.items.empty() || busy_) return;
    // Signed arithmetic lets a step of -1 from shot 0 reach -1 and be clamped back to 0;
    // selectItem then returns, as that shot is already selected.
    long target = static_cast<long>(selectedIndex()) + step;
    target = std::clamp<long>(target, 0, static_cast<long>(album_.items.size()) - 1);
    selectItem(album_.items[static_cast<std::size_t>(target)].url);
}

void Studio::beginChoosingShots() {
    if (busy_) return;
    auto current = currentFrame();
    if (!current) return;
    bool on = !view_.choosing();
    view_.setChoosing(on);
    view_.setMarked(on ? std::unordered_set<Url>{current->url} : std::unordered_set<Url>{});
    if (on) showMessage("Click shots to include them · Shift-click for a range");
}

// Outside choosing mode this means the whole set. Marked shots come out in album order, since the
// set of marks has no order of its own.
std::vector<Frame> Studio::markedItems() const {
    if (!view_.choosing()) return album_.items.toVector();
    std::vector<Frame> out;
    for (const auto& item : album_.items)
        if (view_.marked().contains(item.url)) out.push_back(item);
    return out;
}

}  // namespace kelmo

namespace kelmo {

bool Studio::canGradeCurrentShot() const {
    auto current = currentFrame();
    if (!current || !source_ || !preview_) return false;
    if (current->needsBalance || loading_ || view_.playing() || busy_ || importingLooks_) return false;
    if (failures_.contains(current->url)) return false;
    return !isMissingLUT(*current);
}

std::optional<Studio::GradeSnapshot> Studio::currentGradeSnapshot() const {
    if (!canGradeCurrentShot()) return std::nullopt;
    return GradeSnapshot{.frame = *currentFrame(),
                         .image = source_->image,
                         .time = source_->time,
                         .frames = source_->frames,
                         .library = *library_,
                         .luts = album_.luts,
                         .origins = libraryOrigins_,
                         .readID = readID_,
                         .libraryRevision = libraryRevision_};
}

// The whole frame is compared, so any edit to the shot outdates the snapshot. The two counters
// also catch a new read or a library change that left the frame equal.
bool Studio::isGradeSnapshotCurrent(const GradeSnapshot& snapshot) const {
    if (!canGradeCurrentShot()) return false;
    if (readID_ != snapshot.readID || libraryRevision_ != snapshot.libraryRevision) return false;
    auto current = currentFrame();
    if (!current || !(*current == snapshot.frame)) return false;
    return source_ && source_->image.isSameRecipe(snapshot.image);
}

}  // namespace kelmo

namespace kelmo {

// Computed on first use and kept until cachedPreparing_ is reset. Failed shots do not count, or
// one unreadable file would keep the answer true.
bool Studio::isPreparing() {
    if (!cachedPreparing_) {
        cachedPreparing_ = std::any_of(album_.items.begin(), album_.items.end(), [this](const Frame& item) {
            return item.needsBalance && !failures_.contains(item.url);
        });
    }
    return *cachedPreparing_;
}

std::optional<Studio::ShootSnapshot> Studio::shootSnapshot(bool chosenOnly) {
    if (album_.items.size() <= 1 || !canGradeCurrentShot() || isPreparing()) return std::nullopt;
    auto grading = currentGradeSnapshot();
    if (!grading) return std::nullopt;
    if (chosenOnly && !view_.choosing()) return std::nullopt;
    std::vector<Frame> shots = chosenOnly ? markedItems() : album_.items.toVector();
    if (shots.size() < 2) return std::nullopt;
    const Url reference = grading->frame.url;
    if (std::none_of(shots.begin(), shots.end(), [&](const Frame& f) { return f.url == reference; }))
        return std::nullopt;
    // Shots are told apart by their url, so a set that holds the same url twice gets no snapshot.
    std::unordered_set<Url> seen;
    for (const auto& item : album_.items)
        if (!seen.insert(item.url).second) return std::nullopt;
    // The marks are recorded even when the whole set is taken, so that the later check notices a
    // change of marks or of mode.
    std::optional<std::unordered_set<Url>> chosen;
    if (view_.choosing()) chosen = view_.marked();
    return ShootSnapshot{std::move(shots), reference, *library_, album_, std::move(*grading), std::move(chosen)};
}

// Compares the entire album, so an edit to another shot also outdates the snapshot. A snapshot
// taken in choosing mode needs the same marks now; one taken outside it needs the mode still off.
bool Studio::isShootSnapshotCurrent(const ShootSnapshot& snapshot) const {
    if (!isGradeSnapshotCurrent(snapshot.grading) || !(album_ == snapshot.album)) return false;
    if (view_.choosing()) return snapshot.chosen && *snapshot.chosen == view_.marked();
    return !snapshot.chosen;
}

}  // namespace kelmo
