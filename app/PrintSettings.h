// What the print dialog last showed, kept by the view for a print started from its preview. Of
// these only the page range reaches the print job; the rest is offered again next time.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace corvale {

// The range buttons of the print dialog.
enum PrintRangeButton : int32_t { kRangeAll = 1056, kRangeSelection = 1057, kRangePages = 1058 };

// Zoom modes of the print dialog, in the order of its list.
enum PrintZoomMode : int32_t { kZoomActualSize = 0, kZoomFitToPage = 1, kZoomPixelToPixel = 2, kZoomSetProportion = 3 };

struct PrintSettings {
    int32_t m_bFromPreview = 0;
    int32_t m_nZoomMode = kZoomFitToPage;
    double m_dProportion = -1.0;
    int32_t m_nRangeButton = kRangeAll;
    int32_t m_nFromPage = 1;
    int32_t m_nToPage = 1;
    int32_t m_nMaxPage = 1;
    double m_dLeftMargin = 0.1;
    double m_dRightMargin = 0.1;
    double m_dTopMargin = 0.1;
    double m_dBottomMargin = 0.1;
    int32_t m_nHorzRes = -1;
    int32_t m_nVertRes = -1;
    int32_t m_nLogPixelsX = -1;
    int32_t m_nLogPixelsY = -1;
    int32_t m_bRepeat = 0;
    double m_dOverlap = 0.0;
    std::string m_strHeader;
    int32_t m_bPrintToFile = 0;
    // Positive with the Color Label box checked, negative without.
    int32_t m_nLabels = 0;
};

// The program's name, the company name the footnote starts with when none is stored.
inline constexpr char kDefaultCompanyName[] = "Corvale";
inline constexpr char kCompanySection[] = "COMPANY";
inline constexpr char kCompanyNameKey[] = "NAME";

// Every field but m_bFromPreview back to its default; the header from the company name, the
// document's title and the time (ctime's form, with its line feed). "%p%" stays as the page
// number's place.
void ResetPrintSettings(PrintSettings& settings, int32_t labels, const std::string& companyName,
                        const std::string& title, std::time_t now);

// The company name a confirmed footnote stores: its text before the first "---", or the
// program's name without one.
std::string CompanyNameOf(const std::string& footnote);

} // namespace corvale
