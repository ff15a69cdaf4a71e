// Loading and saving a 20000 x 20000 8-bit uncompressed TIFF and a
// 40000 x 40000 1-bit PCX through the tile cache under a 64 MB budget, and a
// 10000 x 10000 24-bit TIFF under the budget in MB given as the argument.
// Each benchmark is one copy (load, then save to a second file); run one per
// process to read its peak resident memory (formats_compare.sh does, beside
// vips and ImageMagick on the same files). The inputs are drawn once into
// $CORVALE_BENCH_DIR (default $TMPDIR/corvale-bench).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/RasterImage.h"
#include "engine/TileCache.h"
#include "engine/formats/ImageFile.h"

using namespace corvale;

namespace {

constexpr uint64_t kBudget = 64ull << 20;

std::string BenchDir()
{
    const char* dir = std::getenv("CORVALE_BENCH_DIR");
    if (dir && *dir)
        return dir;
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/corvale-bench";
}

void InitCache()
{
    static bool done = false;
    if (!done) {
        std::filesystem::create_directories(BenchDir());
        theTileCache.Init(kBudget, 0, BenchDir() + "/");
        done = true;
    }
}

// A woven-looking design: stripes and checks, so that runs vary in length.
void Draw(const std::string& path, int side, int bits)
{
    CRasterImage image;
    image.AllocateTiles(side, side, bits, 4, 0, 0);
    std::vector<uint8_t> row(size_t(side) * 3 + 8);
    for (int y = 0; y < side; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < side; ++x) {
            const int v = ((x / 37) ^ (y / 53)) * 29 + (x + y) % 7;
            if (bits == 24) {
                row[size_t(x) * 3] = uint8_t(v);
                row[size_t(x) * 3 + 1] = uint8_t(x + y);
                row[size_t(x) * 3 + 2] = uint8_t(x ^ y);
            } else if (bits == 8)
                row[x] = uint8_t(v);
            else if (((x / 111 + y / 97) % 2 == 0) != ((x + 2 * y) % 61 < 9))
                row[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
        if (bits != 1)
            image.PutRow(row.data(), y);
        else
            image.PutPackedRow(row.data(), y);
    }
    CImageFile().SaveImage(path, image, 0);
}

std::string Input(const char* name, int side, int bits)
{
    InitCache();
    const std::string path = BenchDir() + "/" + name;
    if (!std::filesystem::exists(path))
        Draw(path, side, bits);
    return path;
}

void Copy(benchmark::State& state, const char* name, int side, int bits, uint64_t budget = kBudget)
{
    const std::string in = Input(name, side, bits);
    theTileCache.Init(budget, 0, BenchDir() + "/");
    const std::string out = BenchDir() + "/copy-" + name;
    for (auto _ : state) {
        CRasterImage image;
        CImageFile loader;
        loader.LoadImage(in, image, 0);
        CImageFile saver;
        saver.SaveImage(out, image, 0);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["file_MB"] = double(std::filesystem::file_size(in)) / (1 << 20);
}

void TiffCopy(benchmark::State& state)
{
    Copy(state, "grey20000.tif", 20000, 8);
}

void PcxCopy(benchmark::State& state)
{
    Copy(state, "bilevel40000.pcx", 40000, 1);
}

void Tiff24Copy(benchmark::State& state)
{
    Copy(state, "rgb10000.tif", 10000, 24, uint64_t(state.range(0)) << 20);
}

} // namespace

BENCHMARK(Tiff24Copy)->Arg(64)->Arg(2048)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TiffCopy)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PcxCopy)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
