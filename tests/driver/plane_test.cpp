// Plane buffers against a naive bit-by-bit model.
#include "driver/PlaneBuffer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace corvale {
namespace {

// Checks the plane buffer's row width, bit placement and row moves. The bit tests work on rows
// whose first pixel is the top bit of byte 0, and the random one builds the expected row one bit
// at a time, with none of the shifting or masking of whole bytes that could hide a mistake. Each
// test sizes a buffer by its column count and calls Allocate before it touches a row.
bool Bit(const uint8_t* bytes, long x)
{
    return (bytes[x / 8] >> (7 - x % 8)) & 1;
}

// Row bit x is source bit x - offset where that lies in [0, count), else 0.
std::vector<uint8_t> NaivePut(int stride, const std::vector<uint8_t>& source, int offset, int count)
{
    // The row starts as zeros, so bits outside the source run are expected to be cleared, not
    // kept.
    std::vector<uint8_t> row(stride, 0);
    for (long x = 0; x < long(stride) * 8; ++x) {
        const long s = x - offset;
        // The range test comes first, so Bit never reads outside the source. With offset 16 and
        // count 11, row bits 16 to 26 take source bits 0 to 10.
        if (s >= 0 && s < count && Bit(source.data(), s))
            row[x / 8] |= uint8_t(0x80 >> (x % 8));
    }
    return row;
}

TEST(PlaneTest, StrideIsWholeWords)
{
    // Widths round up to 32-bit words: 33 columns need two words, 8 bytes, and 12801 need 401
    // words, 1604 bytes.
    const int cases[][2] = {{0, 0}, {1, 4}, {32, 4}, {33, 8}, {12800, 1600}, {12801, 1604}};
    for (const auto& c : cases)
        EXPECT_EQ(CPlaneBuffer(c[0]).m_nStride, c[1]) << c[0];
}

TEST(PlaneTest, PutBitsMatchesTheBitModel)
{
    std::mt19937 rng(20261218);
    for (int trial = 0; trial < 4000; ++trial) {
        const int columns = 1 + int(rng() % 300);
        CPlaneBuffer plane(columns);
        plane.Allocate(3);
        const int bits = plane.m_nStride * 8;
        // Count runs from 0 to 19 bits more than the row holds, so empty and overlong runs both
        // occur.
        const int count = int(rng() % (bits + 20));
        // Offsets mostly inside the row; some before it or past its end.
        const int offset = int(rng() % (bits + 40)) - 20;
        // Exactly the bytes PutBits may read, so that ASan catches any more.
        std::vector<uint8_t> source((count + 7) / 8);
        for (uint8_t& b : source)
            b = uint8_t(rng());
        // The old content is non-zero, so a byte that PutBits fails to overwrite shows up in the
        // comparison.
        std::fill(plane.Row(1), plane.Row(1) + plane.m_nStride, 0xA5);
        plane.PutBits(1, source.empty() ? nullptr : source.data(), offset, count);
        const std::vector<uint8_t> expected = NaivePut(plane.m_nStride, source, offset, count);
        ASSERT_EQ(std::vector<uint8_t>(plane.Row(1), plane.Row(1) + plane.m_nStride), expected)
            << "columns " << columns << " offset " << offset << " count " << count;
    }
}

TEST(PlaneTest, ByteAlignedOffsetKeepsTheTopBitsOfTheLastByte)
{
    CPlaneBuffer plane(64);
    plane.Allocate(1);
    const uint8_t source[] = {0xFF, 0xFF};
    // Offset 16 starts at byte 2. Eleven bits fill that byte and the top three bits of the next,
    // hence 0xE0.
    plane.PutBits(0, source, 16, 11);
    const uint8_t expected[8] = {0, 0, 0xFF, 0xE0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(plane.Row(0), plane.Row(0) + 8),
              std::vector<uint8_t>(expected, expected + 8));
}

TEST(PlaneTest, DropAndClearRows)
{
    CPlaneBuffer plane(40);
    plane.Allocate(6);
    ASSERT_EQ(plane.m_nStride, 8);
    for (int r = 0; r < 6; ++r)
        for (int b = 0; b < 8; ++b)
            plane.Row(r)[b] = uint8_t(16 * r + b);
    // Writing through Row does not count rows, so the fill count that DropRows works on is set by
    // hand.
    plane.m_nRowsFilled = 6;
    plane.DropRows(2);
    EXPECT_EQ(plane.m_nRowsFilled, 4);
    for (int r = 0; r < 4; ++r)
        for (int b = 0; b < 8; ++b)
            ASSERT_EQ(plane.Row(r)[b], uint8_t(16 * (r + 2) + b));
    plane.ClearRows(1, 2);
    // A count of zero must clear nothing; row 3 is checked below for its old values.
    plane.ClearRows(3, 0);
    for (int b = 0; b < 8; ++b) {
        EXPECT_EQ(plane.Row(0)[b], uint8_t(32 + b));
        EXPECT_EQ(plane.Row(1)[b], 0);
        EXPECT_EQ(plane.Row(2)[b], 0);
        EXPECT_EQ(plane.Row(3)[b], uint8_t(80 + b));
    }
    // A count beyond the buffer clears to its end and no further.
    plane.ClearRows(4, 100);
    EXPECT_EQ(plane.Row(3)[0], 80);
    // Dropping more rows than are filled must stop at zero, not go negative.
    plane.DropRows(10);
    EXPECT_EQ(plane.m_nRowsFilled, 0);
}

} // namespace
} // namespace corvale
