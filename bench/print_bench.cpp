// A 1.8 m wide, 1 m long four-plane design printed through each library,
// loaded as the program loads it, into the in-process emulated printer with
// an instant printer, in virtual time. Reports rows per second and the CPU
// time per row (driver and emulator together, so an upper bound for the
// driver) against the time the printer needs per row at its nominal rate.
// Goal: the CPU time below a tenth of the printer's.
#include "bench_library.h"
#include "emulator/PrinterEmulator.h"
#include "platform/Clock.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

corvale::CVirtualClock g_clock;
corvale::PortLinks g_links;


using namespace corvale;
using emulator::CPrinterEmulator;
using emulator::EmulatorOptions;
using emulator::PrinterModel;

constexpr double kWidthMm = 1800.0;
constexpr double kLengthMm = 1000.0;

double CpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void PrintDesign(benchmark::State& state, const char* library, PrinterModel model)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "corvale-print-bench";
    std::filesystem::create_directories(folder);
    {
        std::ofstream ini(folder / (std::string(library) + ".INI"));
        ini << "[Parameters]\nPrintMODE=0\nBIDIRECTION=1\nHeadCounts=2\n";
    }
    ::setenv("CORVALE_PROFILE_DIR", folder.c_str(), 1);
    SetClock(&g_clock);

    const EmulatorOptions nominal = EmulatorOptions::ForModel(model);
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
    const int rowBytes = (width + 31) / 32 * 4;
    std::vector<std::vector<uint8_t>> rows(4, std::vector<uint8_t>(size_t(rowBytes)));
    std::mt19937 random(5);
    for (auto& r : rows)
        for (auto& b : r)
            b = uint8_t(random());

    double cpu = 0, streamBytes = 0;
    for (auto _ : state) {
        EmulatorOptions options = nominal;
        options.bytesPerSecond = uint64_t(1) << 50;
        options.queueBytes = uint64_t(1) << 40;
        options.replyLatencyMs = 0;
        auto printer = std::make_unique<CPrinterEmulator>(options);
        g_links = printer->Links();
        const double before = CpuSeconds();
        unsigned char* pointers[4] = {rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data()};
        const bool ok = lib.PrintRows(width, height, [&](int) { return pointers; });
        cpu += CpuSeconds() - before;
        if (!ok) {
            state.SkipWithError("the job failed");
            break;
        }
        streamBytes += double(printer->Firmware().Job().stream.size());
        g_links = PortLinks{};
    }
    SetClock(nullptr);
    std::filesystem::remove_all(folder);

    const double jobs = double(state.iterations());
    const double rowsPrinted = jobs * height;
    const double printerSeconds = streamBytes / double(nominal.bytesPerSecond);
    state.counters["width_px"] = width;
    state.counters["rows"] = height;
    state.counters["rows_per_s"] = rowsPrinted / cpu;
    state.counters["cpu_us_per_row"] = cpu / rowsPrinted * 1e6;
    state.counters["printer_us_per_row"] = printerSeconds / rowsPrinted * 1e6;
    state.counters["cpu_over_printer"] = cpu / printerSeconds;
}

void BM_PrintR920A(benchmark::State& state)
{
    PrintDesign(state, "R920A", PrinterModel::TwelveHead);
}

void BM_PrintQXR580(benchmark::State& state)
{
    PrintDesign(state, "QXR580", PrinterModel::FourHead);
}

BENCHMARK(BM_PrintR920A)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintQXR580)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
