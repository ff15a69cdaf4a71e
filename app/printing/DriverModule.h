// theDriverModule: the one driver library loaded in the process, shared by
// Print Setup and the print job.
#pragma once

#include <filesystem>

#include "platform/SharedLibrary.h"
#include "resources/app/AppStrings.h"

namespace corvale {

class CDriverModule {
public:
    CDriverModule();
    // A library still loaded at exit is left to the system: unloading it while
    // the process goes down could run its code after what it uses is gone.
    ~CDriverModule() = default;
    CDriverModule(const CDriverModule&) = delete;
    CDriverModule& operator=(const CDriverModule&) = delete;

    // Frees the loaded library, then loads the one of the printer model from
    // the library folder (a model outside 0 to 17 loads nothing). Throws 228
    // when no library is loaded afterwards.
    void LoadModelLibrary(int model);
    // Null when nothing is loaded or the library lacks the function.
    void* Resolve(const char* name) const;
    // The function of that name, typed; throws 235 when it is missing.
    template <class Function> Function ResolveFunction(const char* name) const;
    // True when a library was loaded and is now freed.
    bool Free();
    bool IsLoaded() const { return m_library.IsLoaded(); }

    // The program's own folder; never the current folder or the search path.
    const std::filesystem::path& Folder() const { return m_folder; }
    void SetFolder(const std::filesystem::path& folder) { m_folder = folder; }

private:
    CSharedLibrary& m_library;
    std::filesystem::path m_folder;
};

extern CDriverModule theDriverModule;

template <class Function> Function CDriverModule::ResolveFunction(const char* name) const
{
    void* address = Resolve(name);
    if (address == nullptr)
        throw int(IDS_DLL_INTERFACE_ERROR);
    return reinterpret_cast<Function>(address);
}

} // namespace corvale
