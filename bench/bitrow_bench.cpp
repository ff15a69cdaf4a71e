// One-bit row primitives on a 60000-pixel row (a wide textile separation)
// beside their references in the same run: memcpy and memset for the byte-aligned
// runs, a bit-by-bit loop for the unaligned copy and for packing and unpacking.
// Bytes per second count the packed bytes of the row.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "engine/BitRow.h"

namespace {

using namespace corvale;

constexpr int kPixels = 60000;
// Rounded up to whole bytes; 60000 pixels fill exactly 7500, so the last byte has no unused bits.
constexpr size_t kPacked = (kPixels + 7) / 8;

std::vector<uint8_t> RandomBytes(size_t size)
{
    // The fixed seed gives a primitive and its reference the same input on each run.
    std::mt19937 rng(1);
    std::vector<uint8_t> b(size);
    for (auto& x : b)
        x = static_cast<uint8_t>(rng());
    return b;
}

// The references: each bit moved by itself.
void NaiveCopy(uint8_t* dst, const uint8_t* src, int kd, int ks, int n)
{
    // Bit 0 of a row is the top bit of its first byte: position 10 lies in byte 10 >> 3 = 1 under
    // the mask 0x80 >> 2 = 0x20.
    for (int i = 0; i < n; ++i) {
        const int s = ks + i, d = kd + i;
        const bool bit = (src[s >> 3] >> (7 - (s & 7))) & 1;
        const auto mask = static_cast<uint8_t>(0x80 >> (d & 7));
        dst[d >> 3] = static_cast<uint8_t>(bit ? dst[d >> 3] | mask : dst[d >> 3] & ~mask);
    }
}

void NaiveUnpack(uint8_t* bytes, const uint8_t* src, int n)
{
    for (int i = 0; i < n; ++i)
        bytes[i] = (src[i >> 3] >> (7 - (i & 7))) & 1;
}

void NaivePack(uint8_t* dst, const uint8_t* bytes, int n)
{
    for (int i = 0; i < n; ++i) {
        const auto mask = static_cast<uint8_t>(0x80 >> (i & 7));
        // Any nonzero byte sets its bit, not just 1; the other bits of the destination byte are
        // kept.
        dst[i >> 3] = static_cast<uint8_t>(bytes[i] != 0 ? dst[i >> 3] | mask : dst[i >> 3] & ~mask);
    }
}

template <class Run> void Measure(benchmark::State& state, Run run, uint8_t* out)
{
    for (auto _ : state) {
        run();
        // Together with the clobber this makes the compiler treat the output as read, so it can't
        // drop the work whose result nobody uses.
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    // Counts 7500 bytes an iteration even where the code handles 60000 unpacked bytes, so that the
    // rates of all the benchmarks compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPacked));
}

void CopyAligned(benchmark::State& state)
{
    auto src = RandomBytes(kPacked + 1);
    std::vector<uint8_t> dst(kPacked + 1);
    Measure(
        state, [&] { CopyBits(dst.data(), src.data(), 0, 0, kPixels); }, dst.data());
}

void CopyAlignedMemcpy(benchmark::State& state)
{
    auto src = RandomBytes(kPacked + 1);
    std::vector<uint8_t> dst(kPacked + 1);
    Measure(
        state, [&] { std::memcpy(dst.data(), src.data(), kPacked); }, dst.data());
}

void CopyUnaligned(benchmark::State& state)
{
    // The spare byte is needed here: 60000 bits from bit 3 end at bit 60002, and from bit 5 at bit
    // 60004, both in byte 7500, the 7501st.
    auto src = RandomBytes(kPacked + 1);
    std::vector<uint8_t> dst(kPacked + 1);
    Measure(
        state, [&] { CopyBits(dst.data(), src.data(), 3, 5, kPixels); }, dst.data());
}

void CopyUnalignedNaive(benchmark::State& state)
{
    auto src = RandomBytes(kPacked + 1);
    std::vector<uint8_t> dst(kPacked + 1);
    // Offsets 3 and 5 differ within the byte, so no source byte can be moved whole and most
    // destination bytes draw on two source bytes.
    Measure(
        state, [&] { NaiveCopy(dst.data(), src.data(), 3, 5, kPixels); }, dst.data());
}

void Unpack(benchmark::State& state)
{
    auto src = RandomBytes(kPacked);
    std::vector<uint8_t> bytes(kPixels);
    Measure(
        state, [&] { BitsToBytes(bytes.data(), src.data(), 0, kPixels); }, bytes.data());
}

void UnpackNaive(benchmark::State& state)
{
    auto src = RandomBytes(kPacked);
    std::vector<uint8_t> bytes(kPixels);
    Measure(
        state, [&] { NaiveUnpack(bytes.data(), src.data(), kPixels); }, bytes.data());
}

void Pack(benchmark::State& state)
{
    // One random byte for each pixel, of which about 255 in 256 are nonzero, so nearly all the
    // packed bits come out set.
    auto bytes = RandomBytes(kPixels);
    std::vector<uint8_t> dst(kPacked);
    Measure(
        state, [&] { BytesToBits(dst.data(), bytes.data(), 0, kPixels); }, dst.data());
}

void PackNaive(benchmark::State& state)
{
    auto bytes = RandomBytes(kPixels);
    std::vector<uint8_t> dst(kPacked);
    Measure(
        state, [&] { NaivePack(dst.data(), bytes.data(), kPixels); }, dst.data());
}

void Fill(benchmark::State& state)
{
    std::vector<uint8_t> dst(kPacked + 1);
    Measure(
        state, [&] { SetBitRun(dst.data(), 3, kPixels); }, dst.data());
}

void FillMemset(benchmark::State& state)
{
    // Sized like the buffer of Fill, though memset writes only the first 7500 bytes, whole ones
    // from the start of the row.
    std::vector<uint8_t> dst(kPacked + 1);
    Measure(
        state, [&] { std::memset(dst.data(), 0xFF, kPacked); }, dst.data());
}

} // namespace

// Each primitive is registered just before its reference, so the two rates stand next to each
// other in the report.
BENCHMARK(CopyAligned);
BENCHMARK(CopyAlignedMemcpy);
BENCHMARK(CopyUnaligned);
BENCHMARK(CopyUnalignedNaive);
BENCHMARK(Unpack);
BENCHMARK(UnpackNaive);
BENCHMARK(Pack);
BENCHMARK(PackNaive);
BENCHMARK(Fill);
BENCHMARK(FillMemset);

BENCHMARK_MAIN();
