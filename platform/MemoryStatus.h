// Memory figures for the tile budget. "Physical memory" is the smallest of the
// machine's memory, the cgroup limit and a finite address-space limit.
#pragma once

#include <cstdint>

namespace corvale {

struct MemoryStatus {
    uint64_t totalPhysical = 0;
    uint64_t availablePhysical = 0;
};

MemoryStatus GetMemoryStatus();
// Tests inject figures; null restores the machine's.
void SetMemoryStatusOverride(const MemoryStatus* status);

} // namespace corvale
