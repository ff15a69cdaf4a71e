// The view's printing through the system's printers and its Image Information command.
#include <QImage>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "app/AppServices.h"
#include "app/CommandLineInfo.h"
#include "app/GlobalHelper.h"
#include "app/MirelApp.h"
#include "app/MirelDoc.h"
#include "app/MirelView.h"
#include "app/PrintPages.h"
#include "app/SystemPrinters.h"
#include "app/dialogs/ImageInfoDialog.h"
#include "app/dialogs/MyPrintDialog.h"
#include "engine/ErrorReport.h"
#include "engine/RasterImage.h"
#include "platform/Profile.h"
#include "resources/app/AppCommands.h"

namespace corvale {

namespace {

// The preview needs no more than this many picture pixels per inch of the page.
constexpr double kPreviewDpi = 150.0;

} // namespace

// Defined here, where QPrinter is a complete type; the header only declares it forward, and the
// unique_ptr to it could not be destroyed there.
CPrintInfo::CPrintInfo() = default;
CPrintInfo::~CPrintInfo() = default;

bool DrawPrintedPage(CMirelView& view, QPainter& painter, const QSize& page, const QRectF& target,
                     double pictureScale)
{
    if (page.isEmpty())
        return true;
    // A page 4960 pixels wide takes 19840 bytes a row, so 8388608 / 19840 gives bands of 422 rows.
    // A row larger than the whole limit would give 0 and the loop would never advance, hence the
    // minimum of 1.
    const int rows = std::max(1, kPrintBandBytes / (4 * page.width()));
    const double rowHeight = target.height() / page.height();
    for (int y = 0; y < page.height(); y += rows) {
        const int height = std::min(rows, page.height() - y);
        QImage band(page.width(), height, QImage::Format_RGB32);
        {
            // The shift by -y puts page row y on the band's row 0, so the view composes in page
            // coordinates whatever the band. The inner scope ends this painter before the band is
            // replaced or drawn below; an image must not be reassigned while a painter is active
            // on it.
            QPainter bandPainter(&band);
            bandPainter.translate(0, -y);
            if (view.DrawLayers(bandPainter, QRect(0, y, page.width(), height)) != 0)
                return false;
        }
        // At a scale of 0.25 a band of 4960 x 422 pixels becomes 1240 x 106. Rounding up, with at
        // least one pixel, keeps a short last band from vanishing. The target rectangle below
        // still comes from the unscaled rows, so the reduction changes the detail and not the size
        // on the page.
        if (pictureScale < 1.0)
            band = band.scaled(std::max(1, int(std::ceil(page.width() * pictureScale))),
                               std::max(1, int(std::ceil(height * pictureScale))), Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
        // The position is worked out from y each time instead of being summed up, so rounding
        // errors do not build up down the page.
        painter.drawImage(QRectF(target.x(), target.y() + y * rowHeight, target.width(), height * rowHeight), band);
    }
    return true;
}

// The page number only counts the rounds: it is not passed to DrawPrintedPage, so each page shows
// the same composition. Painting starts on a first page that begin() has already opened, which is
// why newPage() is called from the second round on.
bool PrintPages(CMirelView& view, QPrinter& printer, int fromPage, int toPage, double pictureScale)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // A design prints as composed: no lossy picture coding where the printer output allows the choice.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    const QSize page(printer.width(), printer.height());
    for (int p = fromPage; p <= toPage; ++p) {
        if ((p > fromPage && !printer.newPage()) ||
            !DrawPrintedPage(view, painter, page, QRectF(QPointF(0, 0), QSizeF(page)), pictureScale)) {
            // A failed page drops the whole run, not just that page, and the caller sees false.
            printer.abort();
            return false;
        }
    }
    return painter.end();
}

bool PrintFromCommandLine(CMirelDoc& document, const CCommandLineInfo& info)
{
    CMirelView* view = nullptr;
    // The assignment inside the condition leaves view null when the last view tried is of another
    // class, so the test after the loop also covers a document without views.
    for (CView* v : document.Views())
        if ((view = dynamic_cast<CMirelView*>(v)) != nullptr)
            break;
    if (view == nullptr)
        return false;
    CPrintInfo job;
    job.m_bDirect = true;
    // Any other shell command leaves the name empty, which OnPreparePrinting turns into the
    // default printer.
    if (info.m_nShellCommand == CCommandLineInfo::FilePrintTo)
        job.m_strPrinterName = info.m_strPrinterName;
    return view->RunPrintJob(job);
}

void CMirelView::RegisterPrintCommands()
{
    OnCommand(ID_IMAGE_INFO, [this] { OnImageInfo(); });
    OnCommand(ID_PRINT_IMAGE, [this] { OnPrintImage(); });
    OnCommand(ID_PRINT_PREVIEW_IMAGE, [this] { OnPrintPreviewImage(); });
    OnCommand(ID_FILE_PRINT, [this] { OnFilePrint(); });
    OnCommand(ID_FILE_PRINT_DIRECT, [this] { OnFilePrintDirect(); });
    OnCommand(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
}

void CMirelView::OnImageInfo()
{
    CImageInfoDialog dialog(this, theHelper.GetActiveImage(this));
    Services().DoModal(dialog);
}

void CMirelView::OnPrintImage()
{
    // With the flag at 0, OnPreparePrinting starts this job from fresh settings.
    m_printSettings.m_bFromPreview = 0;
    OnFilePrint();
}

void CMirelView::OnPrintPreviewImage()
{
    // ResetPrintSettings keeps this flag, so it outlasts the preview job: a later OnFilePrint
    // finds it set and goes on with the settings the preview left. OnPrintImage clears it again.
    m_printSettings.m_bFromPreview = 1;
    OnFilePrintPreview();
}

bool CMirelView::OnFilePrint()
{
    CPrintInfo info;
    return RunPrintJob(info);
}

bool CMirelView::OnFilePrintDirect()
{
    CPrintInfo info;
    info.m_bDirect = true;
    return RunPrintJob(info);
}

bool CMirelView::OnFilePrintPreview()
{
    CPrintInfo info;
    info.m_bPreview = true;
    return RunPrintJob(info);
}

// Fills the job in a fixed order: the printer, the checks on the document, the settings, the
// dialog unless the job is direct, and last the page range. False stands for a failure as well as
// for a cancelled dialog, and RunPrintJob then prints nothing. The printer belongs to the job
// record and lives as long as it does.
bool CMirelView::OnPreparePrinting(CPrintInfo& info)
{
    ISystemPrinters& printers = SystemPrinters();
    const std::string name = info.m_strPrinterName.empty() ? printers.DefaultPrinterName() : info.m_strPrinterName;
    info.m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (name.empty() || !printers.SelectPrinter(*info.m_pPrinter, name))
        return false;
    CMirelDoc* doc = GetDocument();
    // These checks must come before the active layer's index is used on m_layers below.
    if (doc == nullptr || doc->m_nLayerCount == 0 || doc->m_nActiveLayer < 0 ||
        doc->m_nActiveLayer >= doc->m_nLayerCount || m_displayList.empty())
        return false;
    CRasterImage* active = doc->m_layers[size_t(doc->m_nActiveLayer)];

    // A preview always begins with fresh settings; a print does so only when it does not follow a
    // preview.
    if (info.m_bPreview || m_printSettings.m_bFromPreview == 0) {
        // Labels are offered only for a single displayed layer of 8 bits per pixel with separation
        // kind 1 or 2. With 6 separated colours the count is passed as -6, which means available
        // but not checked; 0 means there are none.
        const bool separated = m_displayList.size() == 1 && active->GetBitsPerPixel() == 8 &&
                               (active->m_nSeparationKind == 1 || active->m_nSeparationKind == 2);
        const std::string company =
            profile::GetString(CMirelApp::ProfileFile(), kCompanySection, kCompanyNameKey, kDefaultCompanyName);
        ResetPrintSettings(m_printSettings, separated ? -active->m_nSeparatedCount : 0, company, doc->GetTitle(),
                           std::time(nullptr));
    }

    if (!info.m_bDirect) {
        // The dialog calls this to draw its preview on a printer of its own. At 600 dots per inch
        // the scale is 150 / 600 = 0.25; at 96 it would exceed 1 and is held at 1.0. A reported
        // resolution of 0 counts as 1, so the division stays valid.
        CMyPrintDialog dialog(this, *info.m_pPrinter, [this](QPrinter& preview, int from, int to) {
            const double scale = std::min(1.0, kPreviewDpi / std::max(1, preview.logicalDpiX()));
            RunGuarded([&] { PrintPages(*this, preview, from, to, scale); });
        });
        dialog.m_pImage = active;
        // The dialog gets the view's own settings and not a copy; the file choice and the page
        // range are read from them after it closes.
        dialog.m_pSettings = &m_printSettings;
        if (Services().DoModal(dialog) != IDOK)
            return false;
        if (m_printSettings.m_bPrintToFile) {
            FileDialogRequest request;
            request.bOpen = false;
            request.filters = {{"PDF", "*.pdf"}};
            request.flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
            if (!Services().ChooseFile(request))
                return false;
            // Set explicitly, so that the output is PDF even when the chosen name lacks that
            // extension.
            info.m_pPrinter->setOutputFormat(QPrinter::PdfFormat);
            info.m_pPrinter->setOutputFileName(QString::fromStdString(request.fileName));
        }
    }
    info.m_nMaxPage = m_printSettings.m_nMaxPage;
    info.m_nFromPage = m_printSettings.m_nFromPage;
    info.m_nToPage = m_printSettings.m_nToPage;
    return true;
}

// The result stays false unless PrintPages itself reports success, so a refused preparation and a
// failed page look alike to the caller.
bool CMirelView::RunPrintJob(CPrintInfo& info)
{
    bool printed = false;
    RunGuarded([&] {
        if (OnPreparePrinting(info))
            printed = PrintPages(*this, *info.m_pPrinter, info.m_nFromPage, info.m_nToPage);
    });
    return printed;
}

} // namespace corvale
