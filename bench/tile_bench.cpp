// Row access through the tile cache against a plain memcpy of the same bytes,
// and the peak resident memory against the tile budget.
//
// Huge: write and read back, row by row, images far larger than the 64 MB
// budget (a 1-bit 60000 x 40000 and an 8-bit 30000 x 20000 image), so that
// every tile goes through the swap file. Resident: the same row loops over
// images that fit the budget, every tile in memory.
//
// The swap file goes to $CORVALE_BENCH_SWAP, else $TMPDIR, else /var/tmp/.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/RasterImage.h"
#include "engine/TileCache.h"

namespace {

using namespace corvale;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kMB = uint64_t(1) << 20;
constexpr uint64_t kBudget = 64 * kMB;

std::string SwapFolder()
{
    for (const char* name : {"CORVALE_BENCH_SWAP", "TMPDIR"}) {
        if (const char* v = std::getenv(name); v && *v) {
            std::string folder = v;
            return folder.back() == '/' ? folder : folder + "/";
        }
    }
    return "/var/tmp/";
}

// Peak resident memory of the process since the last reset, in MB.
double PeakResidentMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

void ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void FillRow(std::vector<uint8_t>& row, int y)
{
    std::memset(row.data(), (y * 37) & 0xFF, row.size());
    row[0] = uint8_t(y);
}

// Writes every row, then reads every row back, with the budget of 64 MB.
void HugeImage(benchmark::State& state, int width, int height, int bits)
{
    for (auto _ : state) {
        theTileCache.Init(kBudget, 0, SwapFolder());
        ResetPeakResident();
        double writeSeconds = 0.0;
        double readSeconds = 0.0;
        double memcpySeconds = 0.0;
        size_t rowBytes = 0;
        {
            CRasterImage image;
            image.AllocateTiles(width, height, bits, 4, 0, 0);
            rowBytes = size_t(image.GetLineBytes());
            std::vector<uint8_t> row(rowBytes);
            auto start = Clock::now();
            for (int y = 0; y < height; ++y) {
                FillRow(row, y);
                bits == 1 ? image.PutPackedRow(row.data(), y) : image.PutRow(row.data(), y);
            }
            writeSeconds = Seconds(start);
            start = Clock::now();
            for (int y = 0; y < height; ++y) {
                bits == 1 ? image.GetPackedRow(row.data(), y) : image.GetRow(row.data(), y);
                if (row[0] != uint8_t(y))
                    state.SkipWithError("row read back wrong");
            }
            readSeconds = Seconds(start);
            benchmark::DoNotOptimize(row.data());
        }
        state.counters["peak_rss_MB"] = PeakResidentMB();

        // The same bytes through memcpy, into a region of the budget's size.
        std::vector<uint8_t> row(rowBytes, 1);
        std::vector<uint8_t> region(kBudget);
        const size_t rowsInRegion = region.size() / rowBytes;
        auto start = Clock::now();
        for (int y = 0; y < height; ++y) {
            row[0] = uint8_t(y);
            std::memcpy(region.data() + (size_t(y) % rowsInRegion) * rowBytes, row.data(), rowBytes);
        }
        for (int y = 0; y < height; ++y)
            std::memcpy(row.data(), region.data() + (size_t(y) % rowsInRegion) * rowBytes, rowBytes);
        memcpySeconds = Seconds(start) / 2;
        benchmark::DoNotOptimize(row.data());

        state.counters["budget_MB"] = double(kBudget / kMB);
        state.counters["write_rows_per_s"] = height / writeSeconds;
        state.counters["read_rows_per_s"] = height / readSeconds;
        state.counters["memcpy_rows_per_s"] = height / memcpySeconds;
        state.counters["swap_writes"] = double(theTileCache.GetSwapWrites());
    }
}

// Reads (or writes) every row of an image whose tiles are all resident; the
// reference copies the same rows out of (or into) a plain array in the same run.
void ResidentRows(benchmark::State& state, int width, int height, int bits, bool write)
{
    theTileCache.Init(kBudget, 0, SwapFolder());
    CRasterImage image;
    image.AllocateTiles(width, height, bits, 4, 0, 0);
    const size_t rowBytes = size_t(image.GetLineBytes());
    std::vector<uint8_t> row(rowBytes);
    for (int y = 0; y < height; ++y) {
        FillRow(row, y);
        bits == 1 ? image.PutPackedRow(row.data(), y) : image.PutRow(row.data(), y);
    }
    std::vector<uint8_t> plain(rowBytes * size_t(height), 3);

    auto tilePass = [&] {
        for (int y = 0; y < height; ++y) {
            if (write)
                bits == 1 ? image.PutPackedRow(row.data(), y) : image.PutRow(row.data(), y);
            else
                bits == 1 ? image.GetPackedRow(row.data(), y) : image.GetRow(row.data(), y);
        }
        benchmark::DoNotOptimize(row.data());
    };
    auto memcpyPass = [&] {
        for (int y = 0; y < height; ++y) {
            uint8_t* at = plain.data() + size_t(y) * rowBytes;
            write ? std::memcpy(at, row.data(), rowBytes) : std::memcpy(row.data(), at, rowBytes);
        }
        benchmark::DoNotOptimize(plain.data());
        benchmark::DoNotOptimize(row.data());
    };
    tilePass();
    memcpyPass();
    double tileSeconds = 0.0;
    double memcpySeconds = 0.0;
    int passes = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        tilePass();
        tileSeconds += Seconds(start);
        start = Clock::now();
        memcpyPass();
        memcpySeconds += Seconds(start);
        ++passes;
    }
    state.counters["rows_per_s"] = passes * height / tileSeconds;
    state.counters["memcpy_rows_per_s"] = passes * height / memcpySeconds;
    state.counters["time_vs_memcpy"] = tileSeconds / memcpySeconds;
    state.counters["swap_writes"] = double(theTileCache.GetSwapWrites());
}

void BM_Huge1Bit(benchmark::State& state)
{
    HugeImage(state, 60000, 40000, 1);
}
void BM_Huge8Bit(benchmark::State& state)
{
    HugeImage(state, 30000, 20000, 8);
}
void BM_ResidentRead1Bit(benchmark::State& state)
{
    ResidentRows(state, 20000, 16000, 1, false);
}
void BM_ResidentWrite1Bit(benchmark::State& state)
{
    ResidentRows(state, 20000, 16000, 1, true);
}
void BM_ResidentRead8Bit(benchmark::State& state)
{
    ResidentRows(state, 6000, 4000, 8, false);
}
void BM_ResidentWrite8Bit(benchmark::State& state)
{
    ResidentRows(state, 6000, 4000, 8, true);
}

// The huge images first: the heap the reference buffers leave behind would
// count in the peak resident memory of what follows.
BENCHMARK(BM_Huge1Bit)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Huge8Bit)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ResidentRead1Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResidentWrite1Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResidentRead8Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResidentWrite8Bit)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
