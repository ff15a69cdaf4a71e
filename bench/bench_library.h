// A driver library built for in-process hosts, loaded by the benchmarks as the
// program loads it and attached to the benchmark's clock and emulated printer,
// and the program's job loop over rows already in memory.
#pragma once

#include "driver/libraries/HostAttach.h"

#include <dlfcn.h>
#include <string>

namespace corvale::bench {

class CBenchLibrary {
public:
    CBenchLibrary() = default;
    ~CBenchLibrary()
    {
        if (m_handle != nullptr)
            ::dlclose(m_handle);
    }
    CBenchLibrary(const CBenchLibrary&) = delete;
    CBenchLibrary& operator=(const CBenchLibrary&) = delete;

    // Empty when loaded and attached, else why not.
    std::string Load(const std::string& path, IClock* clock, const PortLinks* links)
    {
        m_handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (m_handle == nullptr)
            return ::dlerror();
        auto attach = reinterpret_cast<QelAttachHostProc>(::dlsym(m_handle, kAttachHostName));
        if (attach == nullptr)
            return "not a library built for in-process hosts";
        attach(clock, links);
        Bind(GetRes, "QelGetRes");
        Bind(StartTask, "QelStartTask");
        Bind(CanWriteNext, "QelCanWriteNext");
        Bind(WriteOne, "QelWriteOne");
        Bind(TaskFlush, "QelTaskFlush");
        Bind(CancelTask, "QelCancelTask");
        return {};
    }

    // The job of the program's calling order, rowsOf(y) giving the four row
    // pointers of row y; true when the library answered it complete.
    template <class RowsOf> bool PrintRows(int width, int height, RowsOf rowsOf) const
    {
        bool ok = StartTask(width, height) == 1;
        for (int y = 0; ok && y < height; ++y) {
            int answer = 0;
            while (answer == 0)
                answer = CanWriteNext();
            ok = answer == 1 && WriteOne(rowsOf(y)) == 1;
        }
        int answer = 0;
        while (ok && answer == 0)
            answer = TaskFlush();
        if (!ok || answer != 1) {
            CancelTask();
            return false;
        }
        return true;
    }

    void (*GetRes)(double*, double*) = nullptr;
    int (*StartTask)(int, int) = nullptr;
    int (*CanWriteNext)() = nullptr;
    int (*WriteOne)(unsigned char**) = nullptr;
    int (*TaskFlush)() = nullptr;
    int (*CancelTask)() = nullptr;

private:
    template <class F> void Bind(F& f, const char* name) { f = reinterpret_cast<F>(::dlsym(m_handle, name)); }

    void* m_handle = nullptr;
};

} // namespace corvale::bench
