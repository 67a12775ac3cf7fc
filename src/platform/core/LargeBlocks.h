#pragma once
// Memory for large buffers that are written once and then read (decoded pictures,
// baked lattices, the frames playback and export make one after another): aligned to
// 2 MB and marked for transparent huge pages, so that first touching 96 MB takes a
// few dozen page faults rather than some 24,000. The memory is not zeroed.
//
// The allocator maps blocks this large on their own and unmaps them when freed
// (FreedMemory.h), so every new frame buffer would be mapped, faulted in and zeroed
// by the system again. A freed block is kept instead, for the next request of its
// size: playback and export ask for the same few sizes frame after frame. What is
// kept is bounded (kKeptBlockBytes), a block not asked for again within
// kKeptBlockSeconds goes back (a thread of the pool's own sees to it), and
// releaseKeptBlocks() gives every kept block back at once.
#include <cstddef>

namespace kelmo {

inline constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;
// Blocks of at least this size repay the rounding up to whole huge pages.
inline constexpr std::size_t kLargeBlockBytes = std::size_t(8) << 20;
// Frame-sized buffers of at least this size are worth keeping for reuse: below it the
// allocator serves them from its own pools.
inline constexpr std::size_t kKeptBlockMinimum = std::size_t(4) << 20;
inline constexpr std::size_t kKeptBlockBytes = std::size_t(256) << 20;
inline constexpr double kKeptBlockSeconds = 2.0;

// A block of at least `bytes`; throws std::bad_alloc when there is none.
void* allocateLargeBlock(std::size_t bytes);
// Takes back a block from allocateLargeBlock(bytes), with the same `bytes`.
void freeLargeBlock(void* block, std::size_t bytes) noexcept;

// Gives every kept block back to the system; for moments when much was just freed.
void releaseKeptBlocks() noexcept;
// The bytes kept for reuse now.
std::size_t keptBlockBytes() noexcept;

}  // namespace kelmo
