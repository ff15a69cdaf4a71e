/*
 * Checks the routines that copy, combine, fill, pack, mirror and expand runs of bits against a
 * slow model that handles one bit at a time. The random tests build the expected bytes with GetBit
 * and PutBit, call the routine and, for the most part, compare whole buffers, so a damaged
 * neighbour bit or byte fails just like a wrong result. They sweep the bit offsets within a byte
 * and short lengths, with a separate test for long runs. Some buffers have exactly the size of
 * their run, so that AddressSanitizer can notice an access past them. Seeds are fixed, so a
 * failure repeats.
 */
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/BitRow.h"

using namespace corvale;

namespace {

// Naive bit-by-bit model, written from the bit addressing rule alone.
bool GetBit(const std::vector<uint8_t>& b, size_t base, int bit)
{
    // Bit 0 is the highest bit of the first byte. Bit 10 is found in byte 1 after a shift by 7 - 2
    // = 5.
    return (b[base + static_cast<size_t>(bit / 8)] >> (7 - bit % 8)) & 1;
}

void PutBit(std::vector<uint8_t>& b, size_t base, int bit, bool v)
{
    uint8_t& byte = b[base + static_cast<size_t>(bit / 8)];
    // The same order as in GetBit: bit 10 gives the mask 0x20 in byte 1.
    const auto m = static_cast<uint8_t>(0x80 >> (bit % 8));
    byte = static_cast<uint8_t>(v ? byte | m : byte & ~m);
}

// Buffers are surrounded by sentinel bytes; the run under test starts at kGuard.
constexpr size_t kGuard = 16;
// 80 bytes in all, with 48 between the guards. That also holds the longest bit run, 7 + 40 bits in
// 6 bytes, and the longest expansion, 40 * 5 bits in 25 bytes.
constexpr size_t kSize = 2 * kGuard + 48; // room for 40 pixel bytes

// The guard bytes are random too. An overrun is found by comparing with a copy taken before the
// call, not by looking for a fixed value.
std::vector<uint8_t> RandomBuffer(std::mt19937& rng)
{
    std::vector<uint8_t> b(kSize);
    for (auto& x : b)
        x = static_cast<uint8_t>(rng());
    return b;
}

enum class Kind { Copy, Or, And, Xor };

// The expected result for one bit, where d is the old destination bit and s the source bit.
bool Combine(Kind kind, bool d, bool s)
{
    switch (kind) {
    case Kind::Copy:
        return s;
    case Kind::Or:
        return d || s;
    case Kind::And:
        return d && s;
    case Kind::Xor:
        return d != s;
    }
    // Reached only for a value outside the enumeration; the destination bit then stays as it was.
    return d;
}

// Calls the routine that matches the kind. The offsets follow the pointers in the same order,
// destination first, and may be 8 or more.
void RunTwoOffset(Kind kind, uint8_t* d, const uint8_t* s, int kd, int ks, int n)
{
    switch (kind) {
    case Kind::Copy:
        CopyBits(d, s, kd, ks, n);
        break;
    case Kind::Or:
        OrBitsAt(d, s, kd, ks, n);
        break;
    case Kind::And:
        AndBitsAt(d, s, kd, ks, n);
        break;
    case Kind::Xor:
        XorBitsAt(d, s, kd, ks, n);
        break;
    }
}

} // namespace

TEST(BitRow, TwoOffsetCombinationsMatchBitModel)
{
    std::mt19937 rng(7);
    for (Kind kind : {Kind::Copy, Kind::Or, Kind::And, Kind::Xor}) {
        for (int kd = 0; kd < 8; ++kd) {
            for (int ks = 0; ks < 8; ++ks) {
                // Length 0 is included: the call must then leave the destination as it is.
                for (int n = 0; n <= 40; ++n) {
                    const auto src = RandomBuffer(rng);
                    auto dst = RandomBuffer(rng);
                    // The model reads the old bits from dst and writes to the copy, so dst is
                    // still untouched when the routine gets it.
                    auto expect = dst;
                    for (int i = 0; i < n; ++i)
                        PutBit(expect, kGuard, kd + i,
                               Combine(kind, GetBit(dst, kGuard, kd + i), GetBit(src, kGuard, ks + i)));
                    // The source holds exactly the bytes of its run, so that a read past it shows
                    // under AddressSanitizer.
                    const auto first = src.begin() + kGuard;
                    // With ks 7 and n 2 this is (7 + 2 + 7) / 8 = 2 bytes. With ks 0 and n 0 the
                    // vector is empty, and its pointer must not be read through.
                    const std::vector<uint8_t> exact(first, first + (ks + n + 7) / 8);
                    RunTwoOffset(kind, dst.data() + kGuard, exact.data(), kd, ks, n);
                    ASSERT_EQ(dst, expect)
                        << "kind " << int(kind) << " kd " << kd << " ks " << ks << " n " << n;
                }
            }
        }
    }
}

TEST(BitRow, LongRunsTakeTheWordPath)
{
    // Runs long enough for the whole-byte and eight-byte paths, with offsets beyond one byte.
    std::mt19937 rng(11);
    for (Kind kind : {Kind::Copy, Kind::Xor}) {
        // Offset 13 means byte 1, bit 5, so the routine has to move its pointer by whole bytes
        // first. The source offset 9 does the same on the other side.
        for (int kd : {0, 3, 13}) {
            for (int ks : {0, 5, 9}) {
                // 63, 64 and 65 lie around one eight-byte word, and 517 leaves 5 bits after 64
                // whole bytes.
                for (int n : {63, 64, 65, 130, 517}) {
                    // The source has exactly the bytes of its run. The destination run starts at
                    // byte 4 and ends at the latest at bit 13 + 517, which is within 71 bytes, so
                    // some of the 100 remain as a guard.
                    std::vector<uint8_t> src(static_cast<size_t>(ks + n + 7) / 8), dst(100);
                    for (auto& x : src)
                        x = static_cast<uint8_t>(rng());
                    for (auto& x : dst)
                        x = static_cast<uint8_t>(rng());
                    auto expect = dst;
                    for (int i = 0; i < n; ++i)
                        PutBit(expect, 4, kd + i,
                               Combine(kind, GetBit(dst, 4, kd + i), GetBit(src, 0, ks + i)));
                    RunTwoOffset(kind, dst.data() + 4, src.data(), kd, ks, n);
                    ASSERT_EQ(dst, expect) << int(kind) << " " << kd << " " << ks << " " << n;
                }
            }
        }
    }
}

// These two routines take an offset for the destination only; bit i of the run always comes from
// bit i of the source.
TEST(BitRow, SourceFromBitZeroCombinations)
{
    std::mt19937 rng(3);
    for (int kd = 0; kd < 8; ++kd) {
        for (int n = 0; n <= 40; ++n) {
            for (bool isOr : {true, false}) {
                const auto src = RandomBuffer(rng);
                auto dst = RandomBuffer(rng);
                auto expect = dst;
                for (int i = 0; i < n; ++i) {
                    const bool d = GetBit(dst, kGuard, kd + i), s = GetBit(src, kGuard, i);
                    PutBit(expect, kGuard, kd + i, isOr ? (d || s) : (d && s));
                }
                if (isOr)
                    OrBits(dst.data() + kGuard, src.data() + kGuard, kd, n);
                else
                    AndBits(dst.data() + kGuard, src.data() + kGuard, kd, n);
                ASSERT_EQ(dst, expect) << "kd " << kd << " n " << n << " or " << isOr;
            }
        }
    }
}

TEST(BitRow, PackUnpackAndFillsMatchBitModel)
{
    std::mt19937 rng(5);
    for (int k = 0; k < 8; ++k) {
        for (int n = 0; n <= 40; ++n) {
            // Pixel bytes: a mix of 0, 1 and other non-zero values, also high-bit-only ones.
            std::vector<uint8_t> bytes(kSize);
            for (auto& x : bytes) {
                const unsigned r = rng() % 4;
                x = static_cast<uint8_t>(r == 0 ? 0 : r == 1 ? 0x80 : r == 2 ? 1 : rng());
            }
            auto dst = RandomBuffer(rng);
            auto expect = dst;
            // Any non-zero pixel packs to 1, so a routine that looked only at the lowest or the
            // highest bit of the pixel would fail on 0x80 or on 1.
            for (int i = 0; i < n; ++i)
                PutBit(expect, kGuard, k + i, bytes[kGuard + static_cast<size_t>(i)] != 0);
            BytesToBits(dst.data() + kGuard, bytes.data() + kGuard, k, n);
            ASSERT_EQ(dst, expect) << "pack k " << k << " n " << n;

            const auto src = RandomBuffer(rng);
            auto out = RandomBuffer(rng);
            auto expectOut = out;
            // Unpacking must write exactly 0 or 1 to each of the n bytes and nothing after them.
            for (int i = 0; i < n; ++i)
                expectOut[kGuard + static_cast<size_t>(i)] = GetBit(src, kGuard, k + i);
            BitsToBytes(out.data() + kGuard, src.data() + kGuard, k, n);
            ASSERT_EQ(out, expectOut) << "unpack k " << k << " n " << n;

            for (bool set : {true, false}) {
                auto row = RandomBuffer(rng);
                auto expectRow = row;
                for (int i = 0; i < n; ++i)
                    PutBit(expectRow, kGuard, k + i, set);
                if (set)
                    SetBitRun(row.data() + kGuard, k, n);
                else
                    ClearBitRun(row.data() + kGuard, k, n);
                ASSERT_EQ(row, expectRow) << "fill k " << k << " n " << n << " set " << set;
            }
        }
    }
}

TEST(BitRow, MirrorsMatchBitModel)
{
    std::mt19937 rng(9);
    for (int n = 0; n <= 40; ++n) {
        // The row: n random bits, zeros after them, sentinels after its (2n + 7) / 8 bytes.
        auto row = RandomBuffer(rng);
        // MirrorBits expects zeros from bit n to the end of the bytes it uses. For n = 5 these are
        // 2 bytes, so bits 5 to 15 are cleared.
        for (int i = n; i < 8 * ((2 * n + 7) / 8); ++i)
            PutBit(row, kGuard, i, false);
        auto expect = row;
        // The mirror image is appended right behind the run, which itself stays: for n = 5, bit 5
        // repeats bit 4 and bit 9 repeats bit 0.
        for (int i = 0; i < n; ++i)
            PutBit(expect, kGuard, n + i, GetBit(row, kGuard, n - 1 - i));
        MirrorBits(row.data() + kGuard, n, BitReversalTable());
        ASSERT_EQ(row, expect) << "n " << n;
    }
    for (int k = 0; k < 8; ++k) {
        for (int n = 0; n <= 40; ++n) {
            const auto src = RandomBuffer(rng);
            auto dst = RandomBuffer(rng);
            auto expect = dst;
            const int end = k + n;
            const int bytes = (end + 7) / 8;
            // The routine treats the first byte differently from the rest. With k = 3 and n = 10,
            // bits 3 to 7 are ORed into what is there, bits 8 to 12 replace it, and bits 13 to 15
            // are cleared.
            for (int i = 0; i < n; ++i) {
                const bool s = GetBit(src, kGuard, n - 1 - i);
                const bool firstByte = (k + i) / 8 == 0;
                PutBit(expect, kGuard, k + i, firstByte ? (s || GetBit(dst, kGuard, k + i)) : s);
            }
            // Bits after the run in its last byte become 0 unless that byte is the first.
            if (bytes > 1)
                for (int b = end; b < 8 * bytes; ++b)
                    PutBit(expect, kGuard, b, false);
            MirrorBitsOr(dst.data() + kGuard, k, src.data() + kGuard, n, BitReversalTable());
            ASSERT_EQ(dst, expect) << "k " << k << " n " << n;
        }
    }
}

TEST(BitRow, ExpandWritesExactlyItsLength)
{
    std::mt19937 rng(13);
    for (int k = 1; k <= 5; ++k) {
        // The table has k bytes for each source byte value: value v expands to the bytes from k *
        // v to k * v + k - 1.
        std::vector<uint8_t> table(256 * static_cast<size_t>(k));
        for (auto& x : table)
            x = static_cast<uint8_t>(rng());
        for (int n = 0; n <= 40; ++n) {
            // The length is counted in bits and rounded up to bytes. For n = 10 and k = 3 it is 4
            // bytes, although the two source bytes would expand to 6.
            const size_t written = (static_cast<size_t>(n) * k + 7) / 8;
            const auto src = RandomBuffer(rng);
            auto dst = RandomBuffer(rng);
            auto expect = dst;
            // Reference: the full sequence of (n + 7) / 8 source bytes, cut to its length.
            std::vector<uint8_t> seq;
            for (int j = 0; j < (n + 7) / 8; ++j)
                for (int c = 0; c < k; ++c)
                    seq.push_back(table[static_cast<size_t>(k) * src[kGuard + j] + c]);
            for (size_t i = 0; i < written; ++i)
                expect[kGuard + i] = seq[i];
            ExpandBits(dst.data() + kGuard, src.data() + kGuard, n, k, table.data());
            ASSERT_EQ(dst, expect) << "k " << k << " n " << n;

            // In place: the source is the start of the destination.
            auto inPlace = src;
            // seq was built from src before either call, so it is the right result here too, even
            // though the call overwrites its own source.
            auto expectInPlace = src;
            for (size_t i = 0; i < written; ++i)
                expectInPlace[kGuard + i] = seq[i];
            // For k above 1 the output of the first source byte covers the source bytes after it,
            // so the result is right only if none of them is lost before it has been expanded.
            ExpandBits(inPlace.data() + kGuard, inPlace.data() + kGuard, n, k, table.data());
            ASSERT_EQ(inPlace, expectInPlace) << "in place k " << k << " n " << n;
        }
    }
}

TEST(BitRow, WorkedExamples)
{
    {
        // 3 bits from source bit 6 to destination bit 1.
        uint8_t src[2] = {0b00000010, 0b10000000}; // bits 6, 7 = 1, 0; bit 8 = 1
        uint8_t dst[2] = {0b10000111, 0xAA};
        // Source bits 6, 7 and 8 are 1, 0, 1 and land on bits 1, 2 and 3; bit 0 and the low four
        // bits stay, as does the second byte.
        CopyBits(dst, src, 1, 6, 3);
        EXPECT_EQ(dst[0], 0b11010111);
        EXPECT_EQ(dst[1], 0xAA);
    }
    {
        uint8_t src[1] = {0xFF};
        uint8_t dst[1] = {0x5A};
        // A run of no bits changes nothing, whatever its offsets.
        CopyBits(dst, src, 3, 2, 0);
        EXPECT_EQ(dst[0], 0x5A);
    }
    {
        const uint8_t bytes[4] = {0, 5, 0, 255};
        uint8_t dst[2] = {0xFF, 0xFF};
        // The pixels count as 0, 1, 0, 1. Bits 6 and 7 become 0 and 1, giving 0xFD, and the first
        // two bits of the next byte become 0 and 1, giving 0x7F.
        BytesToBits(dst, bytes, 6, 4);
        EXPECT_EQ(dst[0], 0xFD);
        EXPECT_EQ(dst[1], 0x7F);
    }
    {
        uint8_t a[1] = {0x00};
        // Bits 3 and 4 are 0x10 and 0x08.
        SetBitRun(a, 3, 2);
        EXPECT_EQ(a[0], 0x18);
        uint8_t b[2] = {0xFF, 0xFF};
        // Twelve bits are the whole first byte and the upper half of the second.
        ClearBitRun(b, 0, 12);
        EXPECT_EQ(b[0], 0x00);
        EXPECT_EQ(b[1], 0x0F);
    }
    {
        const uint8_t zeros[1] = {0x00};
        uint8_t d[1] = {0xFF};
        // Clears bits 2, 3 and 4, which are 0x38 together, and leaves 0xC7.
        AndBits(d, zeros, 2, 3);
        EXPECT_EQ(d[0], 0xC7);
    }
    {
        const uint8_t ones[1] = {0xFF};
        uint8_t d[1] = {0x00};
        // Bits 1 and 2 are 0x40 and 0x20.
        OrBitsAt(d, ones, 1, 1, 2);
        EXPECT_EQ(d[0], 0x60);
    }
    {
        uint8_t row[3] = {0xD0, 0x00, 0x77};
        // The run 11010 is followed by its mirror 01011. Together that is 11010010 11, or 0xD2 and
        // 0xC0, and the third byte is not touched.
        MirrorBits(row, 5, BitReversalTable());
        EXPECT_EQ(row[0], 0xD2);
        EXPECT_EQ(row[1], 0xC0);
        EXPECT_EQ(row[2], 0x77);
        uint8_t row8[3] = {0xE8, 0x00, 0x77};
        // A run of a whole byte: 11101000 is mirrored to 00010111, which is 0x17 in a byte of its
        // own.
        MirrorBits(row8, 8, BitReversalTable());
        EXPECT_EQ(row8[0], 0xE8);
        EXPECT_EQ(row8[1], 0x17);
        EXPECT_EQ(row8[2], 0x77);
    }
}

TEST(BitRow, ReadsAndWritesStayInsideTheirRuns)
{
    // Every buffer holds exactly the bytes its run covers, so that any access past
    // it shows under AddressSanitizer; the results are checked against the model.
    std::mt19937 rng(17);
    // Makes a random buffer of just the given size, with no guard bytes around it.
    auto exact = [&](size_t size) {
        std::vector<uint8_t> b(size);
        for (auto& x : b)
            x = static_cast<uint8_t>(rng());
        return b;
    };
    for (int k = 0; k < 8; ++k) {
        // Starts at 1, so no buffer here is empty.
        for (int n = 1; n <= 40; ++n) {
            // The destination needs room for the offset as well: for k = 7 and n = 2 the run
            // touches 2 bytes while its source has 1.
            const auto run = static_cast<size_t>(k + n + 7) / 8;
            const auto bits = static_cast<size_t>(n + 7) / 8;

            const auto bytes = exact(static_cast<size_t>(n));
            auto packed = exact(run);
            BytesToBits(packed.data(), bytes.data(), k, n);
            auto unpacked = exact(static_cast<size_t>(n));
            BitsToBytes(unpacked.data(), packed.data(), k, n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(unpacked[static_cast<size_t>(i)], bytes[static_cast<size_t>(i)] != 0 ? 1 : 0)
                    << "k " << k << " n " << n << " i " << i;

            for (bool set : {true, false}) {
                auto row = exact(run);
                if (set)
                    SetBitRun(row.data(), k, n);
                else
                    ClearBitRun(row.data(), k, n);
                // Only the bits of the run are looked at here; the neighbours are compared in the
                // guarded test above.
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(GetBit(row, 0, k + i), set) << "k " << k << " n " << n;
            }

            const auto src = exact(bits);
            auto dst = exact(run);
            auto expect = dst;
            for (int i = 0; i < n; ++i)
                PutBit(expect, 0, k + i, GetBit(dst, 0, k + i) || GetBit(src, 0, i));
            OrBits(dst.data(), src.data(), k, n);
            ASSERT_EQ(dst, expect) << "or k " << k << " n " << n;
            // Goes on from the OR result, which both expect and dst hold now. Each bit depends
            // only on itself, so expect can be updated in place.
            for (int i = 0; i < n; ++i)
                PutBit(expect, 0, k + i, GetBit(expect, 0, k + i) && GetBit(src, 0, i));
            AndBits(dst.data(), src.data(), k, n);
            ASSERT_EQ(dst, expect) << "and k " << k << " n " << n;

            // The first byte is combined by OR: start from clear bits.
            std::vector<uint8_t> mirrored(run);
            MirrorBitsOr(mirrored.data(), k, src.data(), n, BitReversalTable());
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(GetBit(mirrored, 0, k + i), GetBit(src, 0, n - 1 - i)) << "k " << k << " n " << n;

            // MirrorBits takes no offset, so one round for each length is enough.
            if (k == 0) {
                auto row = exact(static_cast<size_t>(2 * n + 7) / 8);
                for (int i = n; i < 8 * static_cast<int>(row.size()); ++i)
                    PutBit(row, 0, i, false);
                const auto before = row;
                MirrorBits(row.data(), n, BitReversalTable());
                // The first n bits must survive unchanged, with their mirror image behind them.
                for (int i = 0; i < n; ++i) {
                    ASSERT_EQ(GetBit(row, 0, i), GetBit(before, 0, i)) << "n " << n;
                    ASSERT_EQ(GetBit(row, 0, n + i), GetBit(before, 0, n - 1 - i)) << "n " << n;
                }
            }
        }
    }
    for (int k = 1; k <= 3; ++k) {
        std::vector<uint8_t> table(256 * static_cast<size_t>(k));
        // A fixed pattern in which neighbouring bytes differ by 7 modulo 256, so taking the byte
        // next to the right one shows: entry 0 is 3 and entry 1 is 10.
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = static_cast<uint8_t>(i * 7 + 3);
        for (int n = 1; n <= 40; ++n) {
            const auto src = exact(static_cast<size_t>(n + 7) / 8);
            std::vector<uint8_t> dst((static_cast<size_t>(n) * k + 7) / 8);
            ExpandBits(dst.data(), src.data(), n, k, table.data());
            // Output byte i is part i % k of the entry for source byte i / k. For k = 3, byte 7 is
            // part 1 of the entry for source byte 2.
            for (size_t i = 0; i < dst.size(); ++i)
                ASSERT_EQ(dst[i], table[static_cast<size_t>(k) * src[i / k] + i % k])
                    << "k " << k << " n " << n;
        }
    }
}
