// The print dialog's page layout: print sizes and page counts of every zoom mode, the colour label
// band, margins giving way to the page, the page range, and the settings record kept between jobs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/PrintSettings.h"
#include "app/dialogs/PrintLayout.h"

namespace corvale {
namespace {

// A layout already checked against this printer, so that its margins are taken as entered.
CPrintLayout LayoutFor(const PrinterMetrics& p)
{
    CPrintLayout layout;
    layout.m_nHorzRes = p.horzRes;
    layout.m_nVertRes = p.vertRes;
    layout.m_nLogPixelsX = p.logPixelsX;
    layout.m_nLogPixelsY = p.logPixelsY;
    return layout;
}

TEST(PrintLayout, ZoomModes)
{
    struct Case {
        const char* name;
        PrinterMetrics printer;
        double left, right, top, bottom, overlap;
        int32_t zoom;
        double proportion;
        bool colorLabel;
        int32_t labels;
        PrintImageExtent image;
        double wantProportion;
        int32_t wantPages;
        bool wantColorLabel;
    };
    const Case cases[] = {
        // 3000 pixels at 300 DPI on 600 DPI: 6000 printer pixels over K = 4800 with 60 overlap.
        {"actual size, two across", {5100, 6600, 600, 600}, 0.25, 0.25, 0.25, 0.25, 0.1, kZoomActualSize, 3.0,
         false, 0, {3000, 1000, 300}, 1.0, 2, false},
        {"actual size, one page", {5100, 6600, 600, 600}, 0.1, 0.1, 0.1, 0.1, 0, kZoomActualSize, 1.0, false, 0,
         {300, 300, 300}, 1.0, 1, false},
        // Fit To Page, 12 labels, 5 to a row (K 750 / 140): 3 rows of 20 taken from L = 2000.
        {"fit, labels below", {750, 2000, 100, 100}, 0, 0, 0, 0, 0, kZoomFitToPage, 1.0, true, 12,
         {1500, 3900, 300}, 1940.0 / 1300.0, 1, true},
        // Room at the side: one column of 140 taken from K = 750.
        {"fit, labels beside", {750, 2000, 100, 100}, 0, 0, 0, 0, 0, kZoomFitToPage, 1.0, true, 12,
         {1050, 3000, 300}, 610.0 / 350.0, 1, true},
        {"fit, no labels", {750, 2000, 100, 100}, 0, 0, 0, 0, 0, kZoomFitToPage, 1.0, false, 12,
         {1050, 3000, 300}, 2.0, 1, false},
        // A page narrower than one label cell takes none.
        {"fit, page narrower than a label", {100, 2000, 100, 100}, 0, 0, 0, 0, 0, kZoomFitToPage, 1.0, true, 3,
         {300, 3000, 300}, 1.0, 1, false},
        // A band as wide as the page leaves the check off.
        {"fit, label band too wide", {750, 200, 100, 100}, 0, 0, 0, 0, 0, kZoomFitToPage, 1.0, true, 60,
         {30000, 300, 300}, 0.075, 1, false},
        // One printer pixel per image pixel along the lower resolution.
        {"pixel to pixel", {4800, 3300, 600, 300}, 0, 0, 0, 0, 0, kZoomPixelToPixel, 7.0, false, 0,
         {3000, 3000, 300}, 1.0, 2, false},
        {"pixel to pixel, 1200 DPI image", {4800, 6600, 600, 600}, 0, 0, 0, 0, 0, kZoomPixelToPixel, 1.0, false,
         0, {4801, 6601, 1200}, 2.0, 2 * 2, false},
        {"set proportion", {4800, 6600, 600, 600}, 0, 0, 0, 0, 0, kZoomSetProportion, 0.5, false, 0,
         {6000, 9000, 300}, 0.5, 4, false},
        {"set proportion with overlap", {4800, 6600, 600, 600}, 0, 0, 0, 0, 0.5, kZoomSetProportion, 0.5, false,
         0, {6000, 9000, 300}, 0.5, 2 * 2, false},
        // A reset record's proportion of -1 would print nothing: the scale of 1.
        {"set proportion of -1", {4800, 6600, 600, 600}, 0, 0, 0, 0, 0, kZoomSetProportion, -1.0, false, 0,
         {3000, 3000, 300}, 1.0, 2, false},
        {"unknown mode", {4800, 6600, 600, 600}, 0, 0, 0, 0, 0, 9, 4.0, false, 0, {3000, 3000, 300}, 1.0, 2,
         false},
        // A layer without a resolution has no print size: one page, no division by zero.
        {"fit, 0 DPI", {4800, 6600, 600, 600}, 0, 0, 0, 0, 0, kZoomFitToPage, 1.0, true, 4, {3000, 3000, 0}, 1.0,
         1, true},
        {"actual size, 0 DPI", {4800, 6600, 600, 600}, 0, 0, 0, 0, 0, kZoomActualSize, 1.0, false, 0,
         {3000, 3000, 0}, 1.0, 1, false},
        {"fit, empty plane", {4800, 6600, 600, 600}, 0, 0, 0, 0, 0, kZoomFitToPage, 1.0, false, 0, {0, 0, 300},
         1.0, 1, false},
    };
    for (const Case& c : cases) {
        CPrintLayout layout = LayoutFor(c.printer);
        layout.m_dLeftMargin = c.left;
        layout.m_dRightMargin = c.right;
        layout.m_dTopMargin = c.top;
        layout.m_dBottomMargin = c.bottom;
        layout.m_dOverlap = c.overlap;
        layout.m_nZoomMode = c.zoom;
        layout.m_dProportion = c.proportion;
        layout.m_bColorLabel = c.colorLabel;
        layout.m_nLabelCount = c.labels;
        EXPECT_EQ(layout.ComputePrintLayout(c.printer, c.image, PrintField::None), 1) << c.name;
        EXPECT_NEAR(layout.m_dProportion, c.wantProportion, 1e-9) << c.name;
        EXPECT_EQ(layout.m_nPageCount, c.wantPages) << c.name;
        EXPECT_EQ(layout.m_bColorLabel != 0, c.wantColorLabel) << c.name;
        // The All button prints every page.
        EXPECT_EQ(layout.m_nFromPage, 1) << c.name;
        EXPECT_EQ(layout.m_nToPage, c.wantPages) << c.name;
        EXPECT_EQ(layout.m_nMaxPage, c.wantPages) << c.name;
    }
}

TEST(PrintLayout, PagesAlongAnAxis)
{
    struct Case {
        int64_t extent, size, overlap, pages;
    };
    const Case cases[] = {
        {4800, 6000, 60, 2}, {4800, 4800, 60, 1}, {4800, 4801, 0, 2}, {4800, 9600, 0, 2}, {4800, 9601, 0, 3},
        {1000, 2800, 100, 3}, {1000, 2801, 100, 4}, {100, 0, 0, 1}, {100, -5, 0, 1},
        // No page advance left (never after fitting): one page, no division by zero.
        {100, 500, 100, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PagesAlong(c.extent, c.size, c.overlap), c.pages) << c.extent << " " << c.size << " " << c.overlap;
        // Pages of extent advancing by extent - overlap cover the size; one fewer does not.
        if (c.pages > 1) {
            EXPECT_GE(c.pages * c.extent - (c.pages - 1) * c.overlap, c.size);
            EXPECT_LT((c.pages - 1) * c.extent - (c.pages - 2) * c.overlap, c.size);
        }
    }
}

TEST(PrintLayout, MarginsGiveWay)
{
    const PrinterMetrics page{850, 1100, 100, 100};
    const PrintImageExtent image{300, 300, 300};
    struct Case {
        const char* name;
        bool sameMetrics;
        double left, right, top, bottom, overlap;
        std::string footnote;
        PrintField focus;
        int wantResult;
        double wantLeft, wantRight, wantTop, wantBottom, wantOverlap;
        bool wantFootnote;
    };
    const Case cases[] = {
        {"fits", true, 1, 1, 1, 1, 0.5, "x", PrintField::None, 1, 1, 1, 1, 1, 0.5, true},
        // Enter in Right while left + right reach the width: the right margin gives way.
        {"right gives way", true, 4, 4.5, 1, 1, 0, "", PrintField::Right, 0, 4, 0, 1, 1, 0, false},
        {"left gives way", true, 4.5, 4, 1, 1, 0, "", PrintField::Left, 0, 0, 4, 1, 1, 0, false},
        {"overlap gives way", true, 3, 3, 1, 1, 1.5, "", PrintField::Overlap, 0, 3, 3, 1, 1, 0, false},
        {"right alone is not enough", true, 9, 1, 1, 1, 0.2, "", PrintField::Right, 0, 0, 0, 1, 1, 0, false},
        {"bottom gives way", true, 1, 1, 5, 6, 0, "", PrintField::Bottom, 0, 1, 1, 5, 0, 0, false},
        {"footnote gives way", true, 1, 1, 5, 5.9, 0, "note", PrintField::Footnote, 0, 1, 1, 5, 5.9, 0, false},
        {"top and bottom not enough", true, 1, 1, 9, 12, 0, "note", PrintField::Top, 0, 1, 1, 0, 0, 0, false},
        // Both directions overfull: both give way in one pass, the height too.
        {"both directions", true, 5, 5, 6, 6, 0, "", PrintField::None, 0, 0, 0, 0, 0, 0, false},
        // Another printer: all margins and the overlap go without a correction to report.
        {"new printer, too wide", false, 5, 5, 1, 1, 0.1, "note", PrintField::Right, 1, 0, 0, 0, 0, 0, true},
        {"new printer, fits", false, 1, 1, 1, 1, 0.1, "note", PrintField::Right, 1, 1, 1, 1, 1, 0.1, true},
        // Negative and not-a-number entries become 0.
        {"negative", true, -1, std::numeric_limits<double>::quiet_NaN(), -0.5, 1, -3, "", PrintField::None, 1, 0,
         0, 0, 1, 0, false},
    };
    for (const Case& c : cases) {
        CPrintLayout layout = c.sameMetrics ? LayoutFor(page) : CPrintLayout{};
        layout.m_dLeftMargin = c.left;
        layout.m_dRightMargin = c.right;
        layout.m_dTopMargin = c.top;
        layout.m_dBottomMargin = c.bottom;
        layout.m_dOverlap = c.overlap;
        layout.m_strFootnote = c.footnote;
        layout.m_nZoomMode = kZoomSetProportion;
        EXPECT_EQ(layout.ComputePrintLayout(page, image, c.focus), c.wantResult) << c.name;
        EXPECT_DOUBLE_EQ(layout.m_dLeftMargin, c.wantLeft) << c.name;
        EXPECT_DOUBLE_EQ(layout.m_dRightMargin, c.wantRight) << c.name;
        EXPECT_DOUBLE_EQ(layout.m_dTopMargin, c.wantTop) << c.name;
        EXPECT_DOUBLE_EQ(layout.m_dBottomMargin, c.wantBottom) << c.name;
        EXPECT_DOUBLE_EQ(layout.m_dOverlap, c.wantOverlap) << c.name;
        EXPECT_EQ(!layout.m_strFootnote.empty(), c.wantFootnote) << c.name;
        // Whatever was entered, a printable area remains.
        const int64_t band = layout.m_strFootnote.empty() ? 0 : 15;
        EXPECT_LT(int64_t(layout.m_dLeftMargin * 100) + int64_t(layout.m_dRightMargin * 100) +
                      2 * int64_t(layout.m_dOverlap * 100),
                  page.horzRes)
            << c.name;
        EXPECT_LT(band + int64_t(layout.m_dTopMargin * 100) + int64_t(layout.m_dBottomMargin * 100) +
                      2 * int64_t(layout.m_dOverlap * 100),
                  page.vertRes)
            << c.name;
        EXPECT_EQ(layout.m_nHorzRes, page.horzRes) << c.name;
    }
}

TEST(PrintLayout, PageShorterThanTheFootnoteBand)
{
    struct Case {
        PrinterMetrics printer;
        bool wantFootnote;
    };
    // The band is 15 pixels at 100 per inch.
    const Case cases[] = {{{850, 10, 100, 100}, false}, {{850, 15, 100, 100}, false}, {{850, 16, 100, 100}, true}};
    for (const Case& c : cases) {
        CPrintLayout layout;
        layout.m_strFootnote = "Workshop --- FILE";
        layout.m_nZoomMode = kZoomFitToPage;
        EXPECT_EQ(layout.ComputePrintLayout(c.printer, {300, 300, 300}, PrintField::None), 1);
        EXPECT_EQ(!layout.m_strFootnote.empty(), c.wantFootnote) << c.printer.vertRes;
        EXPECT_DOUBLE_EQ(layout.m_dTopMargin + layout.m_dBottomMargin + layout.m_dOverlap, 0.0);
        EXPECT_TRUE(std::isfinite(layout.m_dProportion));
    }
}

TEST(PrintLayout, PageRange)
{
    // Set Proportion 1 of a 3000 x 3000 layer at 300 DPI on 600 DPI pages of 4800 x 3300: 2 x 2 pages.
    const PrinterMetrics printer{4800, 3300, 600, 600};
    struct Case {
        int32_t button, from, to;
        PrintField focus;
        int32_t wantFrom, wantTo;
    };
    const Case cases[] = {
        {kRangeAll, 3, 3, PrintField::None, 1, 4},     {kRangePages, 2, 3, PrintField::None, 2, 3},
        {kRangePages, 0, 9, PrintField::None, 1, 4},   {kRangePages, 3, 2, PrintField::From, 2, 2},
        {kRangePages, 3, 2, PrintField::To, 3, 3},     {kRangePages, 4, 1, PrintField::Left, 4, 4},
        {kRangeSelection, -2, 1, PrintField::None, 1, 1},
    };
    for (const Case& c : cases) {
        CPrintLayout layout = LayoutFor(printer);
        layout.m_nZoomMode = kZoomSetProportion;
        layout.m_nRangeButton = c.button;
        layout.m_nFromPage = c.from;
        layout.m_nToPage = c.to;
        layout.ComputePrintLayout(printer, {3000, 3000, 300}, c.focus);
        EXPECT_EQ(layout.m_nPageCount, 4);
        EXPECT_EQ(layout.m_nFromPage, c.wantFrom) << c.button << " " << c.from << "-" << c.to;
        EXPECT_EQ(layout.m_nToPage, c.wantTo) << c.button << " " << c.from << "-" << c.to;
        EXPECT_EQ(layout.PageRangeEnabled(), c.button == kRangePages);
    }
}

TEST(PrintLayout, PrintAreaAndEnabling)
{
    CPrintLayout layout;
    layout.m_nLabelCount = 3;
    struct Case {
        int32_t zoom;
        bool label, overlap, proportion;
    };
    const Case cases[] = {{kZoomActualSize, false, true, false},
                          {kZoomFitToPage, true, false, false},
                          {kZoomPixelToPixel, false, true, false},
                          {kZoomSetProportion, false, true, true}};
    for (const Case& c : cases) {
        layout.m_nZoomMode = c.zoom;
        layout.ComputePrintLayout({5100, 6600, 600, 600}, {300, 300, 300}, PrintField::None);
        EXPECT_EQ(layout.m_strPrintArea, "8.500 Inch x 11.000 Inch");
        EXPECT_EQ(layout.ColorLabelEnabled(), c.label) << c.zoom;
        EXPECT_EQ(layout.OverlapEnabled(), c.overlap) << c.zoom;
        EXPECT_EQ(layout.ProportionEnabled(), c.proportion) << c.zoom;
    }
    layout.m_nLabelCount = 0;
    layout.m_nZoomMode = kZoomFitToPage;
    EXPECT_FALSE(layout.ColorLabelEnabled());
    // A printer that reports no page: one page, and no division by zero.
    layout.ComputePrintLayout({0, 0, 0, 0}, {300, 300, 300}, PrintField::None);
    EXPECT_EQ(layout.m_strPrintArea, "0.000 Inch x 0.000 Inch");
    EXPECT_EQ(layout.m_nPageCount, 1);
}

TEST(PrintSettingsRecord, ResetTakeAndStore)
{
    PrintSettings s;
    s.m_bFromPreview = 1;
    s.m_nZoomMode = kZoomSetProportion;
    s.m_dLeftMargin = 2;
    // A company name with conversions stays as written.
    const std::time_t when = 86400 * 365;
    ResetPrintSettings(s, -5, "50%d%s Prints", "design.pcx", when);
    char stamp[64];
    ctime_r(&when, stamp);
    EXPECT_EQ(s.m_strHeader, std::string("50%d%s Prints --- FILE: design.pcx   PAGE: %p%   TIME: ") + stamp);
    EXPECT_EQ(s.m_strHeader.back(), '\n');
    EXPECT_EQ(s.m_bFromPreview, 1);
    EXPECT_EQ(s.m_nZoomMode, kZoomFitToPage);
    EXPECT_DOUBLE_EQ(s.m_dProportion, -1.0);
    EXPECT_DOUBLE_EQ(s.m_dLeftMargin, 0.1);
    EXPECT_EQ(s.m_nHorzRes, -1);
    EXPECT_EQ(s.m_nRangeButton, kRangeAll);
    EXPECT_EQ(s.m_nLabels, -5);

    CPrintLayout layout;
    layout.TakeSettings(s);
    EXPECT_EQ(layout.m_nLabelCount, 5);
    EXPECT_EQ(layout.m_bColorLabel, 0);
    EXPECT_EQ(layout.m_strFootnote, s.m_strHeader);
    layout.m_bColorLabel = 1;
    layout.m_nFromPage = 2;
    layout.m_nToPage = 3;
    layout.m_nMaxPage = 7;
    PrintSettings stored;
    layout.StoreInto(stored);
    EXPECT_EQ(stored.m_nLabels, 5);
    EXPECT_EQ(stored.m_nFromPage, 2);
    EXPECT_EQ(stored.m_nToPage, 3);
    EXPECT_EQ(stored.m_nMaxPage, 7);
    EXPECT_EQ(stored.m_strHeader, s.m_strHeader);
    CPrintLayout again;
    again.TakeSettings(stored);
    EXPECT_EQ(again.m_bColorLabel, 1);
    EXPECT_EQ(again.m_nMaxPage, 7);
}

TEST(PrintSettingsRecord, CompanyName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Workshop --- FILE: a.pcx", "Workshop "},
        {"No dashes here", "Corvale"},
        {"", "Corvale"},
        {"---", ""},
        {"A -- B --- C --- D", "A -- B "},
    };
    for (const auto& [footnote, name] : cases)
        EXPECT_EQ(CompanyNameOf(footnote), name) << footnote;
}

} // namespace
} // namespace corvale
