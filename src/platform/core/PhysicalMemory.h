#pragma once
// The machine's physical memory, which sizes caches and how much work runs at once.
#include <cstdint>

namespace kelmo {

// In bytes; 0 when the system does not say.
std::uint64_t physicalMemoryBytes();

}  // namespace kelmo
