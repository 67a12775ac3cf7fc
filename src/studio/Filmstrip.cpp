/*
 * Keeps several tables keyed by item URL: pictures, sample records, and jobs with their tokens.
 * Changes to pictures are signalled, while samples, use stamps and jobs change silently. Eviction
 * takes two steps: `touch` only names an item, and the caller passes it to `forget`. A filmstrip
 * job takes a token, is tracked, and ends through `finishJob`, which refuses outdated tokens.
 */
#include "studio/Filmstrip.h"

#include "studio/Publish.h"

namespace kelmo {

void Filmstrip::setThumbs(std::unordered_map<Url, Picture> pictures) {
    publish(*this, thumbs_, std::move(pictures), Property::thumbs);
}

void Filmstrip::setCameraThumbs(std::unordered_map<Url, Picture> pictures) {
    publish(*this, cameraThumbs_, std::move(pictures), Property::cameraThumbs);
}

void Filmstrip::showThumb(const Url& url, std::optional<Picture> picture) {
    // The placeholder goes even when no picture came, so a failed development also ends it.
    dropPlaceholder(url);
    if (picture) thumbs_.insert_or_assign(url, std::move(*picture));
    else thumbs_.erase(url);
    emit itemChanged(url);
    emit changed(Property::thumbs);
}

void Filmstrip::showPlaceholder(const Url& url, Picture picture) {
    cameraThumbs_.insert_or_assign(url, std::move(picture));
    emit itemChanged(url);
    emit changed(Property::cameraThumbs);
}

void Filmstrip::dropThumb(const Url& url) {
    // Nothing erased means no signal, so views do not redraw for items that had no thumbnail.
    if (!thumbs_.erase(url)) return;
    emit itemChanged(url);
    emit changed(Property::thumbs);
}

void Filmstrip::dropPlaceholder(const Url& url) {
    if (!cameraThumbs_.erase(url)) return;
    emit itemChanged(url);
    emit changed(Property::cameraThumbs);
}

double Filmstrip::sampleTime(const Url& url) const {
    auto found = sampleTimes_.find(url);
    return found == sampleTimes_.end() ? 0 : found->second;
}

void Filmstrip::storeSample(const Url& url, pixel::Image sample, double key, double time) {
    samples_.insert_or_assign(url, std::move(sample));
    rawKeys_[url] = key;
    sampleTimes_[url] = time;
}

// A thumbnail whose item has no entry in `rawKeys_` goes too, since `keepSamples` builds the set
// from that table. Placeholders stay. Views get one `changed` and no `itemChanged`.
void Filmstrip::keepOnly(const std::unordered_set<Url>& kept) {
    auto keep = [&](auto& table) { std::erase_if(table, [&](const auto& entry) { return !kept.contains(entry.first); }); };
    keep(samples_);
    keep(sampleTimes_);
    keep(rawKeys_);
    keep(rendered_);
    keep(recent_);
    keep(thumbs_);
    emit changed(Property::thumbs);
}

void Filmstrip::clearRecords() {
    rawKeys_.clear();
    recent_.clear();
    samples_.clear();
    rendered_.clear();
    setThumbs({});
}

// A higher stamp means more recent use. With 224 items held, touching a new one makes 225 and
// starts the search. The item just touched has the highest stamp, so it is named only if all
// others are nearby. When every item is nearby none is named, and the count may pass the limit.
std::optional<Url> Filmstrip::touch(const Url& url) {
    recent_[url] = ++stamp_;
    if (recent_.size() <= kLimit) return std::nullopt;
    const Url* victim = nullptr;
    std::int64_t oldest = 0;
    for (const auto& [candidate, used] : recent_) {
        if (nearby_.contains(candidate)) continue;
        if (!victim || used < oldest) {
            victim = &candidate;
            oldest = used;
        }
    }
    if (!victim) return std::nullopt;
    // Returned as a copy, so it outlives the entry that `forget` erases.
    return *victim;
}

// Leaves the item's filmstrip job and token in place; only the placeholder job is cancelled.
void Filmstrip::forget(const Url& url) {
    recent_.erase(url);
    samples_.erase(url);
    rawKeys_.erase(url);
    sampleTimes_.erase(url);
    rendered_.erase(url);
    dropThumb(url);
    dropPlaceholder(url);
    cancelPlaceholderJob(url);
}

// One serial serves all items, so no token repeats. If an item's token 5 is replaced by 9,
// `finishJob` with 5 returns false and leaves the newer job tracked.
std::uint64_t Filmstrip::nextToken(const Url& url) {
    const std::uint64_t token = ++stripSerial_;
    stripTokens_[url] = token;
    return token;
}

bool Filmstrip::finishJob(const Url& url, std::uint64_t token) {
    auto held = stripTokens_.find(url);
    if (held == stripTokens_.end() || held->second != token) return false;
    stripTokens_.erase(held);
    stripJobs_.erase(url);
    return true;
}

bool Filmstrip::cancelWaitingJob(const Url& url) {
    auto job = stripJobs_.find(url);
    // A job that has started is left to end through `finishJob`.
    if (job == stripJobs_.end() || job->second->isExecuting() || job->second->isFinished()) return false;
    job->second->cancel();
    stripJobs_.erase(job);
    stripTokens_.erase(url);
    return true;
}

const Operation* Filmstrip::job(const Url& url) const {
    auto found = stripJobs_.find(url);
    return found == stripJobs_.end() ? nullptr : found->second.get();
}

std::optional<OperationPriority> Filmstrip::jobPriority(const Url& url) const {
    if (const Operation* found = job(url)) return found->priority();
    return std::nullopt;
}

void Filmstrip::raiseJob(const Url& url, OperationPriority priority) {
    auto found = stripJobs_.find(url);
    if (found != stripJobs_.end() && static_cast<int>(found->second->priority()) < static_cast<int>(priority))
        found->second->setPriority(priority);
}

void Filmstrip::setJobPriority(const Url& url, OperationPriority priority) {
    if (auto found = stripJobs_.find(url); found != stripJobs_.end()) found->second->setPriority(priority);
}

// Cancels in any state, unlike `cancelWaitingJob`.
void Filmstrip::cancelPlaceholderJob(const Url& url) {
    if (auto raw = rawJobs_.find(url); raw != rawJobs_.end()) {
        raw->second->cancel();
        rawJobs_.erase(raw);
    }
}

std::optional<std::size_t> Filmstrip::takePending() {
    if (pendingStrip_.empty()) return std::nullopt;
    const std::size_t index = pendingStrip_.back();
    pendingStrip_.pop_back();
    return index;
}

// With `hold` 10 and `drop` 4, the eleventh item removes the oldest 4 and leaves 7. `min` keeps
// the erased range inside the list.
bool Filmstrip::holdVisible(const Url& url, std::size_t hold, std::size_t drop) {
    const bool first = visibleStrip_.empty();
    if (visibleStrip_.size() >= hold)
        visibleStrip_.erase(visibleStrip_.begin(), visibleStrip_.begin() + std::ptrdiff_t(std::min(drop, hold)));
    visibleStrip_.push_back(url);
    return first;
}

std::vector<Url> Filmstrip::takeVisible() {
    std::vector<Url> batch;
    // The swap empties the list, so the next `holdVisible` returns true again.
    batch.swap(visibleStrip_);
    return batch;
}

void Filmstrip::replacePrefetch(std::vector<OperationRef> jobs) {
    for (auto& job : nextJobs_) job->cancel();
    nextJobs_ = std::move(jobs);
}

// Cancels nothing itself. The serial is not reset, so a late job's token cannot match a newer one.
void Filmstrip::dropJobs() {
    stripJobs_.clear();
    stripTokens_.clear();
    pendingStrip_.clear();
    visibleStrip_.clear();
    rawJobs_.clear();
    setCameraThumbs({});
}

}  // namespace kelmo
