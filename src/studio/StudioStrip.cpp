// The filmstrip's background work: a small sample per item, thumbnails developed
// from it with the item's grade, RAW placeholders, prefetching the current shot's
// neighbours into the preview cache, and the first automatic balance of new items.
#include <algorithm>

#include "engine/develop/Develop.h"
#include "records/FileKinds.h"
#include "engine/sources/PreviewRaster.h"
#include "engine/sources/Sizing.h"
#include "studio/FirstBalance.h"
#include "studio/Studio.h"

namespace kelmo {

namespace {
constexpr double kThumbLongEdge = 170;
constexpr int kPlaceholderSize = 152;
// Strictly more than this counts as large: 300 items are sampled at 260, 301 at 132.
constexpr std::size_t kLargeSet = 300;
constexpr std::size_t kVisibleHold = 448;
}  // namespace

// Carries one job's result from the worker to the main thread. Without a sample, the failure says
// why; if firstBalance throws once the sample exists, both are set and finishStripJob goes by the
// sample.
struct StripOutcome {
    std::optional<pixel::Image> sample;
    std::optional<Grade> balance;
    double time = 0;
    std::optional<std::string> failure;
};

// Three workers need at least 16 billion bytes of memory and 8 processors, otherwise it is two.
// pumpStripJobs multiplies this by 8, so it fills the queue up to 16 or 24 jobs.
std::size_t Studio::workerCount() const {
    if (environment_.physicalMemory < 16'000'000'000ull) return 2;
    return environment_.activeProcessors >= 8 ? 3 : 2;
}

void Studio::touchRecent(const Url& url) {
    if (auto victim = strip_.touch(url)) evictRecent(*victim);
}

void Studio::evictRecent(const Url& url) {
    if (strip_.cancelWaitingJob(url)) {
        // An item still waiting for its first balance gets its job back later.
        if (auto hit = positions_.find(url);
            hit != positions_.end() && hit->second < album_.items.size() && album_.items[hit->second].needsBalance)
            strip_.queuePending(hit->second);
    }
    strip_.forget(url);
}

// A sample is kept if its item is already recent. For any other item a full list drops it unless
// the item is nearby, so background results don't push out what was looked at.
void Studio::storeSample(const Frame& frame, const pixel::Image& sample, double time) {
    auto index = itemIndex(frame.url);
    if (!index) return;
    if (album_.items[*index].position != frame.position) return;  // another moment of the clip
    if (!strip_.isRecent(frame.url)) {
        if (strip_.recentCount() >= Filmstrip::kLimit && !strip_.nearby().contains(frame.url)) return;
        touchRecent(frame.url);
    }
    strip_.storeSample(frame.url, sample, frame.position.value_or(0), time);
    // The album's own item is passed, not the frame argument, whose grade dates from when the job
    // was queued and lacks a balance applied since.
    requestSample(album_.items[*index]);
}

void Studio::requestSample(const Frame& frame) {
    auto found = strip_.samples().find(frame.url);
    if (found == strip_.samples().end()) return;
    // The worker gets copies, since the maps in strip_ can change on the main thread while it
    // develops. Holding a share of the library makes editLibrary copy the table rather than alter
    // it under the job.
    const pixel::Image sample = found->second;
    const double time = strip_.sampleTime(frame.url);
    const auto library = library_;
    const std::uint64_t film = filmID_;
    auto alive = this->alive();
    thumbsQueue_->post([this, alive, sample, frame, library, time, film] {
        auto developed = Engine::develop(Engine::fitLongEdge(sample, kThumbLongEdge), frame.grade, *library, {},
                                         std::nullopt, time);
        auto picture = renderForDisplay(developed);
        main().post([this, alive, frame, film, picture = std::move(picture)]() mutable {
            // The expired() test comes first: filmID_ may only be read while the studio exists.
            if (alive.expired() || filmID_ != film) return;
            auto index = itemIndex(frame.url);
            // The whole frame is compared, so a picture developed with a grade that was edited
            // meanwhile is dropped.
            if (!index || !(album_.items[*index] == frame) || !strip_.hasSample(frame.url)) return;
            strip_.cancelPlaceholderJob(frame.url);
            strip_.showThumb(frame.url, std::move(picture));
            strip_.markRendered(frame.url, frame.grade);
        });
    });
}

void Studio::applyBalance(const Url& url, const std::optional<Grade>& grade) {
    if (!grade) return;
    auto index = itemIndex(url);
    if (!index || !album_.items[*index].needsBalance) return;
    editShot(*index, [&](Frame& frame) {
        frame.grade = *grade;
        frame.needsBalance = false;
    });
    scheduleSaves();
}

// An item that already has a job gets no second one; asking again only passes the new priority to
// raiseJob. The serial goes back to finishJob, which decides whether the result still counts.
void Studio::queueStripJob(const Frame& frame, OperationPriority priority) {
    if (strip_.hasJob(frame.url)) {
        strip_.raiseJob(frame.url, priority);
        return;
    }
    const std::uint64_t film = filmID_;
    const std::uint64_t serial = strip_.nextToken(frame.url);
    const double sampleSize = album_.items.size() > kLargeSet ? 132 : 260;
    // Neighbours and rw2 files go through the preview cache, with the same call planNearby's
    // prefetch makes; others are read straight from the loader at sampleSize.
    const bool throughCache = strip_.nearby().contains(frame.url) || lowercaseExtension(frame.url.path()) == "rw2";
    // The raw pointer stays valid on the worker because ~Studio waits until queue_ has no
    // operations left.
    PreviewCache* cache = cache_.get();
    auto loader = environment_.loader;
    auto alive = this->alive();
    strip_.trackJob(frame.url, queue_->add(
        [this, alive, frame, film, serial, sampleSize, throughCache, cache, loader] {
            auto outcome = std::make_shared<StripOutcome>();
            const double position = frame.position.value_or(0);
            try {
                Source source = throughCache ? cache->source(frame, position) : loader(frame, sampleSize, position);
                outcome->sample = Engine::flattenPreviewImage(source.image, sampleSize);
                if (!outcome->sample) {
                    outcome->failure = "No thumbnail for " + frame.url.lastPathComponent();
                } else {
                    outcome->balance = firstBalance(frame, source.image);
                    outcome->time = source.time;
                }
            } catch (const std::exception& error) {
                outcome->failure = error.what();
            } catch (...) {
                outcome->failure = "No thumbnail for " + frame.url.lastPathComponent();
            }
            main().post([this, alive, film, serial, frame, outcome] {
                if (!alive.expired()) finishStripJob(film, serial, frame, outcome);
            });
        },
        priority));
}

void Studio::finishStripJob(std::uint64_t film, std::uint64_t serial, const Frame& frame,
                            std::shared_ptr<StripOutcome> outcome) {
    // The film is compared first, so a result from a replaced film cannot finish a job of the
    // present one that has the same URL.
    if (filmID_ != film || !strip_.finishJob(frame.url, serial)) return;
    auto index = itemIndex(frame.url);
    if (index && album_.items[*index].position == frame.position) {
        if (outcome->sample) {
            // The balance goes in before the sample is stored, because storing it starts the
            // thumbnail from the album's current grade.
            applyBalance(frame.url, outcome->balance);
            if (!strip_.hasSample(frame.url)) storeSample(frame, *outcome->sample, outcome->time);
        } else if (!strip_.hasSample(frame.url)) {
            strip_.dropPlaceholder(frame.url);
            auto failures = failures_;
            failures[frame.url] = outcome->failure.value_or("No thumbnail for " + frame.url.lastPathComponent());
            setFailures(std::move(failures));
        }
    }
    pumpStripJobs();
}

// Tops up the queue from the pending indexes. These can be stale by now, hence the range check and
// the skipping of items already dealt with.
void Studio::pumpStripJobs() {
    while (strip_.queuedJobs() < 8 * workerCount()) {
        auto index = strip_.takePending();
        if (!index) return;
        if (*index >= album_.items.size()) continue;
        const Frame& item = album_.items[*index];
        if (strip_.hasSample(item.url) || failures_.contains(item.url) || strip_.hasJob(item.url)) continue;
        queueStripJob(item, OperationPriority::normal);
    }
}

// Fills the gap until a thumbnail exists, for RAW files only. A preview that throws is not
// recorded as a failure; that is left to the strip job.
void Studio::queuePlaceholder(const Frame& frame) {
    const Url& url = frame.url;
    if (strip_.thumbs().contains(url) || strip_.cameraThumbs().contains(url) || strip_.hasPlaceholderJob(url)) return;
    if (!isRawFile(url.path()) || failures_.contains(url)) return;
    const std::uint64_t film = filmID_;
    auto rawPreview = environment_.rawPreview;
    auto alive = this->alive();
    strip_.trackPlaceholderJob(url, placeholderQueue_->add([this, alive, url, film, rawPreview] {
        std::optional<Picture> picture;
        try {
            picture = rawPreview(url, kPlaceholderSize);
        } catch (...) {
        }
        main().post([this, alive, url, film, picture = std::move(picture)]() mutable {
            if (alive.expired() || filmID_ != film) return;
            // The job is ended before the checks, so its record is cleared even if the picture is
            // dropped. A thumbnail that arrived first is kept.
            strip_.endPlaceholderJob(url);
            if (!picture || !strip_.isRecent(url) || strip_.thumbs().contains(url) || failures_.contains(url)) return;
            strip_.showPlaceholder(url, std::move(*picture));
        });
    }));
}

void Studio::setVisibleStrip(const Url& url) {
    if (album_.items.size() <= static_cast<std::size_t>(kStripLimit)) {
        showStripItem(url);
        return;
    }
    if (strip_.holdVisible(url, kVisibleHold, Filmstrip::kLimit)) {
        const std::uint64_t film = filmID_;
        auto alive = this->alive();
        main().post([this, alive, film] {
            if (!alive.expired() && filmID_ == film) flushVisibleStrip();
        });
    }
}

void Studio::showStripItem(const Url& url) {
    auto index = itemIndex(url);
    if (!index) return;
    // Touched before any job is queued, because a placeholder is only shown for a recent item. An
    // item that already has its thumbnail is touched too.
    touchRecent(url);
    if (strip_.thumbs().contains(url) || failures_.contains(url)) return;
    const Frame item = album_.items[*index];
    queuePlaceholder(item);
    if (strip_.hasSample(url)) return;
    queueStripJob(item, OperationPriority::high);
}

void Studio::flushVisibleStrip() {
    const std::vector<Url> batch = strip_.takeVisible();
    std::size_t first = batch.size() > static_cast<std::size_t>(kStripLimit) ? batch.size() - kStripLimit : 0;
    for (std::size_t i = first; i < batch.size(); ++i)
        if (itemIndex(batch[i])) showStripItem(batch[i]);
}

void Studio::planNearby() {
    strip_.replacePrefetch({});
    if (album_.items.empty()) {
        strip_.setNearby({});
        cache_->clear();
        return;
    }
    const std::size_t current = selectedIndex();
    // Two before and three after, cut at the ends: of 100 items, current 10 gives 8 to 13, 0 gives
    // 0 to 3 and 99 gives 97 to 99. The test avoids unsigned wraparound.
    const std::size_t low = current >= 2 ? current - 2 : 0;
    const std::size_t high = std::min(current + 3, album_.items.size() - 1);
    std::unordered_set<Url> window;
    for (std::size_t i = low; i <= high; ++i) window.insert(album_.items[i].url);
    cache_->setNear(window);
    // Must run before setNearby, which replaces the old window this loop reads to lower the items
    // that left it.
    for (const auto& url : strip_.nearby())
        if (!window.contains(url)) strip_.setJobPriority(url, OperationPriority::normal);
    for (const auto& url : window) strip_.setJobPriority(url, OperationPriority::veryHigh);
    strip_.setNearby(std::move(window));
    touchRecent(album_.items[current].url);

    PreviewCache* cache = cache_.get();
    std::vector<OperationRef> prefetch;
    // Next shot first, then the previous, then the one after next. Items without a sample are left
    // out, as a strip job queued for them while nearby reads through the cache itself.
    for (long offset : {1L, -1L, 2L}) {
        long index = static_cast<long>(current) + offset;
        if (index < 0 || index >= static_cast<long>(album_.items.size())) continue;
        const Frame item = album_.items[static_cast<std::size_t>(index)];
        if (!strip_.hasSample(item.url) || strip_.hasJob(item.url) || failures_.contains(item.url)) continue;
        prefetch.push_back(queue_->add(
            [cache, item] {
                try {
                    cache->source(item, item.position.value_or(0));
                } catch (...) {
                    // A prefetch only fills the cache; the shot's own read reports failures.
                }
            },
            OperationPriority::high));
    }
    strip_.replacePrefetch(std::move(prefetch));
}

}  // namespace kelmo
