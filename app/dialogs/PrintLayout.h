// The page layout of the print dialog: margins and overlap fitted to the printer's page, the colour
// label band, the print scale of each zoom mode, the pages across and down and the page range.
// Plain arithmetic on printer pixels; the dialog exchanges its controls with these members.
#pragma once

#include <cstdint>
#include <string>

#include "app/PrintSettings.h"

namespace corvale {

// A printer's page as its device context reports it.
struct PrinterMetrics {
    int32_t horzRes = 0; // printable width in pixels
    int32_t vertRes = 0;
    int32_t logPixelsX = 0; // pixels per inch
    int32_t logPixelsY = 0;
};

// What is printed: the layer's repeat plane and its resolution.
struct PrintImageExtent {
    int64_t planeWidth = 0;
    int64_t planeHeight = 0;
    int32_t dpi = 0;
};

// The edit that has the focus while the layout is computed; it decides which value gives way.
enum class PrintField { None, From, To, Left, Right, Top, Bottom, Overlap, Proportion, Footnote };

// A label cell in inches, and the footnote band.
inline constexpr double kLabelWidthInch = 1.4;
inline constexpr double kLabelHeightInch = 0.2;
inline constexpr double kFootnoteBandInch = 0.15;
inline constexpr int kMaxFootnoteLength = 100;

class CPrintLayout {
public:
    // The values of a settings record (the dialog's first paint).
    void TakeSettings(const PrintSettings& settings);
    // Fits the members to the printer and the image; 1 when nothing had to be corrected, else 0.
    int ComputePrintLayout(const PrinterMetrics& printer, const PrintImageExtent& image, PrintField focus);
    // The dialog's values into the record (OK).
    void StoreInto(PrintSettings& settings) const;

    // The dialog's members.
    int32_t m_nRangeButton = kRangeAll;
    int32_t m_nHorzRes = -1;
    int32_t m_nVertRes = -1;
    int32_t m_nLogPixelsX = -1;
    int32_t m_nLogPixelsY = -1;
    int32_t m_bPrintToFile = 0;
    int32_t m_nLabelCount = 0;
    double m_dBottomMargin = 0;
    double m_dLeftMargin = 0;
    double m_dRightMargin = 0;
    double m_dTopMargin = 0;
    int32_t m_bRepeat = 0;
    double m_dProportion = 1.0;
    int32_t m_nZoomMode = kZoomFitToPage;
    std::string m_strFootnote;
    double m_dOverlap = 0;
    int32_t m_bColorLabel = 0;
    // The print job's range and page count.
    int32_t m_nFromPage = 1;
    int32_t m_nToPage = 1;
    int32_t m_nMaxPage = 1;

    // Results of the last computation, for the dialog's controls.
    int32_t m_nPageCount = 1;
    std::string m_strPrintArea; // "%.3f Inch x %.3f Inch"
    bool ColorLabelEnabled() const { return m_nZoomMode == kZoomFitToPage && m_nLabelCount > 0; }
    bool OverlapEnabled() const { return m_nZoomMode != kZoomFitToPage; }
    bool ProportionEnabled() const { return m_nZoomMode == kZoomSetProportion; }
    bool PageRangeEnabled() const { return m_nRangeButton == kRangePages; }

private:
    int FitMargins(const PrinterMetrics& printer, PrintField focus);
};

// Pages of the given extent needed for a print size: 1 when it fits, else pages overlapping by
// the overlap.
int64_t PagesAlong(int64_t extent, int64_t printSize, int64_t overlap);

} // namespace corvale
