#include "engine/ErrorReport.h"

#include <cstdio>
#include <string>

#include "engine/EngineHost.h"
#include "platform/StringTable.h"
#include "resources/engine/EngineStrings.h"

namespace corvale {

namespace {

// The reporters are the last line of failure handling: they raise nothing.
void Show(const std::string& text) noexcept
{
    try {
        EngineHost().ShowMessage(text);
    } catch (...) {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

void ShowString(int id) noexcept
{
    try {
        RegisterEngineStrings();
        std::string text = LoadString(id);
        // An id without a text would give an empty box; say at least that something failed.
        if (text.empty())
            text = LoadString(IDS_SYSTEM_ERROR);
        Show(text);
    } catch (...) {
        Show("System Error");
    }
}

} // namespace

void ReportSystemError()
{
    ShowString(IDS_SYSTEM_ERROR);
}

void ReportError(int id)
{
    ShowString(id);
}

void ReportException(const CException& exception)
{
    try {
        std::string text;
        if (exception.GetErrorMessage(text) && !text.empty()) {
            Show(text);
            return;
        }
    } catch (...) {
    }
    ReportSystemError();
}

void ReportOutOfMemory(const CMemoryException&)
{
    ShowString(IDS_OUT_OF_MEMORY);
}

void ReportFileException(const CFileException& exception)
{
    const int cause = exception.m_cause;
    ShowString(cause >= CFileException::none && cause <= CFileException::endOfFile
                   ? IDS_FILE_CAUSE_FIRST + cause
                   : IDS_FILE_ERROR);
}

} // namespace corvale
