// Memory figures for the tile budget. "Physical memory" is the smallest of the
// machine's memory, the cgroup limit and a finite address-space limit.
#pragma once

#include <cstdint>
#include <filesystem>

namespace corvale {

// All figures in bytes, except the load.
struct MemoryStatus {
    uint64_t totalPhysical = 0;
    // What can still be had without swapping, within the same limits.
    uint64_t availablePhysical = 0;
    // Available memory plus free swap, within the same limits.
    uint64_t availablePageFile = 0;
    // Percent of the physical memory in use.
    uint32_t memoryLoad = 0;
};

MemoryStatus GetMemoryStatus();
// The machine's figures with /proc and the cgroup mounts read below root
// instead of "/" (tests of the limit rules give a made-up tree).
MemoryStatus ReadMemoryStatus(const std::filesystem::path& root);
// Tests inject figures; null restores the machine's.
void SetMemoryStatusOverride(const MemoryStatus* status);

} // namespace corvale
