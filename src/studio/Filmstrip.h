#pragma once
// The filmstrip's records: the thumbnails it shows (developed ones, and the embedded
// previews of RAW items until those arrive), the small sample of each item they are
// developed from, which items hold samples and how recently they were used, and the
// background jobs in flight for each item. The studio owns one and schedules the jobs;
// the filmstrip view binds to the thumbnails and redraws on `changed`.
//
// Only the sample records of at most kLimit items are kept: touching an item beyond
// that forgets the least recently used one outside the current shot's neighbourhood.
#include <QObject>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/Url.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/pixel/Bitmap.h"
#include "platform/pixel/Image.h"
#include "records/Grade.h"

namespace kelmo {

// A picture the views show as it is: 8-bit RGBA in sRGB.
using Picture = pixel::Bitmap;

class Filmstrip : public QObject {
    Q_OBJECT

public:
    enum class Property { thumbs, cameraThumbs };
    Q_ENUM(Property)

    static constexpr std::size_t kLimit = 224;

    using QObject::QObject;

    // --- Published pictures -----------------------------------------------------------
    const std::unordered_map<Url, Picture>& thumbs() const { return thumbs_; }
    const std::unordered_map<Url, Picture>& cameraThumbs() const { return cameraThumbs_; }
    void setThumbs(std::unordered_map<Url, Picture> pictures);
    void setCameraThumbs(std::unordered_map<Url, Picture> pictures);
    // A developed thumbnail (none: the item has none) replaces the item's placeholder.
    void showThumb(const Url& url, std::optional<Picture> picture);
    void showPlaceholder(const Url& url, Picture picture);
    void dropThumb(const Url& url);
    void dropPlaceholder(const Url& url);

    // --- Samples ---------------------------------------------------------------------------
    const std::unordered_map<Url, pixel::Image>& samples() const { return samples_; }
    bool hasSample(const Url& url) const { return samples_.contains(url); }
    // The source time the sample was taken at; 0 when unknown.
    double sampleTime(const Url& url) const;
    // Keeps the sample taken at clip position `key` and source time `time`.
    void storeSample(const Url& url, pixel::Image sample, double key, double time);
    void dropSample(const Url& url) { samples_.erase(url); }
    // The grade each thumbnail was last developed with.
    const std::unordered_map<Url, Grade>& rendered() const { return rendered_; }
    void markRendered(const Url& url, const Grade& grade) { rendered_[url] = grade; }
    void dropRendered(const Url& url) { rendered_.erase(url); }
    // Keeps the records of the items whose sample `valid(url, key)` still accepts
    // (`key` the clip position it was taken at) and forgets the others.
    template <class Valid>
    void keepSamples(Valid&& valid) {
        std::unordered_set<Url> kept;
        for (const auto& [url, key] : rawKeys_)
            if (valid(url, key)) kept.insert(url);
        keepOnly(kept);
    }
    // Forgets every sample record and thumbnail (a new document's view state).
    void clearRecords();

    // --- Use ----------------------------------------------------------------------------------
    bool isRecent(const Url& url) const { return recent_.contains(url); }
    std::size_t recentCount() const { return recent_.size(); }
    // Marks the item used now; past the limit, names the item whose records are to go.
    std::optional<Url> touch(const Url& url);
    // Forgets the item's sample records, thumbnails and placeholder job.
    void forget(const Url& url);
    // The current shot's neighbourhood, whose records are never the ones to go.
    const std::unordered_set<Url>& nearby() const { return nearby_; }
    void setNearby(std::unordered_set<Url> urls) { nearby_ = std::move(urls); }

    // --- Jobs -------------------------------------------------------------------------------------
    // A new token for the item's next filmstrip job, and the job it goes with.
    std::uint64_t nextToken(const Url& url);
    void trackJob(const Url& url, OperationRef job) { stripJobs_[url] = std::move(job); }
    // Ends the job of that token; false when a newer job (or none) holds the item.
    bool finishJob(const Url& url, std::uint64_t token);
    // Cancels the item's job while it has not started; true when there was one.
    bool cancelWaitingJob(const Url& url);
    const Operation* job(const Url& url) const;
    std::size_t queuedJobs() const { return stripJobs_.size(); }
    bool hasJob(const Url& url) const { return stripJobs_.contains(url); }
    std::optional<OperationPriority> jobPriority(const Url& url) const;
    // Raises the item's job to `priority` (never lowers it).
    void raiseJob(const Url& url, OperationPriority priority);
    void setJobPriority(const Url& url, OperationPriority priority);

    void trackPlaceholderJob(const Url& url, OperationRef job) { rawJobs_[url] = std::move(job); }
    bool hasPlaceholderJob(const Url& url) const { return rawJobs_.contains(url); }
    void endPlaceholderJob(const Url& url) { rawJobs_.erase(url); }
    void cancelPlaceholderJob(const Url& url);

    // Item indexes waiting for a filmstrip job, the next one last.
    const std::vector<std::size_t>& pendingStrip() const { return pendingStrip_; }
    void setPending(std::vector<std::size_t> indexes) { pendingStrip_ = std::move(indexes); }
    void queuePending(std::size_t index) { pendingStrip_.push_back(index); }
    std::optional<std::size_t> takePending();

    // The items the filmstrip reported as shown and not yet scheduled: at most `hold`,
    // dropping the oldest `drop` when full. True when the list was empty before.
    bool holdVisible(const Url& url, std::size_t hold, std::size_t drop);
    std::vector<Url> takeVisible();

    // The neighbour prefetch jobs; new ones cancel the old.
    void replacePrefetch(std::vector<OperationRef> jobs);

    // Forgets every job (the queues were emptied) and the placeholders.
    void dropJobs();

private:
    void keepOnly(const std::unordered_set<Url>& kept);

    std::unordered_map<Url, Picture> thumbs_, cameraThumbs_;
    std::unordered_map<Url, pixel::Image> samples_;
    std::unordered_map<Url, double> rawKeys_, sampleTimes_;
    std::unordered_map<Url, Grade> rendered_;
    std::unordered_map<Url, std::int64_t> recent_;
    std::int64_t stamp_ = 0;
    std::uint64_t stripSerial_ = 0;
    std::unordered_map<Url, std::uint64_t> stripTokens_;
    std::unordered_map<Url, OperationRef> stripJobs_, rawJobs_;
    std::vector<std::size_t> pendingStrip_;
    std::vector<Url> visibleStrip_;
    std::unordered_set<Url> nearby_;
    std::vector<OperationRef> nextJobs_;

signals:
    void changed(kelmo::Filmstrip::Property property);
    // One item's thumbnail or placeholder came or went (announced before `changed`),
    // so a view redraws that item alone.
    void itemChanged(const kelmo::Url& url);
};

}  // namespace kelmo
