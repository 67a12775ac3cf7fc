/*
 * Rounds each request up to whole 2 MB pages and serves it from a list of freed blocks when one
 * has exactly that rounded size, otherwise from aligned_alloc. Freeing puts blocks of 4 MB and
 * more into the list, which they leave by reuse, by age, to make room for newer ones or through
 * releaseAll. One mutex guards the list, its byte total and the flag that the sweeping thread has
 * started. A block must be freed with the size it was requested with, because the rounded size is
 * worked out again from it.
 */
#include "platform/core/LargeBlocks.h"

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace kelmo {

namespace {

using Clock = std::chrono::steady_clock;

std::size_t roundedSize(std::size_t bytes) {
    // Without this check the addition below could wrap round and yield a tiny block for a huge
    // request.
    if (bytes > std::numeric_limits<std::size_t>::max() - kHugePageBytes) throw std::bad_alloc();
    const std::size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    return rounded == 0 ? kHugePageBytes : rounded;
}

// Freed blocks by size, the oldest first. Blocks are freed outside the lock.
class KeptBlocks {
public:
    void* take(std::size_t rounded) {
        std::vector<void*> expired;
        void* found = nullptr;
        {
            std::lock_guard lock(mutex_);
            expire(Clock::now(), expired);
            for (auto it = kept_.rbegin(); it != kept_.rend(); ++it)
                if (it->bytes == rounded) {
                    found = it->block;
                    total_ -= rounded;
                    // A reverse iterator's base() is one element further on, so the step by next()
                    // makes it point at the found block itself.
                    kept_.erase(std::next(it).base());
                    break;
                }
        }
        for (void* block : expired) std::free(block);
        return found;
    }

    void give(void* block, std::size_t rounded) noexcept {
        std::vector<void*> dropped;
        bool keep = false;
        try {
            std::lock_guard lock(mutex_);
            // Read under the lock, so blocks join the list in order of their times, which expire()
            // relies on.
            const Clock::time_point now = Clock::now();
            expire(now, dropped);
            if (rounded <= kKeptBlockBytes) {
                // Room for the newest: the oldest kept go first.
                while (total_ + rounded > kKeptBlockBytes) {
                    dropped.push_back(kept_.front().block);
                    total_ -= kept_.front().bytes;
                    kept_.erase(kept_.begin());
                }
                const bool first = kept_.empty();
                kept_.push_back({block, rounded, now});
                total_ += rounded;
                // Set before the thread starts: if that throws, the block is already in the list
                // and must not be freed below too.
                keep = true;
                if (!sweeping_) {
                    std::thread([this] { sweep(); }).detach();
                    sweeping_ = true;
                }
                // With blocks already listed, the sweeper is waiting on an earlier deadline and
                // needs no wake-up.
                if (first) woken_.notify_one();
            }
        } catch (...) {
            // No room to note the block: it goes back now.
        }
        if (!keep) dropped.push_back(block);
        for (void* b : dropped) std::free(b);
    }

    void releaseAll() noexcept {
        std::vector<Kept> all;
        {
            std::lock_guard lock(mutex_);
            all.swap(kept_);
            total_ = 0;
        }
        for (const Kept& k : all) std::free(k.block);
    }

    std::size_t total() noexcept {
        std::lock_guard lock(mutex_);
        return total_;
    }

private:
    // Gives back what was not asked for again in time, also when nothing asks.
    [[noreturn]] void sweep() {
        std::unique_lock lock(mutex_);
        for (;;) {
            woken_.wait(lock, [&] { return !kept_.empty(); });
            // The lock is released while waiting, so the list may have changed or emptied by the
            // time this returns; expire() checks the ages afresh.
            woken_.wait_until(lock, kept_.front().freed + keptFor());
            std::vector<void*> expired;
            expire(Clock::now(), expired);
            lock.unlock();
            for (void* block : expired) std::free(block);
            lock.lock();
        }
    }

    static Clock::duration keptFor() {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kKeptBlockSeconds));
    }

    struct Kept {
        void* block;
        std::size_t bytes;
        Clock::time_point freed;
    };

    void expire(Clock::time_point now, std::vector<void*>& into) {
        const auto limit = keptFor();
        // The first block still young enough; everything before it is older and goes.
        const auto stale = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return now - k.freed < limit; });
        for (auto it = kept_.begin(); it != stale; ++it) {
            into.push_back(it->block);
            total_ -= it->bytes;
        }
        kept_.erase(kept_.begin(), stale);
    }

    std::mutex mutex_;
    std::condition_variable woken_;
    bool sweeping_ = false;
    std::vector<Kept> kept_;  // oldest first
    std::size_t total_ = 0;
};

// Never destroyed: blocks may be freed by threads still running while the program
// exits, and the sweeping thread runs to the end.
KeptBlocks& kept() {
    static auto* blocks = new KeptBlocks;
    return *blocks;
}

}  // namespace

void* allocateLargeBlock(std::size_t bytes) {
    const std::size_t rounded = roundedSize(bytes);
    if (rounded >= kKeptBlockMinimum)
        if (void* block = kept().take(rounded)) return block;
    void* block = std::aligned_alloc(kHugePageBytes, rounded);
    if (!block) throw std::bad_alloc();
    ::madvise(block, rounded, MADV_HUGEPAGE);  // a hint: without it the pages are ordinary
    return block;
}

void freeLargeBlock(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    // Gives 0 for zero bytes where the allocation took 2 MB, but both are below the keeping
    // minimum, so such a block is simply freed.
    const std::size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    if (rounded >= kKeptBlockMinimum) kept().give(block, rounded);
    else std::free(block);
}

void releaseKeptBlocks() noexcept { kept().releaseAll(); }

std::size_t keptBlockBytes() noexcept { return kept().total(); }

}  // namespace kelmo
