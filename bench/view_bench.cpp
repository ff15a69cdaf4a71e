// A 1920 x 1080 view painting a 60000 x 40000 design in repeat, against the engine's bare
// composition of the same rectangle, the two timed alternately in the same run. Counters: ms/frame
// is the view's paint (composition, grey bands, drawing into the window), engine_ms the engine's
// blits alone, x_engine their ratio.
//
// Goals: the view adds at most 25 % to the engine's composition (x_engine <= 1.25), and a 1:1 frame
// of the four one-bit separations stays under one 60 Hz frame (16.7 ms). The scrolling benchmarks
// time a step of one line and of one page beside a full repaint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "app/LayerComposer.h"
#include "app/MirelApp.h"
#include "app/MirelDoc.h"
#include "app/MirelView.h"
#include "app/ViewScroll.h"
#include "engine/BlendTable.h"
#include "engine/Compositor.h"
#include "engine/RasterImage.h"
#include "engine/TileCache.h"

namespace {

using namespace corvale;

constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;
constexpr int kDesignWidth = 60000;
constexpr int kDesignHeight = 40000;
// Mirrored in both directions: the view at the plane's centre shows the four corners of the motif.
constexpr int kRepeatMode = 3;

QApplication& Application()
{
    static int argc = 1;
    static char name[] = "view_bench";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void InitCache()
{
    static bool done = false;
    if (done)
        return;
    const std::string swap = (std::filesystem::temp_directory_path() / "").string();
    theTileCache.Init(uint64_t(8) << 30, 0, swap);
    done = true;
}

// A layer of the design whose pixels are random only where a view at the plane's centre, zoomed out
// 16 times, reads them (the motif's bottom-right corner); the rest is never stored.
std::unique_ptr<CRasterImage> DesignLayer(int bits, uint32_t seed)
{
    auto image = std::make_unique<CRasterImage>();
    image->AllocateTiles(kDesignWidth, kDesignHeight, bits, 4, 0, 0);
    const int left = kDesignWidth - 16 * kViewWidth / 2 - 64;
    const int top = kDesignHeight - 16 * kViewHeight / 2 - 64;
    const int count = kDesignWidth - left;
    uint64_t state = 0x9E3779B97F4A7C15ull * seed;
    std::vector<uint8_t> row(size_t(count) * (bits == 24 ? 3 : 1));
    for (int y = top; y < kDesignHeight; ++y) {
        for (uint8_t& b : row) {
            state ^= state << 13, state ^= state >> 7, state ^= state << 17;
            b = uint8_t(bits == 1 ? (state % 5 == 0) : state);
        }
        image->PutRowSpan(row.data(), y, left, count);
    }
    image->m_bRepeatOn = 1;
    image->m_nRepeatMode = kRepeatMode;
    if (bits == 1) {
        image->m_pPalette[0] = RGBQUAD{255, 255, 255, 0};
        image->m_pPalette[1] = RGBQUAD{uint8_t(seed * 60), uint8_t(seed * 90), uint8_t(seed * 30), 0};
    }
    return image;
}

double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> times)
{
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

// A document of the layers in a view of 1920 x 1080 client pixels at the plane's centre.
struct Scene {
    CMirelDoc document;
    std::unique_ptr<CMirelView> view;

    Scene(std::vector<std::unique_ptr<CRasterImage>> layers, int blend, int zoom)
    {
        for (auto& layer : layers)
            document.AddLayer(layer.release(), false);
        document.SetActiveLayer(0, false);
        document.m_nBlendMode = blend;
        view = std::make_unique<CMirelView>(&document, nullptr);
        for (int i = 0; i < document.m_nLayerCount; ++i)
            view->m_displayList.push_back(i);
        view->m_bPaintWaitCursor = 0;
        view->resize(kViewWidth + 40, kViewHeight + 40);
        view->show();
        QApplication::processEvents();
        view->resize(view->width() + kViewWidth - view->viewport()->width(),
                     view->height() + kViewHeight - view->viewport()->height());
        QApplication::processEvents();
        view->SetZoom(zoom);
        view->UpdateScrollBars();
        view->horizontalScrollBar()->setValue(kDesignWidth);
        view->verticalScrollBar()->setValue(kDesignHeight);
        QApplication::processEvents();
    }
    ~Scene() { view.reset(); }
};

// The engine's part alone: the same layers, rectangle and codes blitted into a bitmap of the view's
// size, the separations in one pass as the view gives them.
struct EngineCompose {
    BITMAPINFOHEADER header;
    std::vector<uint8_t> bits;
    std::vector<ComposeLayer> stack;
    ViewRect source;

    explicit EngineCompose(const Scene& scene)
    {
        header.biWidth = kViewWidth;
        header.biHeight = kViewHeight;
        header.biBitCount = 24;
        bits.assign(size_t(CLayerComposer::DibRowBytes(kViewWidth, 24)) * kViewHeight, 0xFF);
        const CMirelDoc& doc = scene.document;
        for (int i = doc.m_nLayerCount - 1; i >= 0; --i)
            stack.push_back(ComposeLayer{doc.m_layers[size_t(i)],
                                         BlendCodeFor(doc.m_nBlendMode, i == doc.m_nLayerCount - 1)});
        ViewRect client;
        scene.view->GetVisibleRect({0, 0, kViewWidth, kViewHeight}, client, source, *doc.m_layers[0]);
    }

    void Run()
    {
        const bool together = stack[0].pImage->GetBitsPerPixel() == 1;
        for (size_t i = 0; i < stack.size(); i += together ? stack.size() : 1) {
            const BlitResult r = ComposeToDib(&stack[i], together ? int(stack.size()) : 1, header, bits.data(),
                                              bits.size(), 0, 0, kViewWidth, kViewHeight, int32_t(source.left),
                                              int32_t(source.top), int32_t(source.Width()),
                                              int32_t(source.Height()), kRepeatMode);
            if (!r.Drawn())
                std::abort();
        }
    }
};

void RunScene(benchmark::State& state, Scene& scene)
{
    EngineCompose engine(scene);
    scene.view->viewport()->repaint();
    engine.Run();
    std::vector<double> view, bare;
    QImage target(kViewWidth, kViewHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        view.push_back(Seconds([&] { scene.view->viewport()->render(&target); }));
        bare.push_back(Seconds([&] { engine.Run(); }));
        benchmark::ClobberMemory();
    }
    const double v = Median(view);
    const double e = Median(bare);
    state.counters["ms/frame"] = v * 1e3;
    state.counters["engine_ms"] = e * 1e3;
    state.counters["x_engine"] = v / e;
}

void BM_ViewFourOneBitSeparations(benchmark::State& state)
{
    Application();
    InitCache();
    std::vector<std::unique_ptr<CRasterImage>> layers;
    for (uint32_t i = 0; i < 4; ++i)
        layers.push_back(DesignLayer(1, i + 1));
    Scene scene(std::move(layers), BlendMixture, int(state.range(0)));
    RunScene(state, scene);
}
BENCHMARK(BM_ViewFourOneBitSeparations)->Arg(1)->Arg(4)->Arg(-16)->Unit(benchmark::kMillisecond);

void BM_ViewTwoBlended24BitLayers(benchmark::State& state)
{
    Application();
    InitCache();
    std::vector<std::unique_ptr<CRasterImage>> layers;
    layers.push_back(DesignLayer(24, 11));
    layers.push_back(DesignLayer(24, 12));
    layers[0]->m_nOpacity = 50;
    Scene scene(std::move(layers), BlendOverlay, int(state.range(0)));
    RunScene(state, scene);
}
BENCHMARK(BM_ViewTwoBlended24BitLayers)->Arg(1)->Arg(4)->Arg(-16)->Unit(benchmark::kMillisecond);

// Scrolling the four separations at 1:1 one line and one page across, back and forth, each step
// painted in the window, beside a full repaint of the same window in the same run. Goal: a line
// costs at most a tenth of a full repaint (x_full <= 0.1). strip_compose_ms is the composition of
// the one-pixel strip alone; the rest of a step is Qt moving the window's pixels and repainting the
// scroll bar.
void RunScroll(benchmark::State& state, int code)
{
    Application();
    InitCache();
    std::vector<std::unique_ptr<CRasterImage>> layers;
    for (uint32_t i = 0; i < 4; ++i)
        layers.push_back(DesignLayer(1, i + 1));
    Scene scene(std::move(layers), BlendMixture, 1);
    CMirelView& view = *scene.view;
    QApplication::processEvents();
    std::vector<double> steps, full;
    bool forward = true;
    for (auto _ : state) {
        steps.push_back(Seconds([&] {
            view.OnHScroll(forward ? code + 1 : code); // the step right, then back left
            QApplication::processEvents();
        }));
        forward = !forward;
        full.push_back(Seconds([&] {
            view.viewport()->update();
            QApplication::processEvents();
        }));
    }
    // The composition of the strip a line uncovers, alone, for comparison.
    {
        QImage target(kViewWidth, kViewHeight, QImage::Format_RGB32);
        QPainter painter(&target);
        std::vector<double> strip;
        for (int i = 0; i < 50; ++i) {
            QRect drawn;
            strip.push_back(Seconds([&] { view.ComposeLayers(painter, QRect(kViewWidth - 1, 0, 1, kViewHeight), drawn); }));
        }
        state.counters["strip_compose_ms"] = Median(strip) * 1e3;
    }
    const double step = Median(steps);
    const double repaint = Median(full);
    state.counters["ms/step"] = step * 1e3;
    state.counters["full_ms"] = repaint * 1e3;
    state.counters["x_full"] = step / repaint;
}

void BM_ViewScrollLine(benchmark::State& state)
{
    RunScroll(state, SB_LINELEFT);
}
BENCHMARK(BM_ViewScrollLine)->Unit(benchmark::kMillisecond);

void BM_ViewScrollPage(benchmark::State& state)
{
    RunScroll(state, SB_PAGELEFT);
}
BENCHMARK(BM_ViewScrollPage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
