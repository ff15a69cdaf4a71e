#include "engine/BitRow.h"

#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

namespace corvale {

namespace {

// Bits [from, 8) of a byte, counted from the top.
constexpr uint8_t LowMask(int from)
{
    return static_cast<uint8_t>(0xFFu >> from);
}

// The top count (1..8) bits of a byte.
constexpr uint8_t TopMask(int count)
{
    return static_cast<uint8_t>(0xFF00u >> count);
}

// Bits from..from + count - 1 of a byte (count >= 1, from + count <= 8).
constexpr uint8_t RunMask(int from, int count)
{
    return static_cast<uint8_t>(TopMask(count) >> from);
}

uint64_t LoadBigEndian64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_bswap64(v);
}

void StoreBigEndian64(uint8_t* p, uint64_t v)
{
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, sizeof v);
}

// The count (1..8) bits from bit `from` (0..7) of src, at the top of a byte.
// Reads the second byte only when the bits reach into it.
uint8_t TakeBits(const uint8_t* src, int from, int count)
{
    unsigned v = static_cast<unsigned>(src[0]) << 8;
    if (from + count > 8)
        v |= src[1];
    return static_cast<uint8_t>((v << from) >> 8) & TopMask(count);
}

// How each combination changes a destination unit d with a source unit s.
struct OpCopy {
    template <class T> static T Apply(T, T s) { return s; }
};
struct OpOr {
    template <class T> static T Apply(T d, T s) { return static_cast<T>(d | s); }
};
struct OpAnd {
    template <class T> static T Apply(T d, T s) { return static_cast<T>(d & s); }
};
struct OpXor {
    template <class T> static T Apply(T d, T s) { return static_cast<T>(d ^ s); }
};

template <class Op> void StoreMasked(uint8_t* d, uint8_t s, uint8_t mask)
{
    *d = static_cast<uint8_t>((*d & ~mask) | (Op::Apply(*d, s) & mask));
}

// Destination run op= source run, for any pair of offsets.
template <class Op> void CombineBits(uint8_t* dst, const uint8_t* src, int kd, int ks, int n)
{
    if (n <= 0)
        return;
    dst += kd >> 3;
    kd &= 7;
    src += ks >> 3;
    ks &= 7;

    // Bring the destination to a byte boundary; the source follows.
    if (kd != 0) {
        const int m = n < 8 - kd ? n : 8 - kd;
        StoreMasked<Op>(dst, static_cast<uint8_t>(TakeBits(src, ks, m) >> kd), RunMask(kd, m));
        n -= m;
        ++dst;
        ks += m;
        src += ks >> 3;
        ks &= 7;
        if (n == 0)
            return;
    }

    const int whole = n >> 3;
    const int rest = n & 7;
    int i = 0;
    if (ks == 0) {
        if constexpr (std::is_same_v<Op, OpCopy>) {
            std::memcpy(dst, src, static_cast<size_t>(whole));
            i = whole;
        } else {
            for (; i < whole; ++i)
                dst[i] = Op::Apply(dst[i], src[i]);
        }
    } else {
        // Every whole destination byte i needs source bytes i and i + 1, both inside the run.
        const int back = 8 - ks;
        for (; i + 8 <= whole; i += 8) {
            const uint64_t s = (LoadBigEndian64(src + i) << ks) | (src[i + 8] >> back);
            StoreBigEndian64(dst + i, Op::Apply(LoadBigEndian64(dst + i), s));
        }
        for (; i < whole; ++i) {
            const auto s = static_cast<uint8_t>((src[i] << ks) | (src[i + 1] >> back));
            dst[i] = Op::Apply(dst[i], s);
        }
    }
    if (rest != 0)
        StoreMasked<Op>(dst + whole, TakeBits(src + whole, ks, rest), RunMask(0, rest));
}

constexpr std::array<uint8_t, 256> MakeReversalTable()
{
    std::array<uint8_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned r = 0;
        for (int j = 0; j < 8; ++j)
            if (b & (1u << j))
                r |= 0x80u >> j;
        t[b] = static_cast<uint8_t>(r);
    }
    return t;
}

constexpr std::array<uint8_t, 256> theReversalTable = MakeReversalTable();

// For each byte value, its eight bits as eight bytes of 0 or 1, top bit first.
constexpr std::array<std::array<uint8_t, 8>, 256> MakeUnpackTable()
{
    std::array<std::array<uint8_t, 8>, 256> t{};
    for (unsigned b = 0; b < 256; ++b)
        for (int j = 0; j < 8; ++j)
            t[b][j] = static_cast<uint8_t>((b >> (7 - j)) & 1);
    return t;
}

constexpr auto theUnpackTable = MakeUnpackTable();

// Eight pixel bytes to one packed byte, the first pixel in the top bit.
uint8_t PackEight(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native != std::endian::little)
        v = __builtin_bswap64(v);
    // High bit of each byte set when the byte is non-zero, without carries between bytes.
    const uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    uint64_t t = (((v & low7) + low7) | v) & ~low7;
    // Byte j's flag (bit 8j + 7 after >> 0, bit 8j after >> 7) lands on bit 63 - j.
    t >>= 7;
    return static_cast<uint8_t>((t * 0x8040201008040201ull) >> 56);
}

// The 8 bits at signed bit position `from` of an n-bit run, as a byte; bits
// outside 0..n-1 read as 0 and their bytes are not touched.
uint8_t Window(const uint8_t* src, long long from, long long n)
{
    const long long first = from >> 3; // rounds down, also below 0
    const long long bytes = (n + 7) >> 3;
    auto byteAt = [&](long long b) -> unsigned { return b >= 0 && b < bytes ? src[b] : 0u; };
    const unsigned v = (byteAt(first) << 8) | byteAt(first + 1);
    auto w = static_cast<uint8_t>((v << (from & 7)) >> 8);
    if (from + 8 > n)
        w &= from >= n ? 0 : TopMask(static_cast<int>(n - from));
    return w;
}

} // namespace

void CopyBits(uint8_t* dst, const uint8_t* src, int dstBit, int srcBit, int n)
{
    CombineBits<OpCopy>(dst, src, dstBit, srcBit, n);
}

void BytesToBits(uint8_t* dst, const uint8_t* bytes, int dstBit, int n)
{
    if (n <= 0)
        return;
    dst += dstBit >> 3;
    const int kd = dstBit & 7;
    int i = 0;
    if (kd != 0) {
        const int m = n < 8 - kd ? n : 8 - kd;
        unsigned v = 0;
        for (int j = 0; j < m; ++j)
            v |= (bytes[j] != 0 ? 0x80u : 0u) >> (kd + j);
        StoreMasked<OpCopy>(dst, static_cast<uint8_t>(v), RunMask(kd, m));
        ++dst;
        i = m;
    }
    for (; i + 8 <= n; i += 8)
        *dst++ = PackEight(bytes + i);
    if (i < n) {
        unsigned v = 0;
        for (int j = 0; i + j < n; ++j)
            v |= (bytes[i + j] != 0 ? 0x80u : 0u) >> j;
        StoreMasked<OpCopy>(dst, static_cast<uint8_t>(v), RunMask(0, n - i));
    }
}

void BitsToBytes(uint8_t* bytes, const uint8_t* src, int srcBit, int n)
{
    if (n <= 0)
        return;
    src += srcBit >> 3;
    const int ks = srcBit & 7;
    int i = 0;
    if (ks != 0) {
        const int m = n < 8 - ks ? n : 8 - ks;
        std::memcpy(bytes, theUnpackTable[*src].data() + ks, static_cast<size_t>(m));
        ++src;
        i = m;
    }
    for (; i + 8 <= n; i += 8)
        std::memcpy(bytes + i, theUnpackTable[*src++].data(), 8);
    if (i < n)
        std::memcpy(bytes + i, theUnpackTable[*src].data(), static_cast<size_t>(n - i));
}

namespace {

void FillBitRun(uint8_t* dst, int bit, int n, uint8_t fill)
{
    if (n <= 0)
        return;
    dst += bit >> 3;
    const int k = bit & 7;
    if (k != 0) {
        const int m = n < 8 - k ? n : 8 - k;
        StoreMasked<OpCopy>(dst, fill, RunMask(k, m));
        ++dst;
        n -= m;
    }
    std::memset(dst, fill, static_cast<size_t>(n >> 3));
    if ((n & 7) != 0)
        StoreMasked<OpCopy>(dst + (n >> 3), fill, RunMask(0, n & 7));
}

} // namespace

void SetBitRun(uint8_t* dst, int bit, int n)
{
    FillBitRun(dst, bit, n, 0xFF);
}

void ClearBitRun(uint8_t* dst, int bit, int n)
{
    FillBitRun(dst, bit, n, 0x00);
}

void OrBits(uint8_t* dst, const uint8_t* src, int dstBit, int n)
{
    CombineBits<OpOr>(dst, src, dstBit, 0, n);
}

void AndBits(uint8_t* dst, const uint8_t* src, int dstBit, int n)
{
    CombineBits<OpAnd>(dst, src, dstBit, 0, n);
}

void OrBitsAt(uint8_t* dst, const uint8_t* src, int dstBit, int srcBit, int n)
{
    CombineBits<OpOr>(dst, src, dstBit, srcBit, n);
}

void XorBitsAt(uint8_t* dst, const uint8_t* src, int dstBit, int srcBit, int n)
{
    CombineBits<OpXor>(dst, src, dstBit, srcBit, n);
}

void AndBitsAt(uint8_t* dst, const uint8_t* src, int dstBit, int srcBit, int n)
{
    CombineBits<OpAnd>(dst, src, dstBit, srcBit, n);
}

const uint8_t* BitReversalTable()
{
    return theReversalTable.data();
}

void MirrorBits(uint8_t* row, int n, const uint8_t* table)
{
    if (n <= 0)
        return;
    // Destination bit n + i is source bit n - 1 - i, so destination byte t is
    // the reversed source window that ends at bit 2n - 1 - 8t. Working from the
    // last byte backwards reads every source byte before it is overwritten.
    const long long len = n;
    const long long first = len >> 3;
    for (long long t = (2 * len - 1) >> 3; t >= first; --t) {
        const uint8_t v = table[Window(row, 2 * len - 8 - 8 * t, len)];
        if (t == first && (len & 7) != 0)
            StoreMasked<OpCopy>(row + t, v, LowMask(static_cast<int>(len & 7)));
        else
            row[t] = v;
    }
}

void MirrorBitsOr(uint8_t* dst, int dstBit, const uint8_t* src, int n, const uint8_t* table)
{
    if (n <= 0)
        return;
    dst += dstBit >> 3;
    const long long k = dstBit & 7;
    const long long len = n;
    // Destination bit k + i is source bit n - 1 - i.
    const long long bytes = (k + len + 7) >> 3;
    for (long long t = 0; t < bytes; ++t) {
        const uint8_t v = table[Window(src, len + k - 8 - 8 * t, len)];
        if (t == 0)
            dst[0] |= v;
        else
            dst[t] = v;
    }
}

void ExpandBits(uint8_t* dst, const uint8_t* src, int n, int k, const uint8_t* table)
{
    if (n <= 0 || k <= 0)
        return;
    const size_t size = static_cast<size_t>(k);
    const size_t total = (static_cast<size_t>(n) * size + 7) / 8;
    for (size_t j = (static_cast<size_t>(n) + 7) / 8; j-- > 0;) {
        const size_t start = j * size;
        if (start >= total)
            continue;
        const uint8_t b = src[j]; // read before its own byte may be overwritten
        const size_t count = total - start < size ? total - start : size;
        std::memcpy(dst + start, table + size * b, count);
    }
}

} // namespace corvale
