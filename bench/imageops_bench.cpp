// Whole-image operations on images four times larger than the tile budget,
// each beside a named reference in the same run:
//
// InvertTileOrder / InvertRowOrderReference: the 24-bit inversion as built
// (tile by tile) against the same work done row by row; the counter swap_writes
// shows the I/O each causes.
// RotateAnyAngle / RotatePixelByPixelReference: rotation by 30 degrees as built
// (destination tile by tile, source through a window) against nearest-pixel
// rotation with one GetPixel per destination pixel.
//
// The swap file goes to $CORVALE_BENCH_SWAP, else $TMPDIR, else /var/tmp/.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ImageOps.h"
#include "engine/RasterImage.h"
#include "engine/TileCache.h"

namespace {

using namespace corvale;

constexpr int kSide24 = 2048; // 12 MB of 24-bit pixels
constexpr int kSide8 = 4096;  // 16 MB of 8-bit pixels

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

void Fill(CRasterImage& image)
{
    const int pb = image.GetBitsPerPixel() == 24 ? 3 : 1;
    std::vector<uint8_t> row(size_t(image.GetWidth()) * pb);
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = uint8_t(i * 7 + y * 13);
        image.PutRow(row.data(), y);
    }
}

// A budget of a quarter of the image's bytes.
void InitQuarterBudget(uint64_t imageBytes)
{
    theTileCache.Init(imageBytes / 4, 0, SwapFolder());
}

void InvertTileOrder(benchmark::State& state)
{
    InitQuarterBudget(uint64_t(kSide24) * kSide24 * 3);
    CRasterImage image;
    image.AllocateTiles(kSide24, kSide24, 24, 4, 0, 0);
    Fill(image);
    const uint64_t before = theTileCache.GetSwapWrites();
    for (auto _ : state)
        InvertImage(&image);
    state.counters["swap_writes"] =
        double(theTileCache.GetSwapWrites() - before) / double(state.iterations());
}

void InvertRowOrderReference(benchmark::State& state)
{
    InitQuarterBudget(uint64_t(kSide24) * kSide24 * 3);
    CRasterImage image;
    image.AllocateTiles(kSide24, kSide24, 24, 4, 0, 0);
    Fill(image);
    std::vector<uint8_t> row(size_t(kSide24) * 3);
    const uint64_t before = theTileCache.GetSwapWrites();
    for (auto _ : state)
        for (int y = 0; y < kSide24; ++y) {
            image.GetRow(row.data(), y);
            for (uint8_t& b : row)
                b = uint8_t(255 - b);
            image.PutRow(row.data(), y);
        }
    state.counters["swap_writes"] =
        double(theTileCache.GetSwapWrites() - before) / double(state.iterations());
}

constexpr double kAngle = 0.5235987755982988; // 30 degrees

void RotateAnyAngle(benchmark::State& state)
{
    InitQuarterBudget(uint64_t(kSide8) * kSide8);
    CRasterImage source;
    source.AllocateTiles(kSide8, kSide8, 8, 4, 0, 0);
    Fill(source);
    const PixelRect b = RotatedBounds(kAngle, 0, 0, kSide8 - 1, kSide8 - 1, kSide8 / 2, kSide8 / 2);
    CRasterImage destination;
    destination.AllocateTiles(b.right - b.left, b.bottom - b.top, 8, 4, 0, 0);
    for (auto _ : state)
        RotateImage(kAngle, 0, 0, kSide8 - 1, kSide8 - 1, kSide8 / 2, kSide8 / 2, source, destination, 0,
                    0xFF);
}

void RotatePixelByPixelReference(benchmark::State& state)
{
    InitQuarterBudget(uint64_t(kSide8) * kSide8);
    CRasterImage source;
    source.AllocateTiles(kSide8, kSide8, 8, 4, 0, 0);
    Fill(source);
    const PixelRect b = RotatedBounds(kAngle, 0, 0, kSide8 - 1, kSide8 - 1, kSide8 / 2, kSide8 / 2);
    CRasterImage destination;
    destination.AllocateTiles(b.right - b.left, b.bottom - b.top, 8, 4, 0, 0);
    std::vector<uint8_t> row(size_t(destination.GetWidth()));
    const double cs = std::cos(kAngle), sn = std::sin(kAngle);
    const int c = kSide8 / 2;
    for (auto _ : state)
        for (int y = 0; y < destination.GetHeight(); ++y) {
            for (int x = 0; x < destination.GetWidth(); ++x) {
                const double X = b.left + x - c, Y = b.top + y - c;
                const int sx = int(std::lround(c + X * cs + Y * sn));
                const int sy = int(std::lround(c - X * sn + Y * cs));
                uint32_t value = 0xFF;
                if (sx >= 0 && sx < kSide8 && sy >= 0 && sy < kSide8)
                    source.GetPixel(value, sx, sy);
                row[size_t(x)] = uint8_t(value);
            }
            destination.PutRow(row.data(), y);
        }
}

BENCHMARK(InvertTileOrder)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(InvertRowOrderReference)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(RotateAnyAngle)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(RotatePixelByPixelReference)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
