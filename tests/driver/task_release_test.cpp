// The stream arithmetic of a job against a naive count, far past 2 GiB.
#include "driver/ReleaseCount.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

// Passes whose last byte lies before the last byte handed over, counted one by one.
int64_t NaiveReleasable(int64_t handed, int64_t blockBytes, int64_t bytesPerPass, int64_t released)
{
    const int64_t bytes = handed * blockBytes;
    int64_t passes = 0;
    while ((passes + 1) * bytesPerPass <= bytes - 1)
        ++passes;
    return passes - released;
}

TEST(ReleaseCount, PassesReleasableAfterEachBlock)
{
    struct Case {
        int64_t handed, blockBytes, bytesPerPass, released;
    };
    const Case cases[] = {
        {0, 524160, 1000000, 0},      {1, 524160, 1000000, 0},     {2, 524160, 1000000, 0},
        {2, 524160, 1048320, 0},      {3, 524160, 1048320, 0},     {10, 524288, 524288, 3},
        {10, 524288, 524288, 9},      {4097, 524160, 4853760, 0},  {5000, 524160, 4853760, 400},
        {9000, 524288, 1048576, 100}, {70000, 524160, 7000000, 0}, {70000, 524160, 7000000, 5241},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.handed << " blocks of " << c.blockBytes << ", pass "
                                          << c.bytesPerPass << ", released " << c.released);
        const int64_t naive = NaiveReleasable(c.handed, c.blockBytes, c.bytesPerPass, c.released);
        const int64_t k = ReleasablePasses(c.handed, c.blockBytes, c.bytesPerPass, c.released);
        // Only whether and how many passes may go matters; a negative count releases none.
        EXPECT_EQ(std::max<int64_t>(k, 0), std::max<int64_t>(naive, 0));
    }
    // 70000 blocks are 36.7 GB of stream: well past what 32 bits hold.
    EXPECT_EQ(ReleasablePasses(70000, 524160, 7000000, 0), 5241);
}

TEST(ReleaseCount, TotalBlocksCoverTheLastPass)
{
    EXPECT_EQ(TotalBlocks(1, 1000, 524160), 1);
    EXPECT_EQ(TotalBlocks(3, 524160, 524160), 4);
    EXPECT_EQ(TotalBlocks(1, 786240, 524160), 3);
    // Past 2 GiB of stream.
    EXPECT_EQ(TotalBlocks(5000, 4853760, 524160), 46301);
    // A job of 1365-record blocks over the plug-in counts the records, not the padding.
    EXPECT_EQ(TotalBlocks(100, 1365 * 384, 1365 * 384), 101);
}

} // namespace
} // namespace corvale
