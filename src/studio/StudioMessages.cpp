// The status line, pick and reject flags, and the small questions the views ask on
// every redraw (answered from caches that a new document drops).
#include <algorithm>

#include "engine/cameras/CameraTransform.h"
#include "records/FileKinds.h"
#include "studio/Studio.h"

namespace kelmo {

void Studio::showMessage(std::optional<std::string> text) {
    notice_.cancel();
    setMessage(std::move(text));
    // A newer message cancels this timer, so an older one never clears it early.
    notice_ = main().postAfter(seconds(kMessageSeconds), [this] { setMessage(std::nullopt); });
}

// An empty flag clears the mark, and an empty url means the current shot.
void Studio::setShotFlag(std::optional<ShotFlag> flag, const std::optional<Url>& url) {
    if (busy_ || importingLooks_ || openingProject_ || homeRequested_ || !hasContent()) return;
    std::optional<Url> target = url;
    if (!target) {
        if (auto current = currentFrame()) target = current->url;
    }
    if (!target) return;
    auto index = itemIndex(*target);
    if (!index) return;
    // Setting the flag a shot already has stops here, so it adds no undo step and schedules no
    // save.
    if (album_.items[*index].flag == flag) return;
    recordUndo();
    editShot(*index, [&](Frame& frame) { frame.flag = flag; });
    scheduleSaves();
}

bool Studio::hasContent() const { return project_->url.has_value() || !album_.items.empty(); }

std::size_t Studio::selectionCount() const { return view_.choosing() ? view_.marked().size() : album_.items.size(); }

// Counts once and then answers from cachedPickCount_ until that is reset, so code that changes
// flags must reset it.
std::size_t Studio::pickCount() {
    if (!cachedPickCount_)
        cachedPickCount_ = static_cast<std::size_t>(std::count_if(
            album_.items.begin(), album_.items.end(), [](const Frame& f) { return f.flag == ShotFlag::pick; }));
    return *cachedPickCount_;
}

std::vector<Frame> Studio::pickedItems() const {
    std::vector<Frame> out;
    for (const auto& item : album_.items)
        if (item.flag == ShotFlag::pick) out.push_back(item);
    return out;
}

// Equal sizes are the sign that the position index fits the set. Three items with one URL listed
// twice give only two positions, so such a set takes the fallback scan. Both caches are optional,
// which keeps a known "no movies" apart from "not yet asked".
bool Studio::containsMovies() {
    if (indexedMovies_ && positions_.size() == album_.items.size()) return *indexedMovies_;
    if (fallbackMovies_) return *fallbackMovies_;
    fallbackMovies_ = std::any_of(album_.items.begin(), album_.items.end(),
                                  [](const Frame& f) { return isClipFile(f.url.path()); });
    return *fallbackMovies_;
}

bool Studio::canOpenTimeline() {
    if (homeRequested_ || !hasContent() || busy_ || importingLooks_ || openingProject_) return false;
    return containsMovies();
}

// Of the names linked in the album, keeps those that are loaded in the library and are neither a
// camera conversion nor a built-in look. Sorting makes the order independent of how the map is
// walked.
std::vector<std::string> Studio::customLookNames() const {
    const auto& conversions = cameraTransformsByTitle();
    std::vector<std::string> names;
    for (const auto& [name, url] : album_.luts) {
        if (!library_->contains(name) || conversions.contains(name)) continue;
        if (Engine::isBuiltInLookName(name)) continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace kelmo
