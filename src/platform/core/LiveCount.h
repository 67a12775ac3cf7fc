#pragma once
// How many objects of a kind are alive: a LiveCount member counts its owner, so a
// check can see that a closed window left none of its players, decoders or caches
// behind.
#include <atomic>

namespace kelmo {

template <class Owner>
class LiveCount {
public:
    LiveCount() noexcept { count().fetch_add(1, std::memory_order_relaxed); }
    LiveCount(const LiveCount&) noexcept : LiveCount() {}
    LiveCount& operator=(const LiveCount&) noexcept { return *this; }
    ~LiveCount() { count().fetch_sub(1, std::memory_order_relaxed); }

    static int now() noexcept { return count().load(std::memory_order_relaxed); }

private:
    static std::atomic<int>& count() noexcept {
        static std::atomic<int> live{0};
        return live;
    }
};

}  // namespace kelmo
