#include "engine/StatusProgress.h"

#include <string>

#include "engine/EngineHost.h"
#include "platform/StringTable.h"
#include "resources/engine/EngineStrings.h"

namespace corvale {

namespace {

// The progress text: format with its "%s" replaced by the caption, its "%3d"
// (any width) by the percent and "%%" by "%". Nothing in the caption is
// interpreted, so a file name with "%" in it shows as it is.
std::string FormatProgressText(const std::string& format, const char* caption, int percent)
{
    std::string text;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            text += format[i];
            continue;
        }
        size_t j = i + 1;
        size_t width = 0;
        while (j < format.size() && format[j] >= '0' && format[j] <= '9')
            width = width * 10 + static_cast<size_t>(format[j++] - '0');
        const char kind = j < format.size() ? format[j] : '\0';
        if (kind == '%' && j == i + 1) {
            text += '%';
        } else if (kind == 's' && j == i + 1) {
            text += caption != nullptr ? caption : "";
        } else if (kind == 'd') {
            const std::string number = std::to_string(percent);
            if (number.size() < width)
                text.append(width - number.size(), ' ');
            text += number;
        } else {
            text += '%'; // not a conversion of these texts: kept as written
            continue;
        }
        i = j;
    }
    return text;
}

} // namespace

CStatusProgress::CStatusProgress(int total, const char* caption)
    : m_dFactor(total > 0 ? 100.0 / total : 0.0), m_pszCaption(caption)
{
    RegisterEngineStrings();
    m_strFormat = LoadString(caption != nullptr ? IDS_PROGRESS_CAPTIONED : IDS_PROGRESS);
    EngineHost().BeginProgress(caption != nullptr ? caption : "");
}

CStatusProgress::~CStatusProgress()
{
    // Runs while an exception unwinds too; the status bar is always given back.
    try {
        EngineHost().EndProgress();
    } catch (...) {
    }
}

int CStatusProgress::Step(int i)
{
    double exact = i * m_dFactor + 0.5;
    exact = exact < 0.0 ? 0.0 : exact > 100.0 ? 100.0 : exact;
    const int percent = static_cast<int>(exact);
    IEngineHost& host = EngineHost();
    if (percent != m_nLastPercent) {
        host.ShowProgress(FormatProgressText(m_strFormat, m_pszCaption, percent), percent);
        m_nLastPercent = percent;
    }
    bool wasEsc = false;
    return host.TakeKeyPress(wasEsc) && wasEsc ? kEscCode : 0;
}

} // namespace corvale
