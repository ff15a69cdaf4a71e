// Pixel replication and selection for scaling n source pixels (or rows) to m destination ones.
#pragma once

#include <cstdint>
#include <vector>

namespace corvale {

// Exact ratio: {0, +n, m / n} (enlarge, factor 1 when n = m) or {0, -m, n / m} (shrink).
// Run table: {n, t1 .. tn}, source pixel i repeated t(i+1) times (enlarge), or
// {-m, t1 .. tm}, the t being source steps (shrink; tm is not used).
using ScaleTable = std::vector<int32_t>;

// n, m >= 1.
ScaleTable MakeScaleTable(int32_t n, int32_t m);

bool IsIdentityScale(const ScaleTable& table);

// Calls step(source index, destination count) for each source pixel that reaches the destination, in
// order; the counts add up to m and every source index is below n.
template <class Step> void ForEachScaleRun(const ScaleTable& table, Step&& step)
{
    if (table[0] == 0) {
        const int32_t count = table[1];
        const int32_t factor = table[2];
        if (count > 0) {
            for (int32_t i = 0; i < count; ++i)
                step(int64_t{i}, factor);
        } else {
            for (int32_t i = 0; i < -count; ++i)
                step(int64_t{i} * factor, 1);
        }
    } else if (table[0] > 0) {
        for (int32_t i = 0; i < table[0]; ++i)
            step(int64_t{i}, table[i + 1]);
    } else {
        int64_t source = 0;
        for (int32_t i = 0; i < -table[0]; ++i) {
            step(source, 1);
            source += table[i + 1];
        }
    }
}

// (scale table, source row, output buffer) -> the resampled row: the source row itself for the
// identity, else the output buffer.
using RowResampler = const uint8_t* (*)(const ScaleTable& table, const uint8_t* source, uint8_t* output);

// The resampler for the table and the row format's pixel size (1 or 3 bytes).
RowResampler ChooseResampler(const ScaleTable& table, int bytesPerPixel);

} // namespace corvale
