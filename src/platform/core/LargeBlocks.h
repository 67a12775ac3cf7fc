#pragma once
// Memory for large buffers that are written once and then read (decoded pictures,
// baked lattices): aligned to 2 MB and marked for transparent huge pages, so that
// first touching 96 MB takes a few dozen page faults rather than some 24,000. The
// memory is not zeroed.
#include <cstddef>

namespace kelmo {

inline constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;
// Blocks of at least this size repay the rounding up to whole huge pages.
inline constexpr std::size_t kLargeBlockBytes = std::size_t(8) << 20;

// A block of at least `bytes`; throws std::bad_alloc when there is none.
void* allocateLargeBlock(std::size_t bytes);
void freeLargeBlock(void* block) noexcept;

}  // namespace kelmo
