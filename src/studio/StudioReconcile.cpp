// Bringing all preview work in line with the document in one step: after an import,
// undo and redo, opening a project, loading its LUTs, or the canvas's "Retry".
#include "records/FileKinds.h"
#include "engine/sources/PreviewRaster.h"
#include "studio/FirstBalance.h"
#include "studio/Studio.h"

namespace kelmo {

namespace {
constexpr double kRawWarmUpDelay = 0.26;
}

void Studio::reconcilePreviews() {
    queue_->cancelAll();
    placeholderQueue_->cancelAll();
    stripJobs_.clear();
    stripTokens_.clear();
    pendingStrip_.clear();
    visibleStrip_.clear();
    rawJobs_.clear();
    setCameraThumbs({});

    rebuildPositions();

    if (choosing_) {
        std::unordered_set<Url> kept;
        for (const auto& url : marked_)
            if (positions_.contains(url)) kept.insert(url);
        if (auto current = currentFrame()) {
            kept.insert(current->url);
            setMarked(std::move(kept));
        } else {
            setMarked(std::move(kept));
            setChoosing(false);
        }
    }

    // A sample stays valid while its item is in the set at the position it was taken at.
    std::unordered_set<Url> valid;
    for (const auto& [url, key] : rawKeys_) {
        auto index = positions_.find(url);
        if (index != positions_.end() && album_.items[index->second].position.value_or(0) == key) valid.insert(url);
    }
    auto keepValid = [&](auto& table) {
        for (auto it = table.begin(); it != table.end();) it = valid.contains(it->first) ? std::next(it) : table.erase(it);
    };
    keepValid(samples_);
    keepValid(sampleTimes_);
    keepValid(rawKeys_);
    keepValid(rendered_);
    keepValid(recent_);
    keepValid(thumbs_);
    emit changed(Property::thumbs);

    setFailures({});
    const std::uint64_t film = ++filmID_;
    const std::size_t s = selectedIndex();
    queue_->setWidth(1);
    planNearby();
    loadCurrent(false);
    if (album_.items.empty()) return;

    double delay = 0;
    if (isRawFile(album_.items[s].url.path())) {
        renderQueue_->post([] { Engine::developWarmUp(); });
        delay = kRawWarmUpDelay;
    }
    auto alive = this->alive();
    main().postAfter(seconds(delay), [this, alive, film] {
        if (!alive.expired() && filmID_ == film) queue_->setWidth(workerCount());
    });

    const std::size_t count = album_.items.size();
    const std::size_t reach = std::max(s, count - 1 - s);
    auto visit = [&](std::size_t index, std::size_t d) {
        const auto priority = d < 4 ? OperationPriority::veryHigh : OperationPriority::high;
        Frame item = album_.items[index];
        if (samples_.contains(item.url)) {
            if (item.needsBalance) {
                applyBalance(item.url, firstBalance(item, samples_.at(item.url)));
                item = album_.items[index];
            }
            auto drawn = rendered_.find(item.url);
            if (drawn == rendered_.end() || !(drawn->second == item.grade)) requestSample(item);
            return;
        }
        if (d <= 11) {
            touchRecent(item.url);
            queuePlaceholder(item);
            if (d != 0) queueStripJob(item, priority);
        } else if (d < 112 || item.needsBalance || count <= static_cast<std::size_t>(kStripLimit)) {
            pendingStrip_.push_back(index);
        }
    };
    for (std::size_t d = 0; d <= reach; ++d) {
        if (s + d < count) visit(s + d, d);
        if (d > 0 && d <= s) visit(s - d, d);
    }
    std::reverse(pendingStrip_.begin(), pendingStrip_.end());
    pumpStripJobs();
    if (s < count && !samples_.contains(album_.items[s].url)) queueStripJob(album_.items[s], OperationPriority::low);
}

void Studio::resetViewState() {
    setChoosing(false);
    setMarked({});
    setPicking(false);
    setComparing(false);
    setShowCustom(false);
    setSplit(0.5);
    cache_->clear();
    rawKeys_.clear();
    recent_.clear();
    samples_.clear();
    rendered_.clear();
    setThumbs({});
}

}  // namespace kelmo
