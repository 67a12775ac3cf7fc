#pragma once
// Decoded previews of the set's items, shared by the background jobs so that moving
// back and forth through a set does not decode a file again. Bounded by a byte budget
// and an entry count, it evicts the least recently used entry first but never the
// protected items around the current one, and several callers asking for one picture
// at once share a single load.
//
// A template over the picture record so the cache can be exercised with light fakes;
// the studio uses it with the engine's Source. A picture type provides
// `std::int64_t cacheCost() const` (bytes of its pixels and neighbour frames).
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "records/ClipRange.h"
#include "records/FileKinds.h"
#include "records/Frame.h"
#include "platform/core/Date.h"
#include "platform/core/Problem.h"
#include "platform/core/Url.h"

namespace kelmo {

struct PreviewCacheKey {
    Url url;
    Date modified;
    double position = 0;
    bool temporal = false;
    std::optional<ClipRange> trim;

    friend bool operator==(const PreviewCacheKey&, const PreviewCacheKey&) = default;
};

struct PreviewCacheKeyHash {
    std::size_t operator()(const PreviewCacheKey& k) const;
};

// The content modification date of a local file, or none when it cannot be read.
std::optional<Date> contentModificationDate(const Url& url);

// 200 MiB with at least 16,000,000,000 bytes of memory, else 112 MiB.
std::int64_t previewCacheBudget(std::uint64_t physicalMemory);

template <class Picture>
class BasicPreviewCache {
public:
    static constexpr double kLongEdge = 1800;
    static constexpr std::int64_t kCountLimit = 12;

    // Decodes an item at a long edge and poster position; throws on failure.
    using Loader = std::function<Picture(const Frame& item, double longEdge, double position)>;
    using DateReader = std::function<std::optional<Date>(const Url&)>;

    BasicPreviewCache(std::int64_t limit, Loader loader, DateReader dates = contentModificationDate)
        : limit_(limit), loader_(std::move(loader)), dates_(std::move(dates)) {}

    // The item's preview at the given position: from the cache, from a load another
    // caller already started, or loaded now. Blocks; call it off the main thread.
    Picture source(const Frame& item, double position) {
        auto modified = dates_(Url::fromFilePath(item.url.path()));
        if (!modified) return loader_(item, kLongEdge, position);

        bool temporal = isClipFile(item.url.path()) && item.grade.temporalAmount.value_or(0) > 0;
        PreviewCacheKey key{item.url, *modified, position, temporal,
                            temporal ? item.trim : std::optional<ClipRange>{}};

        std::shared_ptr<Flight> flight;
        {
            std::unique_lock guard(lock_);
            if (auto hit = frames_.find(key); hit != frames_.end()) {
                hit->second.lastUse = ++counter_;
                return hit->second.source;
            }
            if (auto waiting = pending_.find(key); waiting != pending_.end()) {
                auto shared = waiting->second;
                guard.unlock();
                return wait(*shared, item);
            }
            flight = std::make_shared<Flight>();
            pending_.emplace(key, flight);
        }

        std::optional<Picture> loaded;
        std::exception_ptr error;
        try {
            loaded.emplace(loader_(item, kLongEdge, position));
        } catch (...) {
            error = std::current_exception();
        }

        {
            std::lock_guard guard(lock_);
            if (auto mine = pending_.find(key); mine != pending_.end() && mine->second == flight) {
                pending_.erase(mine);
                if (loaded) insert(*loaded, key);
            }
        }
        {
            std::lock_guard guard(flight->mutex);
            if (loaded) flight->result = *loaded;
            else flight->result = error;
            flight->finished = true;
        }
        flight->done.notify_all();
        if (error) std::rethrow_exception(error);
        return *loaded;
    }

    void clear() {
        std::lock_guard guard(lock_);
        frames_.clear();
        pending_.clear();
        near_.clear();
        bytes_ = 0;
    }

    // The items whose pictures are protected from eviction, replaced whole.
    void setNear(std::unordered_set<Url> urls) {
        std::lock_guard guard(lock_);
        near_ = std::move(urls);
    }

    std::int64_t limit() const { return limit_; }
    std::int64_t bytes() const {
        std::lock_guard guard(lock_);
        return bytes_;
    }
    std::size_t count() const {
        std::lock_guard guard(lock_);
        return frames_.size();
    }
    bool contains(const Url& url) const {
        std::lock_guard guard(lock_);
        for (const auto& [key, entry] : frames_)
            if (key.url == url) return true;
        return false;
    }

private:
    struct Entry {
        Picture source;
        std::int64_t cost;
        std::int64_t lastUse;
    };
    struct Flight {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::variant<std::monostate, Picture, std::exception_ptr> result;
    };

    Picture wait(Flight& flight, const Frame& item) {
        std::unique_lock guard(flight.mutex);
        flight.done.wait(guard, [&] { return flight.finished; });
        if (auto* picture = std::get_if<Picture>(&flight.result)) return *picture;
        if (auto* error = std::get_if<std::exception_ptr>(&flight.result); error && *error)
            std::rethrow_exception(*error);
        throw Problem("Could not load " + item.url.lastPathComponent());
    }

    // With lock_ held.
    void insert(const Picture& picture, const PreviewCacheKey& key) {
        const std::int64_t cost = picture.cacheCost();
        if (cost <= 0 || cost > limit_) return;
        while (static_cast<std::int64_t>(frames_.size()) > kCountLimit - 1 || bytes_ + cost > limit_) {
            auto victim = frames_.end();
            for (auto it = frames_.begin(); it != frames_.end(); ++it)
                if (!near_.contains(it->first.url) && (victim == frames_.end() || it->second.lastUse < victim->second.lastUse))
                    victim = it;
            if (victim == frames_.end()) {
                // Only protected pictures are left: a protected newcomer may displace the
                // oldest of them, an unprotected one is not stored.
                if (!near_.contains(key.url)) return;
                for (auto it = frames_.begin(); it != frames_.end(); ++it)
                    if (victim == frames_.end() || it->second.lastUse < victim->second.lastUse) victim = it;
            }
            bytes_ -= victim->second.cost;
            frames_.erase(victim);
        }
        frames_.insert_or_assign(key, Entry{picture, cost, ++counter_});
        bytes_ += cost;
    }

    mutable std::mutex lock_;
    std::unordered_map<PreviewCacheKey, Entry, PreviewCacheKeyHash> frames_;
    std::unordered_map<PreviewCacheKey, std::shared_ptr<Flight>, PreviewCacheKeyHash> pending_;
    std::unordered_set<Url> near_;
    std::int64_t counter_ = 0;
    std::int64_t bytes_ = 0;
    const std::int64_t limit_;
    Loader loader_;
    DateReader dates_;
};

}  // namespace kelmo
