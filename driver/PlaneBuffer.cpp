/*
 * Stores one-bit rows in a single block, each row a fixed stride apart, and copies, shifts, clears
 * and masks them bytewise. Allocate has to run before rows are touched. PutBits and KeepPhase
 * trust the row number, whereas DropRows and ClearRows clamp theirs. Only Allocate and DropRows
 * change m_nRowsFilled here, so the code that fills rows must count them.
 */
#include "driver/PlaneBuffer.h"

#include <algorithm>
#include <cstring>

namespace corvale {

namespace {

int StrideFor(int totalColumns)
{
    // Rounds up to whole words: 33 columns give 64 / 32 * 4 = 8 bytes, and a negative count gives
    // 0.
    return static_cast<int>((std::max<int64_t>(totalColumns, 0) + 31) / 32 * 4);
}

int64_t FloorDiv8(int64_t v)
{
    // Plain division rounds towards zero, but source bit -3 belongs to byte -1, not 0.
    return v >= 0 ? v / 8 : -((-v + 7) / 8);
}

} // namespace

CPlaneBuffer::CPlaneBuffer(int totalColumns) : m_nStride(StrideFor(totalColumns)) {}

void CPlaneBuffer::Allocate(int n)
{
    const int rows = std::max(n, 0);
    m_pData = std::make_unique<uint8_t[]>(static_cast<size_t>(rows) * m_nStride);
    m_nRows = rows;
    m_nRowsFilled = 0;
}

void CPlaneBuffer::PutBits(int row, const uint8_t* source, int offset, int count)
{
    uint8_t* dst = Row(row);
    std::memset(dst, 0, m_nStride);
    // The part of [offset, offset + count) that lies inside the row.
    const int64_t begin = std::max<int64_t>(offset, 0);
    // The sum is taken in 64 bits so that a large offset plus count cannot overflow.
    const int64_t end = std::min<int64_t>(int64_t(offset) + std::max(count, 0), int64_t(m_nStride) * 8);
    if (begin >= end)
        return;
    const int64_t sourceBytes = (int64_t(std::max(count, 0)) + 7) / 8;
    auto sourceByte = [&](int64_t i) -> unsigned { return i >= 0 && i < sourceBytes ? source[i] : 0u; };

    // Row byte d takes the 8 source bits from bit d * 8 - offset on: the low
    // byte of a 16-bit window over two source bytes, shifted into place.
    const int64_t first = begin / 8;
    const int64_t last = (end - 1) / 8;
    for (int64_t d = first; d <= last; ++d) {
        // With offset 3, row byte 1 starts at source bit 5: i is 0 and shift is 5, so the window
        // yields bits 5 to 12.
        const int64_t bit = d * 8 - offset;
        const int64_t i = FloorDiv8(bit);
        const int shift = static_cast<int>(bit - i * 8);
        unsigned window;
        if (i >= 0 && i + 1 < sourceBytes)
            window = (unsigned(source[i]) << 8) | source[i + 1];
        else
            window = (sourceByte(i) << 8) | sourceByte(i + 1);
        unsigned value = (window << shift) >> 8;
        unsigned mask = 0xFF;
        if (d == first)
            mask &= 0xFFu >> (begin - first * 8);
        // An end at bit 12 leaves 4 bits in byte 1, mask 0xF0; an end at 16 keeps all eight.
        if (d == last)
            mask &= 0xFF00u >> (end - last * 8);
        dst[d] = static_cast<uint8_t>(value & mask);
    }
}

void CPlaneBuffer::DropRows(int k)
{
    k = std::clamp(k, 0, m_nRows);
    // The ranges may overlap, hence memmove. Rows freed at the bottom keep their old bits until
    // overwritten.
    if (k > 0 && k < m_nRows)
        std::memmove(Row(0), Row(k), static_cast<size_t>(m_nRows - k) * m_nStride);
    m_nRowsFilled = std::max(m_nRowsFilled - k, 0);
}

void CPlaneBuffer::ClearRows(int first, int count)
{
    const int from = std::clamp(first, 0, m_nRows);
    // Rows outside the buffer are ignored: first -2 with count 5 clears rows 0 to 2.
    const int to = static_cast<int>(std::clamp<int64_t>(int64_t(first) + count, from, m_nRows));
    if (to > from)
        std::memset(Row(from), 0, static_cast<size_t>(to - from) * m_nStride);
}

void CPlaneBuffer::KeepPhase(int row, int parity)
{
    // Bit 0x80 is an even column.
    const uint8_t keep = (parity & 1) == 0 ? 0xAA : 0x55;
    uint8_t* bytes = Row(row);
    for (int i = 0; i < m_nStride; ++i)
        bytes[i] &= keep;
}

} // namespace corvale
