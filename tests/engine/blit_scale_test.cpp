// Scale tables, their schedules and the row resamplers.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ScaleTable.h"

namespace corvale {
namespace {

// The source index of every destination pixel, as the schedule gives them.
std::vector<int64_t> Schedule(const ScaleTable& table)
{
    std::vector<int64_t> out;
    // The callback gets a source index with a repeat count, so a run of source 1 with count 3 adds
    // 1, 1, 1.
    ForEachScaleRun(table,
                    [&](int64_t source, int32_t count) { out.insert(out.end(), size_t(count), source); });
    return out;
}

TEST(ScaleTable, ExamplesOfTablesAndSequences)
{
    // When one size divides the other, the expected table starts with 0, followed by the smaller
    // size, negative when shrinking, and the whole ratio: 6 to 2 gives {0, -2, 3} and reads
    // sources 0 and 3. In the other two tables the sign of the first figure tells the direction.
    struct Case {
        int32_t n, m;
        ScaleTable table;
        std::vector<int64_t> sequence;
    } cases[] = {
        {3, 5, {3, 2, 1, 2}, {0, 0, 1, 2, 2}}, {5, 3, {-3, 2, 1, 2}, {0, 2, 3}},
        {2, 6, {0, 2, 3}, {0, 0, 0, 1, 1, 1}}, {6, 2, {0, -2, 3}, {0, 3}},
        {4, 4, {0, 4, 1}, {0, 1, 2, 3}},       {1, 1, {0, 1, 1}, {0}},
        {1, 3, {0, 1, 3}, {0, 0, 0}},          {7, 1, {0, -1, 7}, {0}},
    };
    for (const Case& c : cases) {
        const ScaleTable table = MakeScaleTable(c.n, c.m);
        EXPECT_EQ(table, c.table) << c.n << " to " << c.m;
        EXPECT_EQ(Schedule(table), c.sequence) << c.n << " to " << c.m;
    }
    EXPECT_TRUE(IsIdentityScale(MakeScaleTable(9, 9)));
    EXPECT_FALSE(IsIdentityScale(MakeScaleTable(9, 18)));
}

// Every n and m below 200: exactly m outputs, non-decreasing, below n, every source used when enlarging,
// and the resamplers of both pixel sizes give what the schedule says.
TEST(ScaleTable, SweepOfAllSmallRatios)
{
    for (int32_t n = 1; n < 200; ++n) {
        std::vector<uint8_t> source(size_t(n) * 3);
        // Neighbouring bytes differ by 7 or 8 modulo 256, so a resampler that is one pixel off
        // gives a mismatch.
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = uint8_t(i * 7 + i / 3);
        for (int32_t m = 1; m < 200; ++m) {
            const ScaleTable table = MakeScaleTable(n, m);
            const std::vector<int64_t> sequence = Schedule(table);
            // Checked first because the code below indexes the sequence up to m and calls back()
            // on it.
            ASSERT_EQ(sequence.size(), size_t(m)) << n << " to " << m;
            for (size_t i = 0; i < sequence.size(); ++i) {
                ASSERT_LT(sequence[i], n);
                ASSERT_GE(sequence[i], 0);
                if (i > 0) {
                    ASSERT_LE(sequence[i - 1], sequence[i]) << n << " to " << m;
                }
            }
            // Shrinking need not reach the last source: 6 to 2 ends at 3, not 5.
            if (n <= m) {
                ASSERT_EQ(sequence.back(), n - 1) << n << " to " << m;
            }
            for (int p : {1, 3}) {
                // One guard byte follows the m * p bytes of the row and must still hold 0xCD
                // afterwards.
                std::vector<uint8_t> out(size_t(m) * p + 1, 0xCD);
                // The answer may point at the source itself, so the checks read through the
                // returned pointer and not through out.
                const uint8_t* row = ChooseResampler(table, p)(table, source.data(), out.data());
                ASSERT_EQ(out.back(), 0xCD) << "wrote past the row";
                for (size_t i = 0; i < size_t(m); ++i) {
                    for (int b = 0; b < p; ++b)
                        ASSERT_EQ(row[i * p + b], source[size_t(sequence[i]) * p + b]) << n << " to " << m;
                }
                if (n == m) {
                    EXPECT_EQ(row, source.data()) << "the identity passes the row on";
                }
            }
        }
    }
}

} // namespace
} // namespace corvale
