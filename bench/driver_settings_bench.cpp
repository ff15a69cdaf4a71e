// Loading a driver library's settings from a large INI file (a hand-kept file
// of 1.5 MB: the library's keys among many foreign sections): the settings
// record's loads, which read the file once each, against the reference of the
// same keys looked up one call at a time (each call reads the file afresh).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "driver/DriverSettings.h"
#include "platform/Profile.h"

namespace {

using namespace corvale;

struct ProfileFolder {
    ProfileFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/iniload-XXXXXX";
        dir = ::mkdtemp(templ.data());
        ::setenv("CORVALE_PROFILE_DIR", dir.c_str(), 1);
        std::ofstream ini(CDriverSettings::IniPath(), std::ios::binary);
        for (int s = 0; ini.tellp() < 1500000; ++s) {
            ini << "[Foreign" << s << "]\r\n";
            for (int k = 0; k < 20; ++k)
                ini << "Key" << k << "=value " << s * k << "\r\n";
        }
        ini << "[Parameters]\r\nPrintMODE=2\r\nSysHeadX3=700\r\n[Media4]\r\nXComp2=5\r\n";
    }
    ~ProfileFolder()
    {
        std::filesystem::remove_all(dir);
        ::unsetenv("CORVALE_PROFILE_DIR");
    }
    std::filesystem::path dir;
};

void BM_SettingsLoad(benchmark::State& state)
{
    ProfileFolder folder;
    for (auto _ : state) {
        CDriverSettings s;
        s.LoadBasic();
        s.LoadSystem();
        benchmark::DoNotOptimize(s.m_nXComp);
    }
}

// Reference: the keys of LoadBasic and LoadSystem, one lookup call each.
void BM_ReferenceKeyByKey(benchmark::State& state)
{
    ProfileFolder folder;
    const std::filesystem::path path = CDriverSettings::IniPath();
    for (auto _ : state) {
        int sum = 0;
        for (int k = 0; k < 40; ++k)
            sum += profile::GetInt(path, "Parameters", "Key" + std::to_string(k), 0);
        for (int m = 0; m < 15; ++m)
            for (int k = 0; k < 15; ++k)
                sum += profile::GetInt(path, "Media" + std::to_string(m), "XComp" + std::to_string(k), 0);
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

BENCHMARK(BM_SettingsLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceKeyByKey)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
