// Printing a view through the system's printers: the job's record, and the pages, each the view's
// composition of the page's pixels drawn in bands, so that no page-sized picture is ever held.
#pragma once

#include <QRectF>
#include <QSize>
#include <memory>
#include <string>

class QPainter;
class QPrinter;

namespace corvale {

class CCommandLineInfo;
class CMirelDoc;
class CMirelView;

// One print job, from the view's preparation to its last page.
struct CPrintInfo {
    CPrintInfo();
    ~CPrintInfo();
    bool m_bPreview = false;
    // The default printer without a dialog.
    bool m_bDirect = false;
    // The printer the direct print uses instead of the default (/pt); empty for the default.
    std::string m_strPrinterName;
    std::unique_ptr<QPrinter> m_pPrinter;
    int m_nFromPage = 1;
    int m_nToPage = 1;
    int m_nMaxPage = 1;
};

// Rows of one band at most this many bytes of 32-bit pixels (at least one row).
inline constexpr int kPrintBandBytes = 8 << 20;

// The view's composition of the page's pixels (origin at the view's), drawn in bands and scaled
// into the target rectangle; false when the layers could not be composed. Each band is drawn as a
// picture reduced by pictureScale (a preview keeps small pictures; the printer gets every pixel).
bool DrawPrintedPage(CMirelView& view, QPainter& painter, const QSize& page, const QRectF& target,
                     double pictureScale = 1.0);
// The pages from..to on the printer, each one a full printable area; false on failure.
bool PrintPages(CMirelView& view, QPrinter& printer, int fromPage, int toPage, double pictureScale = 1.0);
// The command line's print: the document's view printed on the default printer (or the named
// one, /pt) without a dialog; false when nothing was printed.
bool PrintFromCommandLine(CMirelDoc& document, const CCommandLineInfo& info);

} // namespace corvale
