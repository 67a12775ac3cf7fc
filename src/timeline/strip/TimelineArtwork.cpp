/*
 * Answers from the cache at once, or makes an entry by way of a delay, a slot and a worker, then
 * returns to the main executor to store and report it. The slot count, the queue and the cache
 * live in Shared and are touched on the main thread only, which is why they have no lock.
 * Callbacks hold Shared weakly and stop when it is gone. While it lives, a step that holds a slot
 * must release it exactly once, or queued loads would never start.
 */
#include "timeline/strip/TimelineArtwork.h"

#include <bit>
#include <cstdint>

#include "platform/dispatch/TaskScope.h"
#include "projects/Session.h"

namespace kelmo {

std::size_t TimelineArtworkEntry::cost() const {
    std::size_t total = 4 * peaks.size();
    for (const auto& [index, image] : images) total += std::size_t(image.rowBytes()) * std::size_t(image.height());
    return total;
}

// Stopping the timer ends a load that is still waiting; the token reaches one that is queued or
// producing. A default Load has no state and does nothing.
void TimelineArtwork::Load::cancel() const {
    if (!state_) return;
    state_->wait.cancel();
    state_->token.cancel();
}

struct TimelineArtwork::Shared {
    MainExecutor& main;
    Executor& work;
    CostCache<std::string, ArtworkEntryPtr> cache{kCostLimit, kCountLimit};
    int running = 0;
    std::deque<std::function<void()>> waiting;
    CancellationToken gone;  // every load's token is its child
    TaskScope producing;    // closed when the cache goes

    Shared(MainExecutor& m, Executor& w) : main(m), work(w) {}

    // When a slot is passed on, running stays unchanged. The waiter is popped before it is called
    // because it may call release itself, on a cancelled token or a cache hit.
    void release() {
        if (!waiting.empty()) {
            // The slot passes straight to the first waiter.
            std::function<void()> next = std::move(waiting.front());
            waiting.pop_front();
            next();
        } else {
            --running;
        }
    }
};

TimelineArtwork::TimelineArtwork(MainExecutor& main, Executor& work) : shared_(std::make_shared<Shared>(main, work)) {}

// Cancelling first means the producers that close() waits for have already been told to stop.
TimelineArtwork::~TimelineArtwork() {
    shared_->gone.cancel();
    shared_->producing.close();
}

// Bit patterns keep ranges distinct that rounded text would merge. The source goes last, so a
// colon inside it cannot be mistaken for a separator.
std::string TimelineArtwork::key(const TimelineCut& cut, int count) {
    return std::to_string(count) + ":" + std::to_string(std::bit_cast<std::uint64_t>(cut.start)) + ":" +
           std::to_string(std::bit_cast<std::uint64_t>(cut.end)) + ":" + cut.source.string();
}

ArtworkEntryPtr TimelineArtwork::cached(const std::string& key) const {
    return shared_->cache.find(key).value_or(nullptr);
}

int TimelineArtwork::running() const { return shared_->running; }
std::size_t TimelineArtwork::waiting() const { return shared_->waiting.size(); }
std::size_t TimelineArtwork::size() const { return shared_->cache.size(); }
std::size_t TimelineArtwork::totalCost() const { return shared_->cache.totalCost(); }

TimelineArtwork::Load TimelineArtwork::load(const TimelineCut& cut, int count, Produce produce, Done done) {
    Load load;
    load.state_ = std::make_shared<Load::State>();
    load.state_->token = shared_->gone.child();
    std::string key = TimelineArtwork::key(cut, count);
    // On a hit, done runs before load returns, so the caller does not have its handle yet.
    if (ArtworkEntryPtr hit = cached(key)) {
        done(hit);
        return load;
    }
    const std::weak_ptr<Shared> weak = shared_;
    const std::shared_ptr<Load::State> state = load.state_;

    // Holding a slot: produce on the pool, then keep and hand over the entry.
    auto holding = [weak, state, key, produce = std::move(produce), done]() {
        const std::shared_ptr<Shared> shared = weak.lock();
        if (!shared) return;
        if (state->token.isCancelled()) return shared->release();
        // Another load of the same key may have finished while this one waited, so a second look
        // can save the work.
        if (ArtworkEntryPtr hit = shared->cache.find(key).value_or(nullptr)) {
            done(hit);
            return shared->release();
        }
        shared->producing.post(shared->work, [weak, state, key, produce, done] {
            TimelineArtworkEntry made;
            try {
                made = produce(state->token);
            } catch (...) {
                made = {};  // a loader that fails leaves nothing to keep
            }
            auto entry = std::make_shared<const TimelineArtworkEntry>(std::move(made));
            const std::shared_ptr<Shared> shared = weak.lock();
            if (!shared) return;
            // Back to the main executor before touching the cache or the slots.
            shared->main.post([weak, state, key, entry, done] {
                const std::shared_ptr<Shared> shared = weak.lock();
                if (!shared) return;
                const std::size_t cost = entry->cost();
                // A load cancelled during production drops even a complete entry and does not call
                // done.
                if (state->token.isCancelled()) return shared->release();
                if (cost >= 1) shared->cache.insert(key, entry, cost);
                // The caller learns first; then the slot goes to the next in line.
                done(cost >= 1 ? entry : nullptr);
                shared->release();
            });
        });
    };

    state->wait = shared_->main.postAfter(seconds(kWait), [weak, state, holding = std::move(holding)] {
        const std::shared_ptr<Shared> shared = weak.lock();
        if (!shared || state->token.isCancelled()) return;
        if (shared->running < kSlots) {
            ++shared->running;
            holding();
        } else {
            shared->waiting.push_back(holding);
        }
    });
    return load;
}

}  // namespace kelmo
