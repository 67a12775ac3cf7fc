// Which item is the current shot, and where an item stands in the set.
#include "records/FileKinds.h"
#include "studio/Studio.h"

namespace kelmo {

std::optional<std::size_t> Studio::itemIndex(const Url& url) const {
    // The table may be stale between a document change and the next rebuild, so a hit
    // counts only when the item there still has this URL.
    if (auto hit = positions_.find(url);
        hit != positions_.end() && hit->second < album_.items.size() && album_.items[hit->second].url == url)
        return hit->second;
    for (std::size_t i = 0; i < album_.items.size(); ++i)
        if (album_.items[i].url == url) return i;
    return std::nullopt;
}

std::size_t Studio::selectedIndex() const {
    if (!album_.selected) return 0;
    return itemIndex(*album_.selected).value_or(0);
}

std::optional<Frame> Studio::currentFrame() const {
    if (album_.items.empty()) return std::nullopt;
    return album_.items[selectedIndex()];
}

void Studio::rebuildPositions() {
    positions_.clear();
    bool movies = false;
    for (std::size_t i = 0; i < album_.items.size(); ++i) {
        positions_.emplace(album_.items[i].url, i);  // a URL listed twice keeps its first index
        movies = movies || isClipFile(album_.items[i].url.path());
    }
    indexedMovies_ = movies;
}

}  // namespace kelmo
