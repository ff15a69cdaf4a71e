/*
 * Keeps the pointer to the UI in use and supplies the fallback for running without a desktop.
 * SetDriverUi takes no ownership, so the object must stay alive until another one or null is set.
 */
#include "driver/DriverUi.h"

#include "driver/DriverDialog.h"

#include <cstdio>
#include <cstdlib>

namespace corvale {

namespace {
IDriverUi* g_pUi = nullptr;
} // namespace

void LogDriverMessage(const std::string& text, int helpContext)
{
    const char* path = std::getenv("QEL_MESSAGE_LOG");
    if (path == nullptr || *path == '\0')
        return;
    // Opened in append mode and closed again for each message, so earlier lines are kept.
    if (std::FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%d\t%s\n", helpContext, text.c_str());
        std::fclose(file);
    }
}

void CHeadlessDriverUi::ShowMessage(const std::string& text, int helpContext)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    LogDriverMessage(text, helpContext);
}

bool CHeadlessDriverUi::AskYesNo(const std::string& text, int helpContext)
{
    ShowMessage(text, helpContext);
    return false;
}

int CHeadlessDriverUi::DoModal(CDriverDialog&)
{
    return kIdCancel;
}

bool CHeadlessDriverUi::ChooseFile(const CFileChoice&, std::string&)
{
    return false;
}

IDriverUi& DriverUi()
{
    // Built on the first call, so it does not depend on the order of static initialisation.
    static CHeadlessDriverUi headless;
    return g_pUi != nullptr ? *g_pUi : headless;
}

void SetDriverUi(IDriverUi* ui)
{
    g_pUi = ui;
}

} // namespace corvale
