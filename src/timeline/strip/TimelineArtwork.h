#pragma once
// The strip's cache of cut posters and sound peaks, shared by every cut cell. A load
// first waits 65 ms (a cell scrolled past in that time costs nothing), then takes one
// of three slots, first come first served, and produces its entry on the pool.
// Everything but the producing runs on the main thread. Partial or empty results are
// never kept, so the next appearance of the cell tries again. Going, the cache cancels
// the producers under way and waits for them to stop, so none reports to a main
// executor that is gone.
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/CostCache.h"
#include "platform/core/LiveCount.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/Executor.h"
#include "platform/pixel/Bitmap.h"

namespace kelmo {

struct TimelineCut;

struct TimelineArtworkEntry {
    std::map<int, pixel::Bitmap> images;  // poster index → 8-bit sRGB RGBA picture
    std::vector<float> peaks;

    // 4 bytes per peak plus every picture's bytes.
    std::size_t cost() const;
};

using ArtworkEntryPtr = std::shared_ptr<const TimelineArtworkEntry>;

class TimelineArtwork {
public:
    static constexpr std::size_t kCostLimit = 32u << 20;
    static constexpr std::size_t kCountLimit = 320;
    static constexpr int kSlots = 3;
    static constexpr double kWait = 0.065;

    // Makes the entry on a worker; returns what it has when the token is cancelled.
    using Produce = std::function<TimelineArtworkEntry(const CancellationToken&)>;
    // On the main thread: the cached or new entry, or null when the new one was empty.
    // Never called once the load was cancelled.
    using Done = std::function<void(ArtworkEntryPtr)>;

    // A running load; cancel it when its cell leaves the window. Copies share it.
    class Load {
    public:
        Load() = default;
        void cancel() const;
        bool isValid() const { return state_ != nullptr; }

    private:
        friend class TimelineArtwork;
        struct State {
            CancellationToken token;
            Timer wait;
        };
        std::shared_ptr<State> state_;
    };

    // `main` runs the waits and the bookkeeping, `work` the producers.
    TimelineArtwork(MainExecutor& main, Executor& work);
    ~TimelineArtwork();
    TimelineArtwork(const TimelineArtwork&) = delete;
    TimelineArtwork& operator=(const TimelineArtwork&) = delete;

    // The count, the range's two bit patterns and the source: "count:start:end:url".
    // Posters use their count (1 … 16), peaks 0.
    static std::string key(const TimelineCut& cut, int count);

    // Calls `done` at once when the cache holds the entry; otherwise waits, takes a
    // slot and produces it. Main thread only.
    Load load(const TimelineCut& cut, int count, Produce produce, Done done);

    ArtworkEntryPtr cached(const std::string& key) const;
    int running() const;
    std::size_t waiting() const;
    // Caches alive in the process (one per strip).
    static int live() { return LiveCount<TimelineArtwork>::now(); }
    std::size_t size() const;
    std::size_t totalCost() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    LiveCount<TimelineArtwork> counted_;
};

}  // namespace kelmo
