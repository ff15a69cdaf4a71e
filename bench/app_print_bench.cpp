// The print button's job, from the program, on a 1.8 m wide, 1 m long
// four-plane design, through each library built for in-process hosts into the
// in-process emulated printer with an instant printer, in virtual time; beside
// it, in the same run, the library alone fed rows already in memory (the
// library's own time; the emulated printer it drives is in both, so the
// difference is the program's). Reports the CPU time per row of both, the
// fastest of a few rounds each, and the program's share over the library's.
// Goal: program_over_library at most 0.10.
#include "app/AppServices.h"
#include "bench_library.h"
#include "app/printing/DriverModule.h"
#include "app/printing/PlanePrintJob.h"
#include "emulator/PrinterEmulator.h"
#include "engine/RasterImage.h"
#include "engine/TileCache.h"
#include "platform/Clock.h"
#include "platform/StringTable.h"
#include "resources/app/AppStrings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace corvale;
using emulator::CPrinterEmulator;
using emulator::EmulatorOptions;
using emulator::PrinterModel;

constexpr double kWidthMm = 1800.0;
constexpr double kLengthMm = 1000.0;

CVirtualClock g_clock;
PortLinks g_links;

// Messages are counted, never shown.
class CCountingServices : public IAppServices {
public:
    int MessageBox(const std::string& text, unsigned) override
    {
        last = text;
        ++count;
        return IDOK;
    }
    int DoModal(QDialog&) override { return IDCANCEL; }
    bool ChooseFile(FileDialogRequest&) override { return false; }
    void StartCalculator() override {}
    void Beep() override {}
    std::string last;
    int count = 0;
};

double CpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::unique_ptr<CPrinterEmulator> InstantPrinter(PrinterModel model)
{
    EmulatorOptions options = EmulatorOptions::ForModel(model);
    options.bytesPerSecond = uint64_t(1) << 50;
    options.queueBytes = uint64_t(1) << 40;
    options.replyLatencyMs = 0;
    options.keepStream = false;
    auto printer = std::make_unique<CPrinterEmulator>(options);
    g_links = printer->Links();
    return printer;
}

void PrintFromTheProgram(benchmark::State& state, const char* library, int printerModel, PrinterModel model)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "corvale-app-print-bench";
    std::filesystem::create_directories(folder / "swap");
    std::ofstream(folder / (std::string(library) + ".INI")) << "[Parameters]\nPrintMODE=0\nBIDIRECTION=1\n";
    ::setenv("CORVALE_PROFILE_DIR", folder.c_str(), 1);
    SetClock(&g_clock);
    theTileCache.Init(UINT64_MAX, 0, (folder / "swap").string() + "/");
    CCountingServices services;
    SetServices(&services);

    // Held open by the benchmark, so that the job's load and free keep the
    // library, and the host it was given, in place.
    theDriverModule.SetFolder(DRIVER_LIBRARY_DIR);
    bench::CBenchLibrary lib;
    const std::string error = lib.Load(std::string(DRIVER_LIBRARY_DIR) + "/" + library + ".so", &g_clock, &g_links);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    double dpiX = 0, dpiY = 0;
    lib.GetRes(&dpiX, &dpiY);
    const int width = int(kWidthMm / 25.4 * dpiX);
    const int height = int(kLengthMm / 25.4 * dpiY);

    // The design, random ink, as layers and as the rows they hold.
    const size_t rowBytes = size_t(width + 31) / 32 * 4;
    std::vector<std::unique_ptr<CRasterImage>> images;
    std::vector<CRasterImage*> layers;
    std::vector<std::vector<uint8_t>> rows(4, std::vector<uint8_t>(rowBytes * size_t(height)));
    std::mt19937 random(5);
    for (int k = 0; k < 4; ++k) {
        images.push_back(std::make_unique<CRasterImage>());
        images.back()->CreateBlank(width, height, 1, 0xFFFFFF);
        layers.push_back(images.back().get());
        for (auto& b : rows[size_t(k)])
            b = uint8_t(random());
        for (int y = 0; y < height; ++y)
            images.back()->PutPackedRow(rows[size_t(k)].data() + rowBytes * size_t(y), y);
    }

    // The library alone, the same rows in memory; the CPU seconds of the job.
    auto libraryJob = [&] {
        auto printer = InstantPrinter(model);
        unsigned char* pointers[4];
        const double before = CpuSeconds();
        const bool ok = lib.PrintRows(width, height, [&](int y) {
            for (int k = 0; k < 4; ++k)
                pointers[k] = rows[size_t(k)].data() + rowBytes * size_t(y);
            return pointers;
        });
        return ok ? CpuSeconds() - before : -1.0;
    };
    // The program's job; the CPU seconds of the job.
    auto programJob = [&] {
        auto printer = InstantPrinter(model);
        services.count = 0;
        const double before = CpuSeconds();
        thePrintJob.SendToPrinter(layers, printerModel);
        const double cpu = CpuSeconds() - before;
        return services.count == 1 && services.last == LoadString(IDS_PRINT_COMPLETED) ? cpu : -1.0;
    };

    // The fastest of a few alternating rounds of each, after one job that
    // brings the library's buffers and the layers' tiles in.
    constexpr int kRounds = 5;
    double programCpu = 1e30, libraryCpu = 1e30;
    for (auto _ : state) {
        bool ok = libraryJob() >= 0;
        for (int round = 0; ok && round < kRounds; ++round) {
            const double library = libraryJob();
            const double program = programJob();
            ok = library >= 0 && program >= 0;
            libraryCpu = std::min(libraryCpu, library);
            programCpu = std::min(programCpu, program);
        }
        if (!ok) {
            state.SkipWithError("a job failed");
            break;
        }
    }
    g_links = PortLinks{};
    images.clear();
    SetServices(nullptr);
    SetClock(nullptr);
    std::filesystem::remove_all(folder);

    const double rowsPrinted = height;
    state.counters["width_px"] = width;
    state.counters["rows"] = height;
    state.counters["program_cpu_us_per_row"] = programCpu / rowsPrinted * 1e6;
    state.counters["library_cpu_us_per_row"] = libraryCpu / rowsPrinted * 1e6;
    state.counters["program_over_library"] = (programCpu - libraryCpu) / libraryCpu;
}

void BM_SendToPrinterR920A(benchmark::State& state)
{
    PrintFromTheProgram(state, "R920A", 7, PrinterModel::TwelveHead);
}

void BM_SendToPrinterQXR580(benchmark::State& state)
{
    PrintFromTheProgram(state, "QXR580", 0, PrinterModel::FourHead);
}

BENCHMARK(BM_SendToPrinterR920A)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendToPrinterQXR580)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
