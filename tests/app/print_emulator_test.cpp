// The sample design opened with File > Open and printed with the print button of
// the running program through the real driver libraries, over their own
// sockets and terminal, into the emulated printer in real time: what the
// printer rebuilds from the stream is the document. Kept short: a piece of the
// sample design, once per library.
#include "printing_fixture.h"

#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "emulator/EmulatorOptions.h"
#include "engine/formats/ImageFile.h"
#include "resources/app/AppStrings.h"
#include "resources/engine/EngineStrings.h"
#include "tests/driver/printed_geometry.h"
#include "tests/emulator/served_printer.h"

namespace corvale::test {
namespace {

using corvale::testing::CServedPrinter;
using corvale::testing::PrintedGeometry;
using emulator::EmulatorOptions;
using emulator::PrinterModel;

// Drives the running program against an emulated printer and compares what arrives with the
// document. A piece of the sample design is saved as layer files, opened through the menu and
// printed with the button; the emulator then rebuilds the planes from the stream. The ini file,
// the model in the profile and the printer's sockets are in place before StartProgram, and the
// printer is stopped before its job is read. Other tests cancel with Esc, print without a library,
// and change the mode in the library's own dialog.
class PrintToEmulator : public PrintingAppTest {
protected:
    void SetUp() override
    {
        PrintingAppTest::SetUp();
        // The program's own folder, where the build puts the libraries.
        theDriverModule.SetFolder(CORVALE_PROGRAM_DIR);
        ::setenv("QELUSB_DEVICE", (root / "qelusb.sock").c_str(), 1);
        ::setenv("QEL_VELPA_DEVICE", (root / "qelvelpa.sock").c_str(), 1);
        ::setenv("QEL_MESSAGE_LOG", (root / "driver-messages.txt").c_str(), 1);
    }
    void TearDown() override
    {
        PrintingAppTest::TearDown();
        // Runs even when a test has already stopped the printer or never started one, so Stop must
        // accept both. The variables are removed because they belong to the whole process and
        // would reach later tests.
        m_printer.Stop();
        for (const char* name : {"QELUSB_DEVICE", "QEL_VELPA_DEVICE", "QEL_MESSAGE_LOG", "QEL_COM1"})
            ::unsetenv(name);
    }

    void StartPrinter(PrinterModel model)
    {
        EmulatorOptions options = EmulatorOptions::ForModel(model);
        // About a million million bytes a second, so the link adds no noticeable delay.
        options.bytesPerSecond = uint64_t(1) << 40;
        options.replyLatencyMs = 0;
        // These socket paths must be the ones SetUp put in the environment. The serial path is
        // asked of the running server, so QEL_COM1 is set only after it starts.
        m_printer.Start(options, {(root / "qelusb.sock").string(), (root / "qelvelpa.sock").string(), true});
        ::setenv("QEL_COM1", m_printer.Server().SerialPath().c_str(), 1);
    }

    // A piece of the sample design, saved as four layer files and their group
    // file and opened with File > Open: the printer takes a tenth of a second
    // and more per row in real time.
    CMirelDoc* OpenSamplePiece()
    {
        constexpr int kX = 200, kY = 236, kWidth = 150, kHeight = 8;
        std::string group = "[GENERAL]\nLayerCount=4\n";
        int k = 0;
        for (const char* colour : {"cyan", "magenta", "yellow", "black"}) {
            CRasterImage sample;
            sample.LoadFromFile(std::string(CORVALE_SOURCE_DIR) + "/samples/motif-" + colour + ".pcx");
            CRasterImage piece;
            piece.CreateBlank(kWidth, kHeight, 1, 0xFFFFFF);
            // 150 pixels need (150 + 7) / 8 = 19 bytes, the last with two bits unused.
            std::vector<uint8_t> row(size_t(kWidth + 7) / 8);
            for (int y = 0; y < kHeight; ++y) {
                sample.GetPackedRowSpan(row.data(), kY + y, kX, kWidth);
                piece.PutPackedRow(row.data(), y);
            }
            const std::string name = std::string("piece-") + colour + ".pcx";
            CImageFile().SaveImage((root / name).string(), piece, FILE_TYPE_PCX);
            // The number is raised before use, so the sections run from Layer1 to Layer4. The name
            // has no folder, as the group file lies beside the layer files.
            group += "[Layer" + std::to_string(++k) + "]\nfile=" + name + "\n";
        }
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the menu opens it.
        std::ofstream(root / "piece.group") << group;
        services.fileChoices = {(root / "piece.group").string()};
        ClickMenuItem("menuFile", ID_FILE_OPEN);
        CMirelDoc* document = theHelper.GetViewDocument(nullptr);
        // Not an ASSERT, which cannot be used in a function that returns a value; callers check
        // for null themselves.
        EXPECT_NE(document, nullptr);
        if (document != nullptr) {
            EXPECT_EQ(document->m_nLayerCount, 4);
        }
        return document;
    }

    void WriteDriverIni(const char* library, int mode, bool bidirectional)
    {
        std::ofstream(profileDir / (std::string(library) + ".INI"))
            << "[Parameters]\nPrintMODE=" << mode << "\nBIDIRECTION=" << (bidirectional ? 1 : 0) << "\n";
    }

    std::string DriverMessages() const
    {
        std::ifstream in(root / "driver-messages.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    void PressPrint()
    {
        Frame().Router().UpdateAll();
        ASSERT_TRUE(PrintButton()->isEnabled());
        // Returns only when the job is over, which is why the tests can check the result right
        // after it.
        QTest::mouseClick(PrintButton(), Qt::LeftButton);
    }

    CServedPrinter m_printer;
};

TEST_F(PrintToEmulator, TheDesignPrintsAsDesignedThroughBothLibraries)
{
    struct Printer {
        const char* library;
        const CModelProfile* profile;
        PrinterModel emulated;
        int model; // Printer menu index
        int mode;
        int coverage; // times each pixel is inked in that mode
    };
    // The second printer's mode inks each pixel twice, which shows up below as repeated dots.
    const Printer printers[] = {
        {"R920A", &kR920A, PrinterModel::TwelveHead, kR920AModel, 0, 1},
        {"QXR580", &kQXR580, PrinterModel::FourHead, 0, 1, 2},
    };
    for (const Printer& p : printers) {
        SCOPED_TRACE(p.library);
        WriteDriverIni(p.library, p.mode, true);
        WriteProfile("Printer", "Model", std::to_string(p.model));
        StartPrinter(p.emulated);
        ASSERT_TRUE(StartProgram());
        CMirelDoc* document = OpenSamplePiece();
        ASSERT_NE(document, nullptr);

        PressPrint();

        m_printer.Stop();
        EXPECT_EQ(services.MessageTexts(), std::vector<std::string>{LoadString(IDS_PRINT_COMPLETED)});
        // Cleared so that the second printer's messages are compared on their own.
        services.messages.clear();
        EXPECT_EQ(DriverMessages(), "");
        EXPECT_TRUE(m_printer.Firmware().Violations().empty());
        const int width = document->m_layers[0]->GetWidth();
        const int height = document->m_layers[0]->GetHeight();
        // Takes the mode written to the ini file, so the dots are placed by the layout the job was
        // printed with.
        const auto printed = emulator::RebuildPlanes(m_printer.Firmware().Job(), m_printer.Firmware().Options(),
                                                     PrintedGeometry(*p.profile, p.mode, true, width, height));
        EXPECT_EQ(printed.strayDots, 0);
        int64_t ink = 0, wrong = 0;
        for (int k = 0; k < 4; ++k) {
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    uint32_t value = 0;
                    document->m_layers[size_t(k)]->GetPixel(value, x, y);
                    ink += value != 0;
                    // Counts missing and extra dots alike, with layer k against plane k.
                    wrong += (value != 0) != printed.Dot(k, x, y);
                }
            }
        }
        // A blank piece would pass the comparison without proving anything.
        EXPECT_GT(ink, 0);
        EXPECT_EQ(wrong, 0);
        // The first hit on a pixel is not a repeat: coverage 1 expects none, coverage 2 expects
        // one for each inked pixel.
        EXPECT_EQ(printed.repeatedDots, ink * (p.coverage - 1));
        EXPECT_FALSE(theDriverModule.IsLoaded());
        // Ends this run so that the next printer starts with its own ini file and model; document
        // must not be used after it.
        StopProgram();
    }
}

TEST_F(PrintToEmulator, EscMidJobEndsTheJobAtThePrinter)
{
    WriteDriverIni("R920A", 0, false);
    WriteProfile("Printer", "Model", std::to_string(kR920AModel));
    StartPrinter(PrinterModel::TwelveHead);
    ASSERT_TRUE(StartProgram());
    ASSERT_NE(OpenSamplePiece(), nullptr);
    // Esc from the keyboard once the progress bar passes a third.
    QTimer watch;
    // Limits the test to one key press, as the timer goes on firing.
    bool pressed = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* bar = Frame().StatusBar()->findChild<QProgressBar*>();
        if (!pressed && bar != nullptr && bar->isVisible() && bar->value() > 33) {
            pressed = true;
            QTest::keyClick(&Frame(), Qt::Key_Escape);
        }
    });
    // Started before the click because PressPrint does not return until the job ends; an interval
    // of 0 fires whenever events are processed.
    watch.start(0);

    PressPrint();

    m_printer.Stop();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(services.MessageTexts(),
              (std::vector<std::string>{LoadString(IDS_USER_BREAK), LoadString(IDS_PRINT_CANCELED)}));
    // The printer is told of the end even though nothing is printed, so the cancelled job is not
    // left open.
    EXPECT_TRUE(m_printer.Firmware().Job().announced);
    EXPECT_TRUE(m_printer.Firmware().Job().endCommand);
    EXPECT_FALSE(m_printer.Firmware().Job().printed);
    EXPECT_FALSE(theDriverModule.IsLoaded());
}

TEST_F(PrintToEmulator, AMissingLibraryIsReportedAndTheJobCancelled)
{
    WriteProfile("Printer", "Model", "1"); // R710A.so is not built
    ASSERT_TRUE(StartProgram());
    ASSERT_NE(OpenSamplePiece(), nullptr);
    // The missing library matters only from here: the program starts and opens the design without
    // it.
    PressPrint();
    EXPECT_EQ(services.MessageTexts(), (std::vector<std::string>{LoadString(IDS_PRINTER_NOT_INSTALLED),
                                                                 LoadString(IDS_PRINT_CANCELED)}));
    EXPECT_FALSE(theDriverModule.IsLoaded());
}

TEST_F(PrintToEmulator, FilePrintSetupShowsTheLibrarysOwnDialogAndOkReachesItsIniFile)
{
    const struct {
        const char* library;
        int model;
        bool heads;
    } printers[] = {{"R920A", kR920AModel, true}, {"QXR580", 0, false}};
    for (const auto& p : printers) {
        SCOPED_TRACE(p.library);
        // Starts at mode 0, so two steps down in the list give mode 2, and the 2 found in the file
        // must come from the dialog.
        WriteDriverIni(p.library, 0, false);
        WriteProfile("Printer", "Model", std::to_string(p.model));
        ASSERT_TRUE(StartProgram());
        bool shown = false;
        int tries = 0;
        QTimer watch;
        // Polls because ClickMenuItem blocks while the modal dialog is open; the lambda then runs
        // inside the dialog's event loop.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (++tries > 5000)
                watch.stop();
            if (dialog == nullptr || dialog->windowTitle() != "Print Setup")
                return;
            // Stopped first so that another tick cannot repeat the key presses.
            watch.stop();
            shown = true;
            EXPECT_EQ(dialog->findChild<QWidget*>("ctl4027") != nullptr, p.heads);
            auto* modes = dialog->findChild<QComboBox*>("ctl6004");
            auto* ok = dialog->findChild<QPushButton*>("ctl6007");
            ASSERT_NE(modes, nullptr);
            ASSERT_NE(ok, nullptr);
            modes->setFocus();
            QTest::keyClick(modes, Qt::Key_Down);
            QTest::keyClick(modes, Qt::Key_Down);
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        watch.start(1);
        ClickMenuItem("menuFile", ID_PRINT_SETUP);
        // The checks on the dialog's controls run only if it appeared, so that is checked too.
        EXPECT_TRUE(shown);
        // Read while the program still runs, so the file cannot owe its new mode to the shutdown.
        std::ifstream ini(profileDir / (std::string(p.library) + ".INI"));
        const std::string text((std::istreambuf_iterator<char>(ini)), {});
        EXPECT_NE(text.find("PrintMODE=2"), std::string::npos) << text;
        EXPECT_TRUE(services.messages.empty());
        EXPECT_EQ(DriverMessages(), "");
        StopProgram();
    }
}

} // namespace
} // namespace corvale::test
