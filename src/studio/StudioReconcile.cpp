// Bringing all preview work in line with the document in one step: after an import,
// undo and redo, opening a project, loading its LUTs, or the canvas's "Retry".
#include "records/FileKinds.h"
#include "engine/sources/PreviewRaster.h"
#include "studio/FirstBalance.h"
#include "studio/Studio.h"

namespace kelmo {

namespace {
// Rebuilds preview work from the document as it now stands. Old jobs are cancelled first, then
// marks and samples that no longer match an item are dropped, the current shot is loaded, and
// strip work is handed out walking outward from the selection. The strip queue runs one job at a
// time until a delayed post widens it.
constexpr double kRawWarmUpDelay = 0.26;
}

void Studio::reconcilePreviews() {
    queue_->cancelAll();
    placeholderQueue_->cancelAll();
    strip_.dropJobs();

    // The mark filter and the sample check below both look items up in positions_, so it must
    // match the document first.
    rebuildPositions();

    if (view_.choosing()) {
        std::unordered_set<Url> kept;
        for (const auto& url : view_.marked())
            if (positions_.contains(url)) kept.insert(url);
        if (auto current = currentFrame()) {
            kept.insert(current->url);
            view_.setMarked(std::move(kept));
        } else {
            view_.setMarked(std::move(kept));
            view_.setChoosing(false);
        }
    }

    // A sample stays valid while its item is in the set at the position it was taken at.
    strip_.keepSamples([this](const Url& url, double key) {
        auto index = positions_.find(url);
        return index != positions_.end() && album_.items[index->second].position.value_or(0) == key;
    });

    setFailures({});
    // The delayed post below widens the queue only if this counter has not moved on by then.
    const std::uint64_t film = ++filmID_;
    const std::size_t s = selectedIndex();
    queue_->setWidth(1);
    planNearby();
    loadCurrent(false);
    // From here on items[s] and count - 1 need at least one item; with none, count - 1 would wrap
    // round.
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
    // The farther end sets the walk's length: with 10 items and s = 2 it is max(2, 7) = 7,
    // visiting 2, 3, 1, 4, 0, then 5 to 9.
    const std::size_t reach = std::max(s, count - 1 - s);
    auto visit = [&](std::size_t index, std::size_t d) {
        const auto priority = d < 4 ? OperationPriority::veryHigh : OperationPriority::high;
        Frame item = album_.items[index];
        if (strip_.hasSample(item.url)) {
            if (item.needsBalance) {
                applyBalance(item.url, firstBalance(item, strip_.samples().at(item.url)));
                // item is a copy, so it is read again before its grade is compared with the
                // rendered one.
                item = album_.items[index];
            }
            auto drawn = strip_.rendered().find(item.url);
            if (drawn == strip_.rendered().end() || !(drawn->second == item.grade)) requestSample(item);
            return;
        }
        if (d <= 11) {
            touchRecent(item.url);
            queuePlaceholder(item);
            if (d != 0) queueStripJob(item, priority);
        } else if (d < 112 || item.needsBalance || count <= static_cast<std::size_t>(kStripLimit)) {
            strip_.queuePending(index);
        }
    };
    for (std::size_t d = 0; d <= reach; ++d) {
        if (s + d < count) visit(s + d, d);
        // d <= s keeps the unsigned s - d from wrapping, and d > 0 keeps the selected shot from
        // being visited twice.
        if (d > 0 && d <= s) visit(s - d, d);
    }
    const auto& pending = strip_.pendingStrip();
    strip_.setPending(std::vector<std::size_t>(pending.rbegin(), pending.rend()));  // the nearest last
    pumpStripJobs();
    // visit left the current shot out of the strip jobs. Low priority is enough, since
    // sourceArrived can also take its sample from the full read.
    if (s < count && !strip_.hasSample(album_.items[s].url)) queueStripJob(album_.items[s], OperationPriority::low);
}

// Besides the view switches this empties the source cache and the strip's records. It neither
// cancels jobs nor starts a load.
void Studio::resetViewState() {
    view_.setChoosing(false);
    view_.setMarked({});
    view_.setPicking(false);
    view_.setComparing(false);
    view_.setShowCustom(false);
    view_.setSplit(0.5);
    cache_->clear();
    strip_.clearRecords();
}

}  // namespace kelmo
