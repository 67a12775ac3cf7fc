// Moving the selection, and shot-choosing mode in which clicks build the set of shots
// a batch command acts on.
#include "studio/Studio.h"

namespace kelmo {

void Studio::selectItem(const Url& url) {
    if (busy_) return;
    if (album_.selected == url) return;
    if (choosing_) {
        auto marks = marked_;
        marks.insert(url);
        setMarked(std::move(marks));
    }
    Session next = album_;
    next.selected = url;
    replaceSession(std::move(next));
    planNearby();
    watchKey_.reset();  // edits of two shots never share an undo step
    scheduleSaves();
    loadCurrent(false);
}

void Studio::clickShot(const Url& url, bool shift, bool command) {
    if (busy_ || album_.items.empty()) return;
    auto clicked = itemIndex(url);
    if (!clicked) return;
    if (!choosing_ && !shift && !command) {
        selectItem(url);
        return;
    }
    const std::size_t current = selectedIndex();
    const Url reference = album_.items[current].url;
    auto marks = choosing_ ? marked_ : std::unordered_set<Url>{reference};
    if (!choosing_) setChoosing(true);
    if (shift) {
        auto [low, high] = std::minmax(current, *clicked);
        for (std::size_t i = low; i <= high; ++i) marks.insert(album_.items[i].url);
        setMarked(std::move(marks));
        return;
    }
    if (url == reference) {
        setMarked(std::move(marks));
        showMessage("This is your reference shot");
        return;
    }
    if (!marks.erase(url)) marks.insert(url);
    setMarked(std::move(marks));
}

void Studio::selectAdjacentShot(int step) {
    if (album_.items.empty() || busy_) return;
    long target = static_cast<long>(selectedIndex()) + step;
    target = std::clamp<long>(target, 0, static_cast<long>(album_.items.size()) - 1);
    selectItem(album_.items[static_cast<std::size_t>(target)].url);
}

void Studio::beginChoosingShots() {
    if (busy_) return;
    auto current = currentFrame();
    if (!current) return;
    bool on = !choosing_;
    setChoosing(on);
    setMarked(on ? std::unordered_set<Url>{current->url} : std::unordered_set<Url>{});
    if (on) showMessage("Click shots to include them · Shift-click for a range");
}

std::vector<Frame> Studio::markedItems() const {
    if (!choosing_) return album_.items;
    std::vector<Frame> out;
    for (const auto& item : album_.items)
        if (marked_.contains(item.url)) out.push_back(item);
    return out;
}

}  // namespace kelmo

namespace kelmo {

bool Studio::canGradeCurrentShot() const {
    auto current = currentFrame();
    if (!current || !source_ || !preview_) return false;
    if (current->needsBalance || loading_ || playing_ || busy_ || importingLooks_) return false;
    if (failures_.contains(current->url)) return false;
    return !isMissingLUT(*current);
}

std::optional<Studio::GradeSnapshot> Studio::currentGradeSnapshot() const {
    if (!canGradeCurrentShot()) return std::nullopt;
    return GradeSnapshot{*currentFrame(), source_->image, source_->time, source_->frames,
                         *library_,       album_.luts,    readID_,       libraryRevision_};
}

bool Studio::isGradeSnapshotCurrent(const GradeSnapshot& snapshot) const {
    if (!canGradeCurrentShot()) return false;
    if (readID_ != snapshot.readID || libraryRevision_ != snapshot.libraryRevision) return false;
    auto current = currentFrame();
    if (!current || !(*current == snapshot.frame)) return false;
    return source_ && source_->image.isSameRecipe(snapshot.image);
}

}  // namespace kelmo

namespace kelmo {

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
    if (chosenOnly && !choosing_) return std::nullopt;
    std::vector<Frame> shots = chosenOnly ? markedItems() : album_.items;
    if (shots.size() < 2) return std::nullopt;
    const Url reference = grading->frame.url;
    if (std::none_of(shots.begin(), shots.end(), [&](const Frame& f) { return f.url == reference; }))
        return std::nullopt;
    std::unordered_set<Url> seen;
    for (const auto& item : album_.items)
        if (!seen.insert(item.url).second) return std::nullopt;
    std::optional<std::unordered_set<Url>> chosen;
    if (choosing_) chosen = marked_;
    return ShootSnapshot{std::move(shots), reference, *library_, album_, std::move(*grading), std::move(chosen)};
}

bool Studio::isShootSnapshotCurrent(const ShootSnapshot& snapshot) const {
    if (!isGradeSnapshotCurrent(snapshot.grading) || !(album_ == snapshot.album)) return false;
    if (choosing_) return snapshot.chosen && *snapshot.chosen == marked_;
    return !snapshot.chosen;
}

}  // namespace kelmo
