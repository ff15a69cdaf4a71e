/*
 * Holds at most one printer driver library for the whole process. A load frees the previous
 * library first, so function pointers resolved earlier must not be called after another load or a
 * Free.
 */
#include "app/printing/DriverModule.h"

#include <cstdio>
#include <string>

#include "app/printing/PrinterModels.h"
#include "resources/app/AppStrings.h"

namespace corvale {

CDriverModule theDriverModule;

// Never deleted, so that nothing of the program unloads the library at exit.
CDriverModule::CDriverModule() : m_library(*new CSharedLibrary), m_folder(ExecutableDirectory()) {}

void CDriverModule::LoadModelLibrary(int model)
{
    Free();
    const std::string file = PrinterLibraryFile(model);
    if (!file.empty() && !m_library.Load(m_folder / file))
        std::fprintf(stderr, "Corvale: %s\n", m_library.LastError().c_str());
    // Also covers a model without a file name, for which no load was tried.
    if (!m_library.IsLoaded())
        throw int(IDS_PRINTER_NOT_INSTALLED);
}

void* CDriverModule::Resolve(const char* name) const
{
    return m_library.Resolve(name);
}

bool CDriverModule::Free()
{
    if (!m_library.IsLoaded())
        return false;
    m_library.Free();
    return true;
}

} // namespace corvale
