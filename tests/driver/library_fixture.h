// A driver library loaded with dlopen from the build folder, as the program
// loads it, printing into the in-process emulated printer in virtual time.
// The libraries built for the tests take the test's clock and transports
// through their one extra entry, QelAttachHost, called right after loading.
#pragma once

#include "driver/libraries/HostAttach.h"
#include "emulator/PrinterEmulator.h"
#include "platform/Clock.h"
#include "printed_geometry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace corvale::testing {

inline CVirtualClock g_hostClock;
inline PortLinks g_hostLinks;


using emulator::CPrinterEmulator;
using emulator::EmulatorOptions;
using emulator::Fault;
using emulator::PrinterModel;

// The library as shipped beside the program.
inline std::filesystem::path ShippedLibraryPath(const char* name)
{
    return std::filesystem::path(CORVALE_BINARY_DIR) / "driver" / "libraries" / (std::string(name) + ".so");
}

// The same library built for in-process tests (with QelAttachHost).
inline std::filesystem::path LibraryPath(const char* name)
{
    return std::filesystem::path(CORVALE_BINARY_DIR) / "driver" / "libraries" / "testhost" /
           (std::string(name) + ".so");
}

// The exports, resolved by name.
struct QelLibrary {
    void* handle = nullptr;
    int (*GetModeCapacity)() = nullptr;
    void (*GetModeSpec)(int, char*) = nullptr;
    void (*GetModeOther)(int, int*, char*) = nullptr;
    int (*GetMode)() = nullptr;
    int (*SetMode)(int) = nullptr;
    void (*GetRes)(double*, double*) = nullptr;
    int (*SetBidirection)(int) = nullptr;
    int (*StartTask)(int, int) = nullptr;
    int (*CanWriteNext)() = nullptr;
    int (*WriteOne)(unsigned char**) = nullptr;
    int (*TaskFlush)() = nullptr;
    int (*CancelTask)() = nullptr;
    int (*Command)(int, int, unsigned char*) = nullptr;

    template <class F> void Bind(F& f, const char* name) { f = reinterpret_cast<F>(::dlsym(handle, name)); }
    bool Load(const std::filesystem::path& path)
    {
        handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return false;
        auto attach = reinterpret_cast<QelAttachHostProc>(::dlsym(handle, kAttachHostName));
        if (attach == nullptr)
            return false;
        attach(&g_hostClock, &g_hostLinks);
        Bind(GetModeCapacity, "QelGetModeCapacity");
        Bind(GetModeSpec, "QelGetModeSpec");
        Bind(GetModeOther, "QelGetModeOther");
        Bind(GetMode, "QelGetMode");
        Bind(SetMode, "QelSetMode");
        Bind(GetRes, "QelGetRes");
        Bind(SetBidirection, "QelSetBidirection");
        Bind(StartTask, "QelStartTask");
        Bind(CanWriteNext, "QelCanWriteNext");
        Bind(WriteOne, "QelWriteOne");
        Bind(TaskFlush, "QelTaskFlush");
        Bind(CancelTask, "QelCancelTask");
        Bind(Command, "QelCommand");
        return true;
    }
    void Free()
    {
        if (handle != nullptr)
            ::dlclose(handle);
        handle = nullptr;
    }
};

// Four one-bit planes of the image, rows of (width + 7) / 8 bytes.
struct Design {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::array<std::vector<uint8_t>, 4> planes;

    uint8_t* Row(int c, int y) { return planes[c].data() + size_t(y) * stride; }
    bool Dot(int c, int x, int y) const
    {
        return (planes[c][size_t(y) * stride + x / 8] & (0x80 >> (x % 8))) != 0;
    }
    void Set(int c, int x, int y) { Row(c, y)[x / 8] |= uint8_t(0x80 >> (x % 8)); }
};

// Single dots at the corners, lines across and down, and noise, different per colour.
inline Design MakeDesign(int width, int height, unsigned seed)
{
    Design d;
    d.width = width;
    d.height = height;
    d.stride = (width + 7) / 8;
    for (auto& p : d.planes)
        p.assign(size_t(d.stride) * height, 0);
    uint32_t state = seed * 2654435761u + 1;
    auto random = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int c = 0; c < 4; ++c) {
        d.Set(c, 0, 0);
        d.Set(c, width - 1, 0);
        d.Set(c, 0, height - 1);
        d.Set(c, width - 1, height - 1);
        for (int x = 0; x < width; ++x)
            d.Set(c, x, (height / 3 + 7 * c) % height);
        for (int y = 0; y < height; ++y)
            d.Set(c, (width / 2 + 5 * c) % width, y);
        for (int y = height / 2; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (random() % 5 == 0)
                    d.Set(c, x, y);
    }
    return d;
}

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/corvale-lib-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;
        ::setenv("CORVALE_PROFILE_DIR", m_folder.c_str(), 1);
        ::setenv("QEL_MESSAGE_LOG", (m_folder / "messages.txt").c_str(), 1);
        ::unsetenv("QEL_JOB_LOG");
        SetClock(&g_hostClock);
    }
    void TearDown() override
    {
        m_library.Free();
        g_hostLinks = PortLinks{};
        m_printer.reset();
        SetClock(nullptr);
        SelectModel(kR920A);
        std::filesystem::remove_all(m_folder);
    }

    // The INI file of the library, section Parameters.
    void WriteIni(const char* library, const std::map<std::string, int>& parameters)
    {
        std::ofstream ini(m_folder / (std::string(library) + ".INI"));
        ini << "[Parameters]\n";
        for (const auto& [key, value] : parameters)
            ini << key << "=" << value << "\n";
    }

    CPrinterEmulator& StartPrinter(PrinterModel model, std::initializer_list<Fault> faults = {})
    {
        EmulatorOptions options = EmulatorOptions::ForModel(model);
        options.faults = faults;
        m_printer = std::make_unique<CPrinterEmulator>(options);
        g_hostLinks = m_printer->Links();
        return *m_printer;
    }

    void Load(const char* library)
    {
        m_library.Free();
        ASSERT_TRUE(m_library.Load(LibraryPath(library))) << ::dlerror();
    }

    // The messages shown since the last call.
    std::vector<std::string> Messages()
    {
        std::vector<std::string> lines;
        const auto path = m_folder / "messages.txt";
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        in.close();
        std::filesystem::remove(path);
        return lines;
    }

    // The host's job loop of the program: false when the library stopped it.
    bool PrintDesign(const Design& d, int mode, bool bidirectional, bool nullMagenta = false)
    {
        m_library.SetMode(mode);
        m_library.SetBidirection(bidirectional ? 1 : 0);
        if (m_library.StartTask(d.width, d.height) != 1)
            return false;
        return RunJob(d, nullMagenta);
    }

    // Starts a mode-1 job of the design's size, one head per colour, and
    // hands in rows of one pattern while more(row) holds; false when the
    // library refused or stopped the job.
    bool StartAndWriteWhile(const char* library, PrinterModel model, const Design& d,
                            const std::function<bool(int)>& more)
    {
        WriteIni(library, {{"HeadCounts", 0}});
        StartPrinter(model);
        Load(library);
        m_library.SetMode(1);
        if (m_library.StartTask(d.width, d.height) != 1)
            return false;
        std::vector<uint8_t> row(size_t(d.stride), 0xA5);
        unsigned char* rows[4] = {row.data(), row.data(), row.data(), row.data()};
        for (int y = 0; y < d.height && more(y); ++y) {
            int answer = 0;
            while (answer == 0)
                answer = m_library.CanWriteNext();
            if (answer != 1 || m_library.WriteOne(rows) != 1)
                return false;
        }
        return true;
    }

    // The rows and the flush of a started job, with the program's row buffers.
    bool RunJob(const Design& d, bool nullMagenta = false)
    {
        const int rowBytes = (d.width + 31) / 32 * 4;
        std::array<std::vector<uint8_t>, 4> rows;
        for (auto& r : rows)
            r.assign(size_t(rowBytes), 0);
        for (int y = 0; y < d.height; ++y) {
            int answer = 0;
            for (int guard = 0; answer == 0 && guard < 100000; ++guard)
                answer = m_library.CanWriteNext();
            if (answer != 1) {
                m_library.CancelTask();
                return false;
            }
            unsigned char* pointers[4];
            for (int c = 0; c < 4; ++c) {
                std::copy_n(d.planes[c].data() + size_t(y) * d.stride, d.stride, rows[c].begin());
                pointers[c] = rows[c].data();
            }
            if (nullMagenta)
                pointers[1] = nullptr;
            if (m_library.WriteOne(pointers) != 1) {
                m_library.CancelTask();
                return false;
            }
        }
        int answer = 0;
        for (int guard = 0; answer == 0 && guard < 1000000; ++guard)
            answer = m_library.TaskFlush();
        if (answer != 1)
            m_library.CancelTask();
        return answer == 1;
    }

    // What the printer put on paper, placed by the reference geometry of the settings.
    emulator::PrintedPlanes Printed(const CModelProfile& model, int mode, bool bidirectional, int width,
                                    int height)
    {
        return emulator::RebuildPlanes(m_printer->Firmware().Job(), m_printer->Options(),
                                       PrintedGeometry(model, mode, bidirectional, width, height));
    }

    // Dots that differ from the design (blank colours expected blank).
    static int64_t Differences(const Design& d, const emulator::PrintedPlanes& p, std::array<bool, 4> inked)
    {
        int64_t wrong = 0;
        for (int c = 0; c < 4; ++c)
            for (int y = 0; y < d.height; ++y)
                for (int x = 0; x < d.width; ++x)
                    wrong += (inked[c] && d.Dot(c, x, y)) != p.Dot(c, x, y);
        return wrong;
    }

    std::string Violations() const
    {
        std::string all;
        for (const auto& v : m_printer->Firmware().Violations())
            all += v + "\n";
        return all;
    }

    // Commands with that code the printer received.
    int CommandsSent(uint8_t code) const
    {
        int n = 0;
        for (const auto& packet : m_printer->Firmware().Commands())
            n += packet[0] == code;
        return n;
    }

    std::filesystem::path m_folder;
    QelLibrary m_library;
    std::unique_ptr<CPrinterEmulator> m_printer;
};

} // namespace corvale::testing
