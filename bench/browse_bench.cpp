// Listing a folder of 500 design files in the Browse dialog, beside reading
// the same files' thumbnails with the codec alone in the same run. x_codec is
// the dialog's median over the reference's: cold is an empty thumbnail cache
// (the list, every file's information, the dialog and one paint of its
// visible cells), warm the same with the cache filled; files_read counts the
// files the warm listing opened.
//
// Goals: cold at most 1.2 x the codec alone; warm reads no file.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/ThumbnailCache.h"
#include "app/dialogs/BrowseDialog.h"
#include "app/dialogs/BrowseList.h"
#include "engine/RasterImage.h"
#include "engine/TileCache.h"
#include "engine/formats/ImageFile.h"
#include "resources/app/AppStrings.h"

namespace {

using namespace corvale;

constexpr int kFiles = 500;

// The folder of designs, written once: the four formats, 8 and 24 bits.
const std::string& DesignFolder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvale-browse-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        const char* extensions[] = {".pcx", ".bmp", ".tif", ".cvf"};
        for (int i = 0; i < kFiles; ++i) {
            CRasterImage image;
            const int bits = i % 3 == 0 ? 24 : 8;
            image.CreateBlank(320, 240, static_cast<uint16_t>(bits), 0xFFFFFF);
            for (int y = 0; y < 240; y += 3)
                image.FillRowSpan(static_cast<uint32_t>(i * 7919 + y * 31) & (bits == 24 ? 0xFFFFFF : 0xFF), y, 0,
                                  320);
            char name[64];
            std::snprintf(name, sizeof name, "/design-%03d%s", i, extensions[i % 4]);
            const std::string path = pattern + name;
            if (i % 4 == 3) {
                image.SetReader(std::make_unique<CImageFile>());
                static_cast<CImageFile*>(image.m_pReader.get())->SaveCvf(path, image, CVF_SAVE_NEW_BACKING);
            } else {
                CImageFile codec;
                codec.SaveImage(path, image, FILE_TYPE_NONE);
            }
        }
        return pattern;
    }();
    return folder;
}

double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double MedianSeconds(const std::function<void()>& work, int runs = 7)
{
    work();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(Seconds(work));
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[size_t(runs / 2)];
}

// The reference: the folder's files by name, each thumbnail read by the
// codec and kept, as a list of them must.
void CodecAlone()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(DesignFolder()))
        names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    CImageFile codec;
    std::vector<std::unique_ptr<uint8_t[]>> thumbnails;
    for (const std::string& path : names) {
        codec.ReadInfo(path, FILE_TYPE_NONE);
        if (codec.m_nThumbnailBytes > 0)
            thumbnails.push_back(std::move(codec.m_pThumbnail));
        codec.Close();
    }
    if (static_cast<int>(thumbnails.size()) != kFiles)
        std::abort();
}

void ShowBrowse(CThumbnailCache& cache)
{
    CBrowseList list;
    list.Build(DesignFolder(), "*.*", "", cache);
    if (static_cast<int>(list.m_items.size()) != kFiles)
        std::abort();
    CBrowseDialog dialog(list);
    dialog.resize(900, 600);
    benchmark::DoNotOptimize(dialog.List()->viewport()->grab());
}

void RunAgainstCodec(benchmark::State& state, const std::function<void()>& work)
{
    const double before = MedianSeconds(CodecAlone);
    std::vector<double> times;
    for (auto _ : state)
        times.push_back(Seconds(work));
    const double after = MedianSeconds(CodecAlone);
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    const double median = times[times.size() / 2];
    state.counters["ms"] = median * 1e3;
    state.counters["ref_ms"] = std::min(before, after) * 1e3;
    state.counters["x_codec"] = median / std::min(before, after);
}

void BM_BrowseCold(benchmark::State& state)
{
    RunAgainstCodec(state, [] {
        CThumbnailCache cache;
        ShowBrowse(cache);
    });
}
BENCHMARK(BM_BrowseCold)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_BrowseWarm(benchmark::State& state)
{
    CThumbnailCache cache;
    ShowBrowse(cache);
    const uint64_t reads = cache.ReadCount();
    RunAgainstCodec(state, [&] { ShowBrowse(cache); });
    state.counters["files_read"] = static_cast<double>(cache.ReadCount() - reads);
}
BENCHMARK(BM_BrowseWarm)->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: Qt's objects must not go in the exit handlers.
    new QApplication(argc, argv);
    RegisterAppStrings();
    std::string swap = (std::filesystem::temp_directory_path() / "corvale-browse-swap-XXXXXX").string();
    if (!mkdtemp(swap.data()))
        return 1;
    theTileCache.Init(UINT64_MAX, 0, swap + "/");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::filesystem::remove_all(DesignFolder());
    std::filesystem::remove_all(swap);
    benchmark::Shutdown();
    return 0;
}
