/*
 * Converts both ways with clamping; the fraction is lost, so 1.5 MB in bytes reads as 1.
 */
#include "app/SystemSetupReserve.h"

#include <climits>

namespace corvale {

int ReserveToMegabytes(uint64_t reserveBytes)
{
    const uint64_t megabytes = reserveBytes / 1024 / 1024;
    return megabytes > uint64_t(INT_MAX) ? INT_MAX : int(megabytes);
}

uint64_t MegabytesToReserve(int megabytes)
{
    return megabytes <= 0 ? 0 : uint64_t(megabytes) << 20;
}

} // namespace corvale
