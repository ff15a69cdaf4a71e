// System Setup's memory reserve in megabytes over the tile cache's bytes, 64-bit.
#include <gtest/gtest.h>

#include "app/SystemSetupReserve.h"
#include "engine/TileCache.h"

namespace corvale {
namespace {

TEST(SystemSetupReserve, MegabytesAndBytes)
{
    const struct {
        int megabytes;
        uint64_t bytes;
    } cases[] = {
        {0, 0},
        {25, 26214400},
        {4095, 4293918720u},
        {4096, uint64_t(4294967296)},   // past 32 bits of bytes
        {10000, uint64_t(10485760000)}, // a large machine's reserve
        {2147483647, uint64_t(2147483647) << 20},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MegabytesToReserve(c.megabytes), c.bytes) << c.megabytes;
        EXPECT_EQ(ReserveToMegabytes(c.bytes), c.megabytes) << c.megabytes;
    }
    EXPECT_EQ(MegabytesToReserve(-1), 0u);
    // Integer division: part of a megabyte is not shown.
    EXPECT_EQ(ReserveToMegabytes((uint64_t(7) << 20) + 1048575), 7);
    EXPECT_EQ(ReserveToMegabytes(uint64_t(1) << 60), 2147483647);
    // What the dialog sets reaches the tile cache whole.
    CTileCache cache;
    cache.SetReserve(MegabytesToReserve(6000));
    EXPECT_EQ(ReserveToMegabytes(cache.GetReserve()), 6000);
}

} // namespace
} // namespace corvale
