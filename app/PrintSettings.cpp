#include "app/PrintSettings.h"

namespace corvale {

void ResetPrintSettings(PrintSettings& settings, int32_t labels, const std::string& companyName,
                        const std::string& title, std::time_t now)
{
    const int32_t fromPreview = settings.m_bFromPreview;
    settings = PrintSettings{};
    settings.m_bFromPreview = fromPreview;
    settings.m_nLabels = labels;
    char stamp[64] = "";
    // ctime_r's buffer of at least 26 bytes; its text ends with a line feed.
    if (ctime_r(&now, stamp) == nullptr)
        stamp[0] = '\0';
    // Joined, never formatted: the name and the title are the user's own texts.
    settings.m_strHeader = companyName + " --- FILE: " + title + "   PAGE: %p%   TIME: " + stamp;
}

std::string CompanyNameOf(const std::string& footnote)
{
    const size_t dashes = footnote.find("---");
    return dashes == std::string::npos ? std::string(kDefaultCompanyName) : footnote.substr(0, dashes);
}

} // namespace corvale
