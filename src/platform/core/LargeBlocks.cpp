#include "platform/core/LargeBlocks.h"

#include <sys/mman.h>

#include <cstdlib>
#include <limits>
#include <new>

namespace kelmo {

void* allocateLargeBlock(std::size_t bytes) {
    if (bytes > std::numeric_limits<std::size_t>::max() - kHugePageBytes) throw std::bad_alloc();
    const std::size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    void* block = std::aligned_alloc(kHugePageBytes, rounded == 0 ? kHugePageBytes : rounded);
    if (!block) throw std::bad_alloc();
    ::madvise(block, rounded, MADV_HUGEPAGE);  // a hint: without it the pages are ordinary
    return block;
}

void freeLargeBlock(void* block) noexcept { std::free(block); }

}  // namespace kelmo
