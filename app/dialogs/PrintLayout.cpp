/*
 * Turns margins, overlap, zoom mode and label choice into a print scale, a page count and a page
 * range. TakeSettings loads a record, ComputePrintLayout makes the values agree with the printer
 * and the image, and StoreInto writes the corrected values back. The margins must be fitted before
 * the picture's room is measured, and the pages counted before the range is limited to them. The
 * members are both input and result, so a value dropped by one computation stays dropped in the
 * next.
 */
#include "app/dialogs/PrintLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace corvale {

namespace {

// Inches to printer pixels, truncated.
int64_t Pixels(int32_t perInch, double inches)
{
    // Each value is truncated by itself, so a sum of margins has to add converted pixels, not
    // convert added inches, to match what is later subtracted from the page.
    return int64_t(double(perInch) * inches);
}

// Not below 0, and 0 for a value that is not a number.
double NonNegative(double value)
{
    // A NaN compares false here and so becomes 0 as well.
    return value > 0 ? value : 0.0;
}

int32_t ToPageNumber(int64_t pages)
{
    // The count is a product of two 64-bit numbers, so it is clamped before narrowing; a plain
    // cast could wrap to a negative page number.
    return int32_t(std::clamp<int64_t>(pages, 1, std::numeric_limits<int32_t>::max()));
}

} // namespace

int64_t PagesAlong(int64_t extent, int64_t printSize, int64_t overlap)
{
    // The second test keeps the divisor below positive when the overlap uses up the whole extent.
    if (printSize <= extent || extent - overlap <= 0)
        return 1;
    // The first page covers the extent and each further one adds extent - overlap, rounded up.
    // With extent 1000, print size 2500 and overlap 100 this is 3299 / 900 = 3 pages, which cover
    // 2800; two would cover only 1900.
    return (extent + printSize - 2 * overlap - 1) / (extent - overlap);
}

void CPrintLayout::TakeSettings(const PrintSettings& s)
{
    m_nZoomMode = s.m_nZoomMode;
    m_nRangeButton = s.m_nRangeButton;
    m_nFromPage = s.m_nFromPage;
    m_nToPage = s.m_nToPage;
    m_dLeftMargin = s.m_dLeftMargin;
    m_dRightMargin = s.m_dRightMargin;
    m_dTopMargin = s.m_dTopMargin;
    m_dBottomMargin = s.m_dBottomMargin;
    m_dOverlap = s.m_dOverlap;
    m_dProportion = s.m_dProportion;
    // The record keeps the footnote text in its header field; StoreInto writes it back there.
    m_strFootnote = s.m_strHeader;
    m_bRepeat = s.m_bRepeat;
    // These are the metrics the margins were last fitted to. FitMargins compares them with the
    // current printer to tell a new page from an edited value.
    m_nHorzRes = s.m_nHorzRes;
    m_nVertRes = s.m_nVertRes;
    m_nLogPixelsX = s.m_nLogPixelsX;
    m_nLogPixelsY = s.m_nLogPixelsY;
    m_bPrintToFile = s.m_bPrintToFile;
    m_nMaxPage = s.m_nMaxPage;
    // The sign of the record's label count carries the on/off state: 12 means 12 labels switched
    // on, -12 the same 12 switched off. The count thus survives while the labels are off.
    m_bColorLabel = s.m_nLabels > 0 ? 1 : 0;
    m_nLabelCount = s.m_nLabels > 0 ? s.m_nLabels : -s.m_nLabels;
}

void CPrintLayout::StoreInto(PrintSettings& s) const
{
    s.m_nZoomMode = m_nZoomMode;
    s.m_dProportion = m_dProportion;
    s.m_nRangeButton = m_nRangeButton;
    s.m_nFromPage = m_nFromPage;
    s.m_nToPage = m_nToPage;
    s.m_nMaxPage = m_nMaxPage;
    s.m_dLeftMargin = m_dLeftMargin;
    s.m_dRightMargin = m_dRightMargin;
    s.m_dTopMargin = m_dTopMargin;
    s.m_dBottomMargin = m_dBottomMargin;
    s.m_nHorzRes = m_nHorzRes;
    s.m_nVertRes = m_nVertRes;
    s.m_nLogPixelsX = m_nLogPixelsX;
    s.m_nLogPixelsY = m_nLogPixelsY;
    s.m_bRepeat = m_bRepeat;
    s.m_dOverlap = m_dOverlap;
    s.m_strHeader = m_strFootnote;
    s.m_bPrintToFile = m_bPrintToFile;
    s.m_nLabels = m_bColorLabel ? m_nLabelCount : -m_nLabelCount;
}

// Brings margins, overlap and footnote to less than the page in both directions. The overlap is
// counted twice, so the room left afterwards is more than two overlaps and PagesAlong gets a
// positive step.
int CPrintLayout::FitMargins(const PrinterMetrics& p, PrintField focus)
{
    const int64_t width = p.horzRes;
    const int64_t height = p.vertRes;
    auto across = [&] {
        return Pixels(p.logPixelsX, m_dLeftMargin) + Pixels(p.logPixelsX, m_dRightMargin) +
               2 * Pixels(p.logPixelsX, m_dOverlap);
    };
    auto footnoteBand = [&] { return m_strFootnote.empty() ? 0 : Pixels(p.logPixelsY, kFootnoteBandInch); };
    auto down = [&] {
        return footnoteBand() + Pixels(p.logPixelsY, m_dTopMargin) + Pixels(p.logPixelsY, m_dBottomMargin) +
               2 * Pixels(p.logPixelsY, m_dOverlap);
    };

    if (p.horzRes != m_nHorzRes || p.vertRes != m_nVertRes || p.logPixelsX != m_nLogPixelsX ||
        p.logPixelsY != m_nLogPixelsY) {
        // Another printer or paper: whatever does not fit gives way without asking.
        if (height < footnoteBand())
            m_strFootnote.clear();
        // One overfull direction resets the margins of both, because the old values belonged to a
        // different page.
        if (across() >= width || down() >= height)
            m_dLeftMargin = m_dRightMargin = m_dTopMargin = m_dBottomMargin = m_dOverlap = 0;
        // A page no taller than the footnote band alone leaves no room for the picture.
        if (footnoteBand() >= height)
            m_strFootnote.clear();
        m_nHorzRes = p.horzRes;
        m_nVertRes = p.vertRes;
        m_nLogPixelsX = p.logPixelsX;
        m_nLogPixelsY = p.logPixelsY;
        // This path reports 1 even if values were dropped. The metrics stored above send the next
        // call for the same printer to the focus-dependent correction below.
        return 1;
    }

    // Both directions on every pass: a fix across must not leave the page's height overfilled.
    int result = 1;
    // The field being edited gives way first. At 600 pixels per inch and a width of 4800, margins
    // of 5 and 4 inches take 5400; with the focus on Left, only Left becomes 0 and the right
    // margin's 2400 stays.
    if (across() >= width) {
        if (focus == PrintField::Left)
            m_dLeftMargin = 0;
        else if (focus == PrintField::Right)
            m_dRightMargin = 0;
        else if (focus == PrintField::Overlap)
            m_dOverlap = 0;
        // Measured again, since the focus may be on an unrelated field or the other values may
        // still be too large.
        if (across() >= width)
            m_dLeftMargin = m_dRightMargin = m_dOverlap = 0;
        result = 0;
    }
    // An overlap already cleared for the width counts as 0 here, so the height may need no
    // correction of its own.
    if (down() >= height) {
        if (focus == PrintField::Top)
            m_dTopMargin = 0;
        else if (focus == PrintField::Bottom)
            m_dBottomMargin = 0;
        else if (focus == PrintField::Overlap)
            m_dOverlap = 0;
        else if (focus == PrintField::Footnote)
            m_strFootnote.clear();
        if (down() >= height) {
            m_dTopMargin = m_dBottomMargin = m_dOverlap = 0;
            m_strFootnote.clear();
        }
        result = 0;
    }
    return result;
}

int CPrintLayout::ComputePrintLayout(const PrinterMetrics& p, const PrintImageExtent& image, PrintField focus)
{
    // Must precede the fitting: a negative margin would offset another one in the sums and hide an
    // overfull page.
    m_dLeftMargin = NonNegative(m_dLeftMargin);
    m_dRightMargin = NonNegative(m_dRightMargin);
    m_dTopMargin = NonNegative(m_dTopMargin);
    m_dBottomMargin = NonNegative(m_dBottomMargin);
    m_dOverlap = NonNegative(m_dOverlap);
    if (static_cast<int>(m_strFootnote.size()) > kMaxFootnoteLength)
        m_strFootnote.resize(size_t(kMaxFootnoteLength));

    const int32_t lx = p.logPixelsX;
    const int32_t ly = p.logPixelsY;
    char area[96];
    std::snprintf(area, sizeof area, "%.3f Inch x %.3f Inch", lx > 0 ? double(p.horzRes) / lx : 0.0,
                  ly > 0 ? double(p.vertRes) / ly : 0.0);
    m_strPrintArea = area;

    int result = 1;
    int64_t pages = 1;
    // A printer that reports no page has nothing to lay out.
    if (p.horzRes > 0 && p.vertRes > 0 && lx > 0 && ly > 0) {
        result = FitMargins(p, focus);
        const int64_t left = Pixels(lx, m_dLeftMargin), right = Pixels(lx, m_dRightMargin);
        const int64_t top = Pixels(ly, m_dTopMargin), bottom = Pixels(ly, m_dBottomMargin);
        const int64_t ovx = Pixels(lx, m_dOverlap), ovy = Pixels(ly, m_dOverlap);
        const int64_t band = m_strFootnote.empty() ? 0 : Pixels(ly, kFootnoteBandInch);
        int64_t k = p.horzRes - left - right;
        int64_t l = p.vertRes - band - top - bottom;

        // Print size at a scale; a resolution of 0 gives no size.
        const double d = image.dpi;
        // Printer pixels for an image length: 3000 image pixels at 300 dpi on a 600 pixel-per-inch
        // printer give 600 * 1.0 / 300 * 3000 = 6000.
        auto printSize = [&](int32_t perInch, double scale, int64_t extent) -> int64_t {
            return image.dpi > 0 ? std::llround(double(perInch) * scale / d * double(extent)) : 0;
        };
        const bool sized = image.dpi > 0 && image.planeWidth > 0 && image.planeHeight > 0;
        if (m_nZoomMode == kZoomActualSize) {
            m_dProportion = 1.0;
            pages = PagesAlong(k, printSize(lx, 1.0, image.planeWidth), ovx) *
                    PagesAlong(l, printSize(ly, 1.0, image.planeHeight), ovy);
        } else if (m_nZoomMode == kZoomFitToPage) {
            // This mode leaves the page count at its initial 1. The labels take their share of the
            // room first, because the scale is computed from what remains.
            const int64_t wp = printSize(lx, 1.0, image.planeWidth);
            const int64_t hp = printSize(ly, 1.0, image.planeHeight);
            if (m_bColorLabel) {
                const int64_t lw = std::max<int64_t>(1, Pixels(lx, kLabelWidthInch));
                const int64_t lh = std::max<int64_t>(1, Pixels(ly, kLabelHeightInch));
                // The picture is limited by the smaller ratio, so the labels go where there is
                // slack. For room 4800 x 6600 and a picture of 6000 x 6000 the ratios are 0.8 and
                // 1.1, so they go below.
                const bool roomBelow = sized && wp > 0 && hp > 0 && double(l) / double(hp) > double(k) / double(wp);
                // Labels in rows below the picture, or in columns beside it; a page without room
                // for one cell takes none.
                const int64_t perLine = roomBelow ? k / lw : (p.vertRes - top - bottom) / lh;
                // Rounded up to whole lines: 12 labels at 5 per line need (12 + 4) / 5 = 3.
                const int64_t lines = perLine > 0 ? (m_nLabelCount + perLine - 1) / perLine : 0;
                const int64_t labelBand = lines * (roomBelow ? lh : lw);
                int64_t& room = roomBelow ? l : k;
                // The strict comparison leaves the picture at least one pixel. Otherwise the
                // labels are switched off, but their count is kept.
                if (perLine > 0 && labelBand < room)
                    room -= labelBand;
                else
                    m_bColorLabel = 0;
            }
            // The smaller ratio fits both directions without distorting the picture.
            m_dProportion = wp > 0 && hp > 0 ? std::min(double(k) / double(wp), double(l) / double(hp)) : 1.0;
        } else {
            // One image pixel per printer pixel on the axis with the lower resolution: 300 dpi on
            // a 600 by 600 printer gives 0.5, and 3000 image pixels again print as 3000.
            if (m_nZoomMode == kZoomPixelToPixel)
                m_dProportion = d / double(std::min(lx, ly));
            else if (m_nZoomMode != kZoomSetProportion || !(m_dProportion > 0))
                m_dProportion = 1.0;
            // Pages across times pages down, each with the overlap in its own axis's pixels.
            pages = PagesAlong(k, printSize(lx, m_dProportion, image.planeWidth), ovx) *
                    PagesAlong(l, printSize(ly, m_dProportion, image.planeHeight), ovy);
        }
    }
    m_nPageCount = ToPageNumber(pages);

    // Printing all pages overwrites any range entered before; the other choices keep theirs and
    // limit it to the count just found.
    if (m_nRangeButton == kRangeAll) {
        m_nFromPage = 1;
        m_nToPage = m_nPageCount;
    } else {
        m_nFromPage = std::max(m_nFromPage, 1);
        m_nToPage = std::min(m_nToPage, m_nPageCount);
        if (m_nToPage < m_nFromPage) {
            if (focus == PrintField::From)
                m_nFromPage = m_nToPage;
            else
                m_nToPage = m_nFromPage;
        }
    }
    m_nMaxPage = m_nPageCount;
    return result;
}

} // namespace corvale
