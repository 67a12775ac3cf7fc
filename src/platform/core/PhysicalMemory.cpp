/*
 * Multiplies the system's page count by its page size, giving 0 when either is not available.
 */
#include "platform/core/PhysicalMemory.h"

#include <unistd.h>

namespace kelmo {

std::uint64_t physicalMemoryBytes() {
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long size = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size);
}

}  // namespace kelmo
