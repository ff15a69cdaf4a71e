// The print job with the real driver libraries, over their own sockets and
// terminal, into the emulated printer in real time: what the printer rebuilds
// from the stream is the design. Kept short: a piece of the sample design,
// once per library.
#include "print_job_fixture.h"

#include "app/printing/PlanePrintJob.h"
#include "emulator/EmulatorOptions.h"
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

class PrintToEmulator : public PrintJobTest {
protected:
    void SetUp() override
    {
        PrintJobTest::SetUp();
        theDriverModule.SetFolder(DRIVER_LIBRARY_DIR);
        ::setenv("QELUSB_DEVICE", (m_folder / "qelusb.sock").c_str(), 1);
        ::setenv("QEL_VELPA_DEVICE", (m_folder / "qelvelpa.sock").c_str(), 1);
        ::setenv("QEL_MESSAGE_LOG", (m_folder / "driver-messages.txt").c_str(), 1);
    }
    void TearDown() override
    {
        m_printer.Stop();
        for (const char* name : {"QELUSB_DEVICE", "QEL_VELPA_DEVICE", "QEL_MESSAGE_LOG", "QEL_COM1"})
            ::unsetenv(name);
        PrintJobTest::TearDown();
    }

    void StartPrinter(PrinterModel model)
    {
        EmulatorOptions options = EmulatorOptions::ForModel(model);
        options.bytesPerSecond = uint64_t(1) << 40;
        options.replyLatencyMs = 0;
        m_printer.Start(options, {(m_folder / "qelusb.sock").string(), (m_folder / "qelvelpa.sock").string(),
                                  true});
        ::setenv("QEL_COM1", m_printer.Server().SerialPath().c_str(), 1);
    }

    // A piece of the sample design: the printer takes a tenth of a second per
    // row in real time.
    void LoadSample()
    {
        constexpr int kX = 200, kY = 236, kWidth = 150, kHeight = 8;
        for (const char* colour : {"cyan", "magenta", "yellow", "black"}) {
            CRasterImage sample;
            sample.LoadFromFile(std::string(CORVALE_SOURCE_DIR) + "/samples/motif-" + colour + ".pcx");
            auto image = std::make_unique<CRasterImage>();
            image->CreateBlank(kWidth, kHeight, 1, 0xFFFFFF);
            std::vector<uint8_t> row(size_t(kWidth + 7) / 8);
            for (int y = 0; y < kHeight; ++y) {
                sample.GetPackedRowSpan(row.data(), kY + y, kX, kWidth);
                image->PutPackedRow(row.data(), y);
            }
            m_pointers.push_back(image.get());
            m_layers.push_back(std::move(image));
        }
    }

    std::string DriverMessages() const
    {
        std::ifstream in(m_folder / "driver-messages.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    CServedPrinter m_printer;
};

TEST_F(PrintToEmulator, TheSampleDesignPrintsAsDesignedThroughBothLibraries)
{
    struct Printer {
        const char* library;
        const CModelProfile* profile;
        PrinterModel emulated;
        int model;    // Printer menu index
        int mode;
        int coverage; // times each pixel is inked in that mode
    };
    const Printer printers[] = {
        {"R920A", &kR920A, PrinterModel::TwelveHead, kR920AModel, 0, 1},
        {"QXR580", &kQXR580, PrinterModel::FourHead, 0, 1, 2},
    };
    for (const Printer& p : printers) {
        SCOPED_TRACE(p.library);
        TearDown();
        SetUp();
        std::ofstream(m_folder / (std::string(p.library) + ".INI"))
            << "[Parameters]\nPrintMODE=" << p.mode << "\nBIDIRECTION=1\n";
        LoadSample();
        StartPrinter(p.emulated);
        CJobHost host;

        thePrintJob.SendToPrinter(Layers(), p.model);

        m_printer.Stop();
        EXPECT_EQ(services.MessageTexts(), Texts({IDS_PRINT_COMPLETED}));
        EXPECT_EQ(DriverMessages(), "");
        EXPECT_TRUE(m_printer.Firmware().Violations().empty());
        const auto printed = emulator::RebuildPlanes(
            m_printer.Firmware().Job(), m_printer.Firmware().Options(),
            PrintedGeometry(*p.profile, p.mode, true, Layers()[0]->GetWidth(), Layers()[0]->GetHeight()));
        EXPECT_EQ(printed.strayDots, 0);
        int64_t ink = 0, wrong = 0;
        for (int k = 0; k < 4; ++k) {
            for (int y = 0; y < printed.height; ++y) {
                for (int x = 0; x < printed.width; ++x) {
                    uint32_t value = 0;
                    Layers()[size_t(k)]->GetPixel(value, x, y);
                    ink += value != 0;
                    wrong += (value != 0) != printed.Dot(k, x, y);
                }
            }
        }
        EXPECT_GT(ink, 0);
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(printed.repeatedDots, ink * (p.coverage - 1));
        EXPECT_FALSE(theDriverModule.IsLoaded());
    }
}

TEST_F(PrintToEmulator, EscMidJobEndsTheJobAtThePrinter)
{
    std::ofstream(m_folder / "R920A.INI") << "[Parameters]\nPrintMODE=0\nBIDIRECTION=0\n";
    LoadSample();
    StartPrinter(PrinterModel::TwelveHead);
    CJobHost host;
    host.keys.assign(3, 'a');
    host.keys.push_back(CRecordingHost::kEsc);

    thePrintJob.SendToPrinter(Layers(), kR920AModel);

    m_printer.Stop();
    EXPECT_EQ(services.MessageTexts(), Texts({IDS_USER_BREAK, IDS_PRINT_CANCELED}));
    EXPECT_TRUE(m_printer.Firmware().Job().announced);
    EXPECT_TRUE(m_printer.Firmware().Job().endCommand);
    EXPECT_FALSE(theDriverModule.IsLoaded());
}

} // namespace
} // namespace corvale::test
