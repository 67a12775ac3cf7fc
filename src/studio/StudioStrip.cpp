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
constexpr std::size_t kLargeSet = 300;
constexpr std::size_t kVisibleHold = 448;
}  // namespace

struct StripOutcome {
    std::optional<pixel::Image> sample;
    std::optional<Grade> balance;
    double time = 0;
    std::optional<std::string> failure;
};

std::size_t Studio::workerCount() const {
    if (environment_.physicalMemory < 16'000'000'000ull) return 2;
    return environment_.activeProcessors >= 8 ? 3 : 2;
}

std::optional<OperationPriority> Studio::stripJobPriority(const Url& url) const {
    auto job = stripJobs_.find(url);
    if (job == stripJobs_.end()) return std::nullopt;
    return job->second->priority();
}

void Studio::touchRecent(const Url& url) {
    recent_[url] = ++stamp_;
    if (recent_.size() <= static_cast<std::size_t>(kStripLimit)) return;
    const Url* victim = nullptr;
    std::int64_t oldest = 0;
    for (const auto& [candidate, used] : recent_) {
        if (nearby_.contains(candidate)) continue;
        if (!victim || used < oldest) {
            victim = &candidate;
            oldest = used;
        }
    }
    if (victim) evictRecent(Url(*victim));
}

void Studio::evictRecent(const Url& url) {
    if (auto job = stripJobs_.find(url); job != stripJobs_.end() && !job->second->isExecuting() && !job->second->isFinished()) {
        job->second->cancel();
        stripJobs_.erase(job);
        stripTokens_.erase(url);
        if (auto hit = positions_.find(url);
            hit != positions_.end() && hit->second < album_.items.size() && album_.items[hit->second].needsBalance)
            pendingStrip_.push_back(hit->second);
    }
    recent_.erase(url);
    samples_.erase(url);
    rawKeys_.erase(url);
    sampleTimes_.erase(url);
    rendered_.erase(url);
    if (thumbs_.erase(url)) emit changed(Property::thumbs);
    if (cameraThumbs_.erase(url)) emit changed(Property::cameraThumbs);
    if (auto raw = rawJobs_.find(url); raw != rawJobs_.end()) {
        raw->second->cancel();
        rawJobs_.erase(raw);
    }
}

void Studio::storeSample(const Frame& frame, const pixel::Image& sample, double time) {
    auto index = itemIndex(frame.url);
    if (!index) return;
    if (album_.items[*index].position != frame.position) return;  // another moment of the clip
    if (!recent_.contains(frame.url)) {
        if (recent_.size() >= static_cast<std::size_t>(kStripLimit) && !nearby_.contains(frame.url)) return;
        touchRecent(frame.url);
    }
    samples_.insert_or_assign(frame.url, sample);
    rawKeys_[frame.url] = frame.position.value_or(0);
    sampleTimes_[frame.url] = time;
    requestSample(album_.items[*index]);
}

void Studio::requestSample(const Frame& frame) {
    auto found = samples_.find(frame.url);
    if (found == samples_.end()) return;
    const pixel::Image sample = found->second;
    const double time = sampleTimes_.contains(frame.url) ? sampleTimes_[frame.url] : 0;
    const auto library = library_;
    const std::uint64_t film = filmID_;
    auto alive = this->alive();
    thumbsQueue_->post([this, alive, sample, frame, library, time, film] {
        auto developed = Engine::develop(Engine::fitLongEdge(sample, kThumbLongEdge), frame.grade, *library, {},
                                         std::nullopt, time);
        auto picture = renderForDisplay(developed);
        main().post([this, alive, frame, film, picture = std::move(picture)]() mutable {
            if (alive.expired() || filmID_ != film) return;
            auto index = itemIndex(frame.url);
            if (!index || !(album_.items[*index] == frame) || !samples_.contains(frame.url)) return;
            if (auto raw = rawJobs_.find(frame.url); raw != rawJobs_.end()) {
                raw->second->cancel();
                rawJobs_.erase(raw);
            }
            if (cameraThumbs_.erase(frame.url)) emit changed(Property::cameraThumbs);
            if (picture) thumbs_.insert_or_assign(frame.url, std::move(*picture));
            else thumbs_.erase(frame.url);
            emit changed(Property::thumbs);
            rendered_[frame.url] = frame.grade;
        });
    });
}

void Studio::applyBalance(const Url& url, const std::optional<Grade>& grade) {
    if (!grade) return;
    auto index = itemIndex(url);
    if (!index || !album_.items[*index].needsBalance) return;
    Session next = album_;
    next.items[*index].grade = *grade;
    next.items[*index].needsBalance = false;
    replaceSession(std::move(next));
    scheduleSaves();
}

void Studio::queueStripJob(const Frame& frame, OperationPriority priority) {
    if (auto job = stripJobs_.find(frame.url); job != stripJobs_.end()) {
        if (static_cast<int>(job->second->priority()) < static_cast<int>(priority)) job->second->setPriority(priority);
        return;
    }
    const std::uint64_t film = filmID_;
    const std::uint64_t serial = ++stripSerial_;
    stripTokens_[frame.url] = serial;
    const double sampleSize = album_.items.size() > kLargeSet ? 132 : 260;
    const bool throughCache = nearby_.contains(frame.url) || lowercaseExtension(frame.url.path()) == "rw2";
    PreviewCache* cache = cache_.get();
    auto loader = environment_.loader;
    auto alive = this->alive();
    stripJobs_[frame.url] = queue_->add(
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
        priority);
}

void Studio::finishStripJob(std::uint64_t film, std::uint64_t serial, const Frame& frame,
                            std::shared_ptr<StripOutcome> outcome) {
    if (filmID_ != film) return;
    auto token = stripTokens_.find(frame.url);
    if (token == stripTokens_.end() || token->second != serial) return;
    stripTokens_.erase(token);
    stripJobs_.erase(frame.url);
    auto index = itemIndex(frame.url);
    if (index && album_.items[*index].position == frame.position) {
        if (outcome->sample) {
            applyBalance(frame.url, outcome->balance);
            if (!samples_.contains(frame.url)) storeSample(frame, *outcome->sample, outcome->time);
        } else if (!samples_.contains(frame.url)) {
            if (cameraThumbs_.erase(frame.url)) emit changed(Property::cameraThumbs);
            auto failures = failures_;
            failures[frame.url] = outcome->failure.value_or("No thumbnail for " + frame.url.lastPathComponent());
            setFailures(std::move(failures));
        }
    }
    pumpStripJobs();
}

void Studio::pumpStripJobs() {
    while (stripJobs_.size() < 8 * workerCount() && !pendingStrip_.empty()) {
        std::size_t index = pendingStrip_.back();
        pendingStrip_.pop_back();
        if (index >= album_.items.size()) continue;
        const Frame& item = album_.items[index];
        if (samples_.contains(item.url) || failures_.contains(item.url) || stripJobs_.contains(item.url)) continue;
        queueStripJob(item, OperationPriority::normal);
    }
}

void Studio::queuePlaceholder(const Frame& frame) {
    const Url& url = frame.url;
    if (thumbs_.contains(url) || cameraThumbs_.contains(url) || rawJobs_.contains(url)) return;
    if (!isRawFile(url.path()) || failures_.contains(url)) return;
    const std::uint64_t film = filmID_;
    auto rawPreview = environment_.rawPreview;
    auto alive = this->alive();
    rawJobs_[url] = placeholderQueue_->add([this, alive, url, film, rawPreview] {
        std::optional<Picture> picture;
        try {
            picture = rawPreview(url, kPlaceholderSize);
        } catch (...) {
        }
        main().post([this, alive, url, film, picture = std::move(picture)]() mutable {
            if (alive.expired() || filmID_ != film) return;
            rawJobs_.erase(url);
            if (!picture || !recent_.contains(url) || thumbs_.contains(url) || failures_.contains(url)) return;
            cameraThumbs_.insert_or_assign(url, std::move(*picture));
            emit changed(Property::cameraThumbs);
        });
    });
}

void Studio::setVisibleStrip(const Url& url) {
    if (album_.items.size() <= static_cast<std::size_t>(kStripLimit)) {
        showStripItem(url);
        return;
    }
    if (visibleStrip_.empty()) {
        const std::uint64_t film = filmID_;
        auto alive = this->alive();
        main().post([this, alive, film] {
            if (!alive.expired() && filmID_ == film) flushVisibleStrip();
        });
    }
    if (visibleStrip_.size() >= kVisibleHold)
        visibleStrip_.erase(visibleStrip_.begin(), visibleStrip_.begin() + kStripLimit);
    visibleStrip_.push_back(url);
}

void Studio::showStripItem(const Url& url) {
    auto index = itemIndex(url);
    if (!index) return;
    touchRecent(url);
    if (thumbs_.contains(url) || failures_.contains(url)) return;
    const Frame item = album_.items[*index];
    queuePlaceholder(item);
    if (samples_.contains(url)) return;
    queueStripJob(item, OperationPriority::high);
}

void Studio::flushVisibleStrip() {
    std::vector<Url> batch;
    batch.swap(visibleStrip_);
    std::size_t first = batch.size() > static_cast<std::size_t>(kStripLimit) ? batch.size() - kStripLimit : 0;
    for (std::size_t i = first; i < batch.size(); ++i)
        if (itemIndex(batch[i])) showStripItem(batch[i]);
}

void Studio::planNearby() {
    for (auto& job : nextJobs_) job->cancel();
    nextJobs_.clear();
    if (album_.items.empty()) {
        nearby_.clear();
        cache_->clear();
        return;
    }
    const std::size_t current = selectedIndex();
    const std::size_t low = current >= 2 ? current - 2 : 0;
    const std::size_t high = std::min(current + 3, album_.items.size() - 1);
    std::unordered_set<Url> window;
    for (std::size_t i = low; i <= high; ++i) window.insert(album_.items[i].url);
    cache_->setNear(window);
    for (const auto& url : nearby_)
        if (!window.contains(url))
            if (auto job = stripJobs_.find(url); job != stripJobs_.end()) job->second->setPriority(OperationPriority::normal);
    for (const auto& url : window)
        if (auto job = stripJobs_.find(url); job != stripJobs_.end()) job->second->setPriority(OperationPriority::veryHigh);
    nearby_ = std::move(window);
    touchRecent(album_.items[current].url);

    PreviewCache* cache = cache_.get();
    for (long offset : {1L, -1L, 2L}) {
        long index = static_cast<long>(current) + offset;
        if (index < 0 || index >= static_cast<long>(album_.items.size())) continue;
        const Frame item = album_.items[static_cast<std::size_t>(index)];
        if (!samples_.contains(item.url) || stripJobs_.contains(item.url) || failures_.contains(item.url)) continue;
        nextJobs_.push_back(queue_->add(
            [cache, item] {
                try {
                    cache->source(item, item.position.value_or(0));
                } catch (...) {
                    // A prefetch only fills the cache; the shot's own read reports failures.
                }
            },
            OperationPriority::high));
    }
}

}  // namespace kelmo
