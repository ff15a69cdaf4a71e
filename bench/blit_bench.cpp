// Composing a 1920 x 1080 screen bitmap from resident layers, against a plain memcpy of the screen's
// bytes in the same run. Counters: pix/s is destination pixels per second (the memcpy's "pixels" are
// the screen's 3-byte pixels); per frame times are the benchmark's own.
//
// Goals: four 1-bit separation layers in at most 10 ms per frame; at least 200 megapixels per second
// for each blended 24-bit layer; zoomed out, the cost of a frame does not grow with the zoom factor.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/Compositor.h"
#include "engine/RasterImage.h"

namespace {

using namespace corvale;

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

struct Screen {
    BITMAPINFOHEADER header;
    std::vector<uint8_t> bits;

    Screen()
    {
        header.biWidth = kScreenWidth;
        header.biHeight = kScreenHeight;
        header.biBitCount = 24;
        bits.assign(size_t((kScreenWidth * 24 + 31) / 32 * 4) * kScreenHeight, 0xFF);
    }
};

std::unique_ptr<CRasterImage> RandomLayer(int width, int height, int bits, uint32_t seed)
{
    auto image = std::make_unique<CRasterImage>();
    image->AllocateTiles(width, height, bits, 4, 0, 0);
    std::mt19937 rng(seed);
    std::vector<uint8_t> row(size_t(width) * (bits == 24 ? 3 : 1));
    for (int y = 0; y < height; ++y) {
        for (uint8_t& b : row)
            b = uint8_t(bits == 1 ? (rng() & 1) : rng());
        image->PutRow(row.data(), y);
    }
    return image;
}

void SetPixelRate(benchmark::State& state, double pixelsPerFrame)
{
    state.counters["pix/s"] = benchmark::Counter(pixelsPerFrame * double(state.iterations()),
                                                 benchmark::Counter::kIsRate, benchmark::Counter::kIs1000);
}

void Blit(CRasterImage& layer, Screen& screen, int sw, int sh, int mode, int code)
{
    const BlitResult r = BlitToDib(layer, screen.header, screen.bits.data(), screen.bits.size(), 0, 0,
                                   kScreenWidth, kScreenHeight, 0, 0, sw, sh, mode, code);
    if (!r.Drawn())
        std::abort();
}

void BM_MemcpyScreen(benchmark::State& state)
{
    Screen screen;
    std::vector<uint8_t> copy(screen.bits.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), screen.bits.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    SetPixelRate(state, double(kScreenWidth) * kScreenHeight);
}
BENCHMARK(BM_MemcpyScreen)->Unit(benchmark::kMillisecond);

// Mixture of the four separations: the first on white, the others subtracted.
void BM_FourOneBitSeparations(benchmark::State& state)
{
    std::vector<std::unique_ptr<CRasterImage>> layers;
    for (uint32_t i = 0; i < 4; ++i)
        layers.push_back(RandomLayer(kScreenWidth, kScreenHeight, 1, i + 1));
    Screen screen;
    for (auto _ : state) {
        for (size_t i = 0; i < layers.size(); ++i)
            Blit(*layers[i], screen, kScreenWidth, kScreenHeight, 0,
                 i == 0 ? BlendOnWhite : BlendSubtractSource);
        benchmark::ClobberMemory();
    }
    SetPixelRate(state, 4.0 * kScreenWidth * kScreenHeight);
}
BENCHMARK(BM_FourOneBitSeparations)->Unit(benchmark::kMillisecond);

// Overlay of two 24-bit layers: the first on white, the second alpha-blended at half opacity.
void BM_Blended24BitLayers(benchmark::State& state)
{
    auto bottom = RandomLayer(kScreenWidth, kScreenHeight, 24, 11);
    auto top = RandomLayer(kScreenWidth, kScreenHeight, 24, 12);
    top->m_nOpacity = 50;
    Screen screen;
    for (auto _ : state) {
        Blit(*bottom, screen, kScreenWidth, kScreenHeight, 0, BlendOnWhite);
        Blit(*top, screen, kScreenWidth, kScreenHeight, 0, BlendAlpha);
        benchmark::ClobberMemory();
    }
    SetPixelRate(state, 2.0 * kScreenWidth * kScreenHeight);
}
BENCHMARK(BM_Blended24BitLayers)->Unit(benchmark::kMillisecond);

// One 1-bit layer of 60000 x 40000 shown at 1:zoom, with the half-drop repeat so that any window of the
// plane exists; every tile is made resident before the timing starts.
void BM_ZoomedOutOneBitLayer(benchmark::State& state)
{
    static std::unique_ptr<CRasterImage> layer = RandomLayer(60000, 40000, 1, 21);
    const int zoom = int(state.range(0));
    Screen screen;
    Blit(*layer, screen, kScreenWidth * zoom, kScreenHeight * zoom, 1, BlendOnWhite);
    for (auto _ : state) {
        Blit(*layer, screen, kScreenWidth * zoom, kScreenHeight * zoom, 1, BlendOnWhite);
        benchmark::ClobberMemory();
    }
    SetPixelRate(state, double(kScreenWidth) * kScreenHeight);
}
BENCHMARK(BM_ZoomedOutOneBitLayer)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// A square 1-bit motif in the four-fold rotation, zoomed out: half of each screen row comes from image
// columns, whose samples lie zoom rows apart.
void BM_ZoomedOutRotatingLayer(benchmark::State& state)
{
    static std::unique_ptr<CRasterImage> layer = RandomLayer(24000, 24000, 1, 31);
    const int zoom = int(state.range(0));
    Screen screen;
    Blit(*layer, screen, kScreenWidth * zoom, kScreenHeight * zoom, 4, BlendOnWhite);
    for (auto _ : state) {
        Blit(*layer, screen, kScreenWidth * zoom, kScreenHeight * zoom, 4, BlendOnWhite);
        benchmark::ClobberMemory();
    }
    SetPixelRate(state, double(kScreenWidth) * kScreenHeight);
}
BENCHMARK(BM_ZoomedOutRotatingLayer)->Arg(4)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
