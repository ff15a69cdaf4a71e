// Printing a view through the system's printers, here PDF files: the default printer without a
// dialog, the print dialog's layout and range, Cancel, no printer, and the command line's print
// switches ending the program without a window. Pages are read back with pdfinfo and pdftocairo and
// compared with the reference model of what the view shows over the page's pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/MirelDoc.h"
#include "app/MirelView.h"
#include "app/PrintPages.h"
#include "app/SystemPrinters.h"
#include "app/dialogs/MyPrintDialog.h"
#include "app_fixture.h"
#include "design_files.h"
#include "resources/app/AppCommands.h"
#include "view_scene.h"

namespace corvale {
namespace {

// Printers that write PDF files: "PDF" at 72 pixels per inch on a page of whole points without
// margins, so that a page's pixels are the file's points; "PDF fine" at 144.
class PdfPrinters : public ISystemPrinters {
public:
    std::vector<std::string> PrinterNames() override { return names; }
    std::string DefaultPrinterName() override { return defaultName; }
    bool SelectPrinter(QPrinter& printer, const std::string& name) override
    {
        if (std::find(names.begin(), names.end(), name) == names.end())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(name == "PDF" ? 72 : 144);
        printer.setPageSize(QPageSize(QSizeF(595, 842), QPageSize::Point, QStringLiteral("Sheet")));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        printer.setOutputFileName(QString::fromStdString(output.string()));
        selected.push_back(name);
        return true;
    }
    std::vector<std::string> names = {"PDF", "PDF fine"};
    std::string defaultName = "PDF";
    std::filesystem::path output;
    std::vector<std::string> selected;
};

std::string Run(const std::string& command, int& status)
{
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return text;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    status = pclose(pipe);
    return text;
}

struct PdfFacts {
    int pages = 0;
    std::string pageSize;
};

// pdfinfo's page count and page size; the tool must be there.
PdfFacts ReadPdfInfo(const std::filesystem::path& pdf)
{
    int status = 0;
    const std::string text = Run("pdfinfo '" + pdf.string() + "' 2>&1", status);
    EXPECT_EQ(status, 0) << "pdfinfo (poppler-utils) failed: " << text;
    PdfFacts facts;
    std::smatch m;
    if (std::regex_search(text, m, std::regex("Pages:\\s+(\\d+)")))
        facts.pages = std::stoi(m[1]);
    if (std::regex_search(text, m, std::regex("Page size:\\s+([^\\n]*)")))
        facts.pageSize = m[1];
    return facts;
}

// One page as poppler's cairo renderer draws it at 72 pixels per inch (pixel for pixel; the
// splash renderer of pdftoppm smooths the edges of pictures).
QImage RenderPage(const std::filesystem::path& pdf, int page)
{
    const std::filesystem::path root = pdf.parent_path() / ("page" + std::to_string(page));
    int status = 0;
    const std::string text = Run("pdftocairo -png -r 72 -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                     " -singlefile '" + pdf.string() + "' '" + root.string() + "' 2>&1",
                                 status);
    EXPECT_EQ(status, 0) << "pdftocairo (poppler-utils) failed: " << text;
    return QImage(QString::fromStdString(root.string() + ".png")).convertToFormat(QImage::Format_RGB32);
}

// A 24-bit layer of 16 x 16 squares of many colours.
std::unique_ptr<CRasterImage> SquaresLayer(int width, int height, int dpi)
{
    auto image = std::make_unique<CRasterImage>();
    image->CreateBlank(width, height, 24, 0xFFFFFF);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t square = uint32_t((x / 16) * 7 + (y / 16) * 3);
            image->PutPixel((square * 0x3F1D57u) & 0xFFFFFF, x, y);
        }
    image->m_nResolution = dpi;
    return image;
}

class PrintTest : public test::AppTest {
protected:
    void SetUp() override
    {
        test::AppTest::SetUp();
        printers.output = root / "out.pdf";
        SetSystemPrinters(&printers);
    }
    void TearDown() override
    {
        test::AppTest::TearDown();
        SetSystemPrinters(nullptr);
    }

    CMirelView& OpenLayer(std::unique_ptr<CRasterImage> layer)
    {
        theApp.m_pPendingImage = layer.release();
        CMirelDoc* doc = theApp.CreateImageDocument();
        EXPECT_NE(doc, nullptr);
        QApplication::processEvents();
        CMirelView& view = *theApp.m_pCurrentView;
        view.m_displayList = {0};
        return view;
    }

    // The page against the model of the view over the page's pixels, pixel for pixel.
    ::testing::AssertionResult PageShowsTheView(const QImage& page, CMirelView& view)
    {
        const view_reference::Scene s = test::SceneOfView(view);
        const auto expected = view_reference::Compose(s, 0, 0, page.width(), page.height());
        if (!expected)
            return ::testing::AssertionFailure() << "the model shows nothing";
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const uint32_t got = page.pixel(x, y) & 0xFFFFFF;
                if (got != expected->At(x, y))
                    return ::testing::AssertionFailure() << "page pixel (" << x << ", " << y << ") is " << std::hex
                                                         << got << ", expected " << expected->At(x, y);
            }
        return ::testing::AssertionSuccess();
    }

    PdfPrinters printers;
};

TEST_F(PrintTest, DirectPrintOfAFreshViewIsOnePageOfTheViewsComposition)
{
    ASSERT_TRUE(StartProgram());
    // Larger than the page at its origin, and scrolled: the page shows the window's origin.
    CMirelView& view = OpenLayer(SquaresLayer(700, 500, 300));
    view.horizontalScrollBar()->setValue(40);
    view.verticalScrollBar()->setValue(24);
    Frame().Router().Execute(ID_FILE_PRINT_DIRECT);
    EXPECT_EQ(services.modalCount, 0);
    const PdfFacts facts = ReadPdfInfo(printers.output);
    EXPECT_EQ(facts.pages, 1);
    EXPECT_NE(facts.pageSize.find("595 x 842 pts"), std::string::npos) << facts.pageSize;
    const QImage page = RenderPage(printers.output, 1);
    ASSERT_EQ(page.size(), QSize(595, 842));
    EXPECT_TRUE(PageShowsTheView(page, view));
    // The grey band past the layer's end is on the page too.
    EXPECT_EQ(page.pixel(590, 838) & 0xFFFFFF, 0x7F7F7Fu);
}

// A page taller than one band is composed band by band into its place; the shared composition
// buffer never grows to the page.
TEST_F(PrintTest, PagesAreComposedInBands)
{
    ASSERT_TRUE(StartProgram());
    CMirelView& view = OpenLayer(SquaresLayer(900, 9000, 300));
    const QSize page(600, 3 * kPrintBandBytes / (4 * 600) + 17);
    QImage sheet(page, QImage::Format_RGB32);
    sheet.fill(Qt::magenta);
    {
        QPainter painter(&sheet);
        ASSERT_TRUE(DrawPrintedPage(view, painter, page, QRectF(QPointF(0, 0), QSizeF(page))));
    }
    EXPECT_TRUE(PageShowsTheView(sheet, view));
    EXPECT_LE(int64_t(theApp.m_nScreenBufferSize), int64_t(kPrintBandBytes));
}

TEST_F(PrintTest, DialogRangeLayoutAndCompanyName)
{
    ASSERT_TRUE(StartProgram());
    // Actual Size of 3000 x 1000 pixels at 100 DPI on 72 per inch: 2160 x 720 printer pixels over
    // pages of 595 x 842: four pages across, one down.
    CMirelView& view = OpenLayer(SquaresLayer(3000, 1000, 100));
    services.onModal = [&](QDialog& d) {
        auto& dialog = dynamic_cast<CMyPrintDialog&>(d);
        dialog.show();
        QApplication::processEvents();
        auto edit = [&](int id) { return dialog.findChild<QLineEdit*>(QStringLiteral("ctl%1").arg(id)); };
        auto* zoom = dialog.findChild<QComboBox*>(QStringLiteral("ctl1165"));
        EXPECT_EQ(zoom->count(), 4);
        EXPECT_EQ(zoom->itemText(0), "Actual Size");
        // A reset record: Fit To Page, margins of 0.1 inch, one page.
        EXPECT_EQ(zoom->currentIndex(), 1);
        EXPECT_EQ(edit(1000)->text(), "0.1");
        EXPECT_EQ(dialog.findChild<QRadioButton*>(QStringLiteral("ctl1056"))->text(), "&All 1 pages");
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("ctl1168"))->text(), "8.264 Inch x 11.694 Inch");
        EXPECT_FALSE(edit(1152)->isEnabled());
        EXPECT_FALSE(edit(1169)->isEnabled());
        EXPECT_FALSE(edit(1005)->isEnabled());
        zoom->setCurrentIndex(0);
        emit zoom->activated(0);
        for (int id : {1000, 1001, 1002, 1004})
            edit(id)->setText("0");
        edit(1172)->setText("Workshop --- FILE: squares");
        dialog.findChild<QRadioButton*>(QStringLiteral("ctl1058"))->click();
        EXPECT_TRUE(edit(1152)->isEnabled());
        EXPECT_TRUE(edit(1005)->isEnabled());
        EXPECT_EQ(dialog.findChild<QRadioButton*>(QStringLiteral("ctl1056"))->text(), "&All 4 pages");
        edit(1152)->setText("2");
        edit(1153)->setText("9");
        // Enter in an edit fits the range (to at most 4) and moves on; the dialog stays open.
        edit(1153)->setFocus();
        QTest::keyClick(edit(1153), Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(edit(1153)->text(), "4");
        edit(1153)->setFocus();
        edit(1153)->setText("3");
        edit(1152)->setFocus();
        QApplication::processEvents();
        // The preview shows the pages of the range.
        EXPECT_EQ(dialog.findChild<QPrintPreviewWidget*>(QStringLiteral("preview"))->pageCount(), 2);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ctl1")), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        return dialog.result() == QDialog::Accepted ? int(IDOK) : int(IDCANCEL);
    };
    Frame().Router().Execute(ID_PRINT_IMAGE);
    EXPECT_EQ(services.modalCount, 1);
    EXPECT_EQ(ReadPdfInfo(printers.output).pages, 2);
    // The name with its trailing blank, as the file holds it.
    EXPECT_NE(test::ReadFileBytes(Profile()).find("NAME=Workshop \n"), std::string::npos);
    EXPECT_EQ(view.m_printSettings.m_nZoomMode, kZoomActualSize);
    EXPECT_EQ(view.m_printSettings.m_nFromPage, 2);
    EXPECT_EQ(view.m_printSettings.m_nToPage, 3);
    EXPECT_EQ(view.m_printSettings.m_nMaxPage, 4);
    // Every page is the view's composition of the page's pixels.
    for (int p : {1, 2})
        EXPECT_TRUE(PageShowsTheView(RenderPage(printers.output, p), view)) << p;

    // The next print from the view's print command starts from a reset record with the stored name.
    services.onModal = [&](QDialog& d) {
        auto& dialog = dynamic_cast<CMyPrintDialog&>(d);
        dialog.show();
        QApplication::processEvents();
        EXPECT_TRUE(dialog.findChild<QLineEdit*>(QStringLiteral("ctl1172"))
                        ->text()
                        .startsWith(QString::fromStdString(ReadProfile("COMPANY", "NAME") + " --- FILE: ")));
        EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("ctl1165"))->currentIndex(), 1);
        return int(IDCANCEL);
    };
    std::filesystem::remove(printers.output);
    Frame().Router().Execute(ID_PRINT_IMAGE);
    // Cancel prints nothing.
    EXPECT_FALSE(std::filesystem::exists(printers.output));
}

TEST_F(PrintTest, MarginsThatDoNotFitKeepTheDialogOpen)
{
    ASSERT_TRUE(StartProgram());
    OpenLayer(SquaresLayer(300, 300, 300));
    services.onModal = [&](QDialog& d) {
        auto& dialog = dynamic_cast<CMyPrintDialog&>(d);
        dialog.show();
        QApplication::processEvents();
        auto edit = [&](int id) { return dialog.findChild<QLineEdit*>(QStringLiteral("ctl%1").arg(id)); };
        // The page is 8.264 inches wide: 4 + 4.5 do not fit, and the right margin gives way.
        edit(1000)->setText("4");
        edit(1001)->setText("4.5");
        edit(1001)->setFocus();
        QTest::keyClick(edit(1001), Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(edit(1000)->text(), "4");
        EXPECT_EQ(edit(1001)->text(), "0");
        // Not enough with the right margin alone: left, right and overlap all become 0.
        edit(1000)->setText("9");
        edit(1001)->setText("1");
        edit(1001)->setFocus();
        QTest::keyClick(edit(1001), Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(edit(1000)->text(), "0");
        EXPECT_EQ(edit(1001)->text(), "0");
        // Another printer of the list: the layout follows its page.
        auto* list = dialog.findChild<QComboBox*>(QStringLiteral("ctl1139"));
        EXPECT_EQ(list->count(), 2);
        list->setCurrentIndex(1);
        emit list->activated(1);
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("ctl1168"))->text(), "8.264 Inch x 11.694 Inch");
        return int(IDCANCEL);
    };
    Frame().Router().Execute(ID_FILE_PRINT);
    EXPECT_EQ(services.modalCount, 1);
    EXPECT_EQ(printers.selected, (std::vector<std::string>{"PDF", "PDF fine"}));
    EXPECT_FALSE(std::filesystem::exists(printers.output));
}

TEST_F(PrintTest, NoPrinterOrNoLayerStartsNoJob)
{
    ASSERT_TRUE(StartProgram());
    CMirelView& view = OpenLayer(SquaresLayer(100, 100, 300));
    printers.defaultName.clear();
    Frame().Router().Execute(ID_FILE_PRINT);
    Frame().Router().Execute(ID_FILE_PRINT_DIRECT);
    EXPECT_EQ(services.modalCount, 0);
    EXPECT_TRUE(services.messages.empty());
    EXPECT_FALSE(std::filesystem::exists(printers.output));
    printers.defaultName = "PDF";
    view.m_displayList.clear();
    EXPECT_FALSE(view.OnFilePrintDirect());
    EXPECT_FALSE(std::filesystem::exists(printers.output));
}

TEST_F(PrintTest, CommandLinePrintEndsWithoutAWindow)
{
    const std::string design = (root / "design.bmp").string();
    test::WriteDesign(design, 200, 120, 24, 5);
    struct Case {
        std::vector<std::string> arguments;
        std::string defaultPrinter;
        bool printed;
    };
    const Case cases[] = {
        {{"-p", design}, "PDF", true},
        {{"/p", design}, "PDF", true},
        {{"/pt", design, "PDF fine", "pdf", "file"}, "", true},
        {{"-pt", design, "No such printer"}, "PDF", false},
        {{"-p", design}, "", false},
        {{"-p", (root / "missing.bmp").string()}, "PDF", false},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(printers.output);
        printers.defaultName = c.defaultPrinter;
        services.messages.clear();
        EXPECT_FALSE(StartProgram(c.arguments));
        const bool shown = theApp.m_pMainWnd != nullptr && theApp.m_pMainWnd->isVisible();
        StopProgram();
        EXPECT_FALSE(shown) << c.arguments[0];
        EXPECT_EQ(exitStatus, c.printed ? 0 : 1) << c.arguments[0] << " " << c.defaultPrinter;
        EXPECT_EQ(std::filesystem::exists(printers.output), c.printed) << c.arguments[0];
        if (c.printed) {
            EXPECT_EQ(ReadPdfInfo(printers.output).pages, 1);
            EXPECT_EQ(RenderPage(printers.output, 1).size(), QSize(595, 842));
        }
    }
}

} // namespace
} // namespace corvale
