#pragma once
// Memory the program freed but the allocator keeps for its next requests. Decoders and
// developed pictures free hundreds of megabytes in blocks of some megabytes each.
// Left to itself the allocator raises its thresholds after the first such block: it
// then serves those blocks from its per-thread pools (one per thread that allocates,
// up to eight per processor) and keeps up to 64 MB free at the top of each pool, so a
// window that decoded and developed pictures for a while leaves gigabytes with the
// process after it closes.
#include <cstddef>

namespace kelmo {

// Blocks of this size and more are mapped on their own and go back to the system when
// freed; a pool gives back the free memory at its top beyond kKeptPoolTop; there is
// one pool per processor (at least two), shared by the threads, instead of eight.
// Frame buffers that size, asked for again and again, are kept for reuse by
// LargeBlocks.h instead of being mapped anew each time.
inline constexpr std::size_t kOwnMappingBytes = std::size_t(4) << 20;
inline constexpr std::size_t kKeptPoolTop = std::size_t(2) << 20;

// Fixes those thresholds for the whole process; called once, first thing in main.
void limitRetainedMemory();

// Hands the free memory inside every pool, and the kept frame buffers, back to the system. Takes some
// milliseconds; for moments when much was just freed (a closed window).
void returnFreedMemory();

}  // namespace kelmo
