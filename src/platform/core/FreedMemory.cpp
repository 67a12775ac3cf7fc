/*
 * Sets the process-wide malloc limits and empties what is held for reuse.
 */
#include "platform/core/FreedMemory.h"

#include "platform/core/LargeBlocks.h"

#include <malloc.h>

#include <algorithm>
#include <thread>

namespace kelmo {

void limitRetainedMemory() {
    ::mallopt(M_MMAP_THRESHOLD, int(kOwnMappingBytes));
    ::mallopt(M_TRIM_THRESHOLD, int(kKeptPoolTop));
    ::mallopt(M_ARENA_MAX, int(std::max(2u, std::thread::hardware_concurrency())));
}

void returnFreedMemory() {
    // Goes first, so that the trim also covers memory these frees leave in the pools.
    releaseKeptBlocks();
    ::malloc_trim(0);
}

}  // namespace kelmo
