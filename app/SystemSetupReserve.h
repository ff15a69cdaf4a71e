// The memory reserve as System Setup shows and sets it: whole megabytes over
// the tile cache's reserve in bytes, in 64 bits (a reserve of 4096 MB or more
// does not fit 32 bits of bytes).
#pragma once

#include <cstdint>

namespace corvale {

// reserve / 1024 / 1024, integer division; at most INT32_MAX.
int ReserveToMegabytes(uint64_t reserveBytes);
// megabytes x 2^20; a negative count is no reserve.
uint64_t MegabytesToReserve(int megabytes);

} // namespace corvale
