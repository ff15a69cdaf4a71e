// Composing a 1920 x 1080 screen bitmap from resident layers. Each benchmark also times its reference
// in the same run (medians of several frames) and prints the ratio: x_memcpy against a memcpy of the
// screen's bytes, x_naive against a per-pixel compositor of the same formulas, x_layers against the
// layers blitted one by one, x_zoomN against the same frame at zoom N. pix/s is destination pixels per
// second.
//
// Zoomed-out benchmarks also print the first frame after a write to the layer (cold_ms, x_cold against
// the reference's median), which reads the layer directly, the second (fill_ms, x_fill against the
// reference's median), which makes the reduced copies the later frames read, and the same second frame
// right after two at half the zoom (stepped_ms, x_stepped against fill_ms), filled from their copies.
//
// Goals: four 1-bit separations in at most 5 ms per frame; at least 400 megapixels per second for a
// 24-bit layer blended over another; zoomed out, a frame of a 1-bit layer at 1:64 within 1.2x of 1:16,
// and of the rotating repeat within 1.3x from 1:2 to 1:64.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "engine/BlendTable.h"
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

double Seconds(const std::function<void()>& frame)
{
    const auto start = std::chrono::steady_clock::now();
    frame();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median time of a frame over several runs, after one that is not counted.
double MedianSeconds(const std::function<void()>& frame, int runs = 9)
{
    frame();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(Seconds(frame));
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[size_t(runs / 2)];
}

double Median(std::vector<double> times)
{
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

// Runs the benchmark's frames, times the reference before and after them, and prints the ratio of the
// frame's median to the reference's.
void RunAgainst(benchmark::State& state, const char* ratio, const std::function<void()>& frame,
                const std::function<void()>& reference)
{
    const double before = MedianSeconds(reference);
    std::vector<double> times;
    for (auto _ : state) {
        times.push_back(Seconds(frame));
        benchmark::ClobberMemory();
    }
    const double after = MedianSeconds(reference);
    const double median = Median(times);
    state.counters["ms/frame"] = median * 1e3;
    state.counters["ref_ms"] = std::min(before, after) * 1e3;
    state.counters[ratio] = median / std::min(before, after);
}

// RunAgainst for a zoomed-out frame, which reads reduced copies of the layer made by the second frame at
// its zoom: first the two frames right after a write to the layer (as after an edit: the copies are
// gone), shown as cold_ms (read from the layer) and fill_ms (filling the copies), each also against the
// reference's median (x_cold, x_fill). Frames and reference frames alternate (the reference not counted
// in the benchmark's own time), so that on a shared machine both see the same load and clock.
// With a finer frame (zoom / 2), also the second frame at the zoom right after two finer ones, all after
// a write, as when zooming out step by step (stepped_ms, x_stepped against fill_ms).
void RunZoomedAgainst(benchmark::State& state, const char* ratio, CRasterImage& layer,
                      const std::function<void()>& frame, const std::function<void()>& reference,
                      const std::function<void()>& finer = nullptr)
{
    const auto write = [&] {
        uint32_t value = 0;
        layer.GetPixel(value, 0, 0);
        layer.PutPixel(value, 0, 0);
    };
    write();
    const double cold = Seconds(frame);
    const double fill = Seconds(frame);
    double stepped = 0;
    if (finer) {
        write();
        finer();
        finer();
        frame();
        stepped = Seconds(frame);
    }
    reference();
    std::vector<double> times;
    std::vector<double> references;
    for (auto _ : state) {
        times.push_back(Seconds(frame));
        benchmark::ClobberMemory();
        state.PauseTiming();
        references.push_back(Seconds(reference));
        state.ResumeTiming();
    }
    const double median = Median(times);
    const double referenceMedian = Median(references);
    state.counters["ms/frame"] = median * 1e3;
    state.counters["ref_ms"] = referenceMedian * 1e3;
    state.counters[ratio] = median / referenceMedian;
    state.counters["cold_ms"] = cold * 1e3;
    state.counters["x_cold"] = cold / referenceMedian;
    state.counters["fill_ms"] = fill * 1e3;
    state.counters["x_fill"] = fill / referenceMedian;
    if (finer) {
        state.counters["stepped_ms"] = stepped * 1e3;
        state.counters["x_stepped"] = stepped / fill;
    }
}

void MemcpyScreen(Screen& screen, std::vector<uint8_t>& copy)
{
    std::memcpy(copy.data(), screen.bits.data(), copy.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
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

std::vector<std::unique_ptr<CRasterImage>> Separations()
{
    std::vector<std::unique_ptr<CRasterImage>> layers;
    for (uint32_t i = 0; i < 4; ++i)
        layers.push_back(RandomLayer(kScreenWidth, kScreenHeight, 1, i + 1));
    return layers;
}

// Mixture of the four separations, one layer after the other: the first on white, the others
// subtracted.
void SeparationsLayerByLayer(std::vector<std::unique_ptr<CRasterImage>>& layers, Screen& screen)
{
    for (size_t i = 0; i < layers.size(); ++i)
        Blit(*layers[i], screen, kScreenWidth, kScreenHeight, 0, i == 0 ? BlendOnWhite : BlendSubtractSource);
}

// The same composed in one pass.
void SeparationsComposed(std::vector<std::unique_ptr<CRasterImage>>& layers, Screen& screen)
{
    std::vector<ComposeLayer> stack;
    for (size_t i = 0; i < layers.size(); ++i)
        stack.push_back(ComposeLayer{layers[i].get(), i == 0 ? BlendOnWhite : BlendSubtractSource});
    const BlitResult r = ComposeToDib(stack.data(), int(stack.size()), screen.header, screen.bits.data(),
                                      screen.bits.size(), 0, 0, kScreenWidth, kScreenHeight, 0, 0, kScreenWidth,
                                      kScreenHeight, 0);
    if (!r.Drawn())
        std::abort();
}

void BM_FourOneBitSeparations(benchmark::State& state)
{
    auto layers = Separations();
    Screen screen;
    std::vector<uint8_t> copy(screen.bits.size());
    RunAgainst(
        state, "x_memcpy", [&] { SeparationsComposed(layers, screen); }, [&] { MemcpyScreen(screen, copy); });
    SetPixelRate(state, double(kScreenWidth) * kScreenHeight);
}
BENCHMARK(BM_FourOneBitSeparations)->Unit(benchmark::kMillisecond);

void BM_FourOneBitSeparationsVsLayerByLayer(benchmark::State& state)
{
    auto layers = Separations();
    Screen screen;
    RunAgainst(
        state, "x_layers", [&] { SeparationsComposed(layers, screen); },
        [&] { SeparationsLayerByLayer(layers, screen); });
    SetPixelRate(state, double(kScreenWidth) * kScreenHeight);
}
BENCHMARK(BM_FourOneBitSeparationsVsLayerByLayer)->Unit(benchmark::kMillisecond);

// Overlay of two 24-bit layers: the first on white, the second alpha-blended at half opacity.
void BM_Blended24BitLayers(benchmark::State& state)
{
    auto bottom = RandomLayer(kScreenWidth, kScreenHeight, 24, 11);
    auto top = RandomLayer(kScreenWidth, kScreenHeight, 24, 12);
    top->m_nOpacity = 50;
    Screen screen;
    std::vector<uint8_t> copy(screen.bits.size());
    RunAgainst(
        state, "x_memcpy",
        [&] {
            Blit(*bottom, screen, kScreenWidth, kScreenHeight, 0, BlendOnWhite);
            Blit(*top, screen, kScreenWidth, kScreenHeight, 0, BlendAlpha);
        },
        [&] { MemcpyScreen(screen, copy); });
    SetPixelRate(state, 2.0 * kScreenWidth * kScreenHeight);
}
BENCHMARK(BM_Blended24BitLayers)->Unit(benchmark::kMillisecond);

// The compositor's formulas byte by byte over rows read whole: the reference of the blend benchmark.
void NaiveBlit(CRasterImage& layer, Screen& screen, int code)
{
    const int64_t stride = (int64_t{kScreenWidth} * 24 + 31) / 32 * 4;
    std::vector<uint8_t> row(size_t(kScreenWidth) * 3);
    for (int y = 0; y < kScreenHeight; ++y) {
        layer.GetRow(row.data(), y);
        uint8_t* dib = screen.bits.data() + (kScreenHeight - 1 - y) * stride;
        for (size_t i = 0; i < row.size(); ++i)
            dib[i] = BlendChannel(code, row[i], dib[i], layer.m_nOpacity);
    }
}

// One 24-bit layer at 60 % opacity blended over what the screen holds, by each code.
void BM_Blend24BitLayer(benchmark::State& state)
{
    const int code = int(state.range(0));
    auto layer = RandomLayer(kScreenWidth, kScreenHeight, 24, 13);
    layer->m_nOpacity = 60;
    Screen screen;
    RunAgainst(
        state, "x_naive", [&] { Blit(*layer, screen, kScreenWidth, kScreenHeight, 0, code); },
        [&] { NaiveBlit(*layer, screen, code); });
    SetPixelRate(state, double(kScreenWidth) * kScreenHeight);
}
BENCHMARK(BM_Blend24BitLayer)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

// One 1-bit layer of 60000 x 40000 shown at 1:zoom, with the half-drop repeat so that any window of the
// plane exists; every tile is made resident before the timing starts. The reference is the same frame
// at 1:16.
void BM_ZoomedOutOneBitLayer(benchmark::State& state)
{
    static std::unique_ptr<CRasterImage> layer = RandomLayer(60000, 40000, 1, 21);
    const int zoom = int(state.range(0));
    Screen screen;
    RunZoomedAgainst(
        state, "x_zoom16", *layer, [&] { Blit(*layer, screen, kScreenWidth * zoom, kScreenHeight * zoom, 1, BlendOnWhite); },
        [&] { Blit(*layer, screen, kScreenWidth * 16, kScreenHeight * 16, 1, BlendOnWhite); },
        [&] { Blit(*layer, screen, kScreenWidth * zoom / 2, kScreenHeight * zoom / 2, 1, BlendOnWhite); });
    SetPixelRate(state, double(kScreenWidth) * kScreenHeight);
}
BENCHMARK(BM_ZoomedOutOneBitLayer)->Arg(1)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

// A square 1-bit motif in the four-fold rotation, zoomed out: half of each screen row comes from image
// columns, whose samples lie zoom rows apart. The plane is twice the motif, so 1:24 is the widest
// view of a full screen; the reference is the same frame at 1:2.
void BM_ZoomedOutRotatingLayer(benchmark::State& state)
{
    static std::unique_ptr<CRasterImage> layer = RandomLayer(24000, 24000, 1, 31);
    const int zoom = int(state.range(0));
    Screen screen;
    RunZoomedAgainst(
        state, "x_zoom2", *layer, [&] { Blit(*layer, screen, kScreenWidth * zoom, kScreenHeight * zoom, 4, BlendOnWhite); },
        [&] { Blit(*layer, screen, kScreenWidth * 2, kScreenHeight * 2, 4, BlendOnWhite); },
        [&] { Blit(*layer, screen, kScreenWidth * zoom / 2, kScreenHeight * zoom / 2, 4, BlendOnWhite); });
    SetPixelRate(state, double(kScreenWidth) * kScreenHeight);
}
BENCHMARK(BM_ZoomedOutRotatingLayer)->Arg(2)->Arg(4)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
