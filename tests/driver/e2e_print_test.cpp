// Both libraries print a design into the emulated printer for every mode,
// both directions, one and three heads per colour and both data paths; the
// printer's rebuilt planes must equal the design.
#include "library_fixture.h"

namespace corvale::testing {
namespace {

struct PrintSetup {
    const char* library;
    const CModelProfile* model;
    PrinterModel printer;
    int headCounts;
    bool usb;
};

// Times each dot is printed, by mode, on the four-head printer: "2 PASS" twice, "6-3 PASS" three times.
constexpr int kFourHeadCoverage[7] = {1, 2, 2, 3, 3, 4, 1};

int64_t InkDots(const Design& d)
{
    int64_t n = 0;
    for (int c = 0; c < 4; ++c)
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x)
                n += d.Dot(c, x, y);
    return n;
}

class EndToEnd : public LibraryTest {
protected:
    void PrintEveryMode(const PrintSetup& s)
    {
        const Design design = MakeDesign(61, 150, 7);
        for (int mode = 0; mode < 7; ++mode) {
            for (bool bidirectional : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << s.library << " heads " << s.headCounts + 1 << " mode " << mode
                             << (bidirectional ? " bidirectional" : "") << (s.usb ? " usb" : " plug-in"));
                // Head offsets and a backward compensation that the passes must undo.
                WriteIni(s.library, {{"HeadCounts", s.headCounts},
                                     {"SysBiComp2X", 6},
                                     {"SysBiComp4X", -4},
                                     {"SysGroupY2", 4},
                                     {"SysNozzle3Y", 6}});
                if (s.usb)
                    StartPrinter(s.printer);
                else
                    StartPrinter(s.printer, {Fault::NoDevice});
                Load(s.library);
                ASSERT_TRUE(PrintDesign(design, mode, bidirectional));
                EXPECT_TRUE(Messages().empty());
                EXPECT_EQ(Violations(), "");
                EXPECT_EQ(CommandsSent(0x09), 0);
                const auto printed = Printed(*s.model, mode, bidirectional, design.width, design.height);
                EXPECT_EQ(printed.strayDots, 0);
                // The four-head printer keeps its row pitch in modes 1 to 5: each
                // pass of the cycle lays the same dots down again.
                const int coverage = s.printer == PrinterModel::FourHead ? kFourHeadCoverage[mode] : 1;
                EXPECT_EQ(printed.repeatedDots, InkDots(design) * (coverage - 1));
                EXPECT_EQ(Differences(design, printed, {true, true, true, true}), 0);
                EXPECT_EQ(m_printer->Firmware().Job().bidirectional, bidirectional);
                m_library.Free();
            }
        }
    }
};

TEST_F(EndToEnd, TwelveHeadOneHeadPerColourOverUsb)
{
    PrintEveryMode({"R920A", &kR920A, PrinterModel::TwelveHead, 0, true});
}

TEST_F(EndToEnd, TwelveHeadThreeHeadsPerColourOverUsb)
{
    PrintEveryMode({"R920A", &kR920A, PrinterModel::TwelveHead, 2, true});
}

TEST_F(EndToEnd, TwelveHeadOneHeadPerColourThroughThePlugin)
{
    PrintEveryMode({"R920A", &kR920A, PrinterModel::TwelveHead, 0, false});
}

TEST_F(EndToEnd, TwelveHeadThreeHeadsPerColourThroughThePlugin)
{
    PrintEveryMode({"R920A", &kR920A, PrinterModel::TwelveHead, 2, false});
}

TEST_F(EndToEnd, FourHeadOverUsb)
{
    PrintEveryMode({"QXR580", &kQXR580, PrinterModel::FourHead, 0, true});
}

TEST_F(EndToEnd, FourHeadThroughThePlugin)
{
    PrintEveryMode({"QXR580", &kQXR580, PrinterModel::FourHead, 0, false});
}

// A real design is far wider than one transfer block holds: every pass then
// spans more than one block, and the releases and the ring must follow.
TEST_F(EndToEnd, WideDesignsWhosePassesSpanSeveralBlocks)
{
    const Design design = MakeDesign(5000, 160, 11);
    const PrintSetup setups[] = {
        {"R920A", &kR920A, PrinterModel::TwelveHead, 0, true},
        {"R920A", &kR920A, PrinterModel::TwelveHead, 0, false},
        {"QXR580", &kQXR580, PrinterModel::FourHead, 0, true},
        {"QXR580", &kQXR580, PrinterModel::FourHead, 0, false},
    };
    for (const PrintSetup& s : setups) {
        for (int mode : {1, 6}) {
            SCOPED_TRACE(::testing::Message()
                         << s.library << " mode " << mode << (s.usb ? " usb" : " plug-in"));
            WriteIni(s.library, {{"HeadCounts", s.headCounts}, {"SysBiComp2X", 6}});
            if (s.usb)
                StartPrinter(s.printer);
            else
                StartPrinter(s.printer, {Fault::NoDevice});
            Load(s.library);
            ASSERT_TRUE(PrintDesign(design, mode, true));
            EXPECT_TRUE(Messages().empty());
            EXPECT_EQ(Violations(), "");
            const emulator::EmulatedJob& job = m_printer->Firmware().Job();
            if (mode == 1) {
                EXPECT_GT(int64_t(job.recordsPerPass) * job.recordBytes,
                          int64_t(s.model->recordsPerBlock) * s.model->recordBytes);
            }
            // The printer prints only released passes: every pass is released
            // before the job completes, over either path.
            EXPECT_EQ(job.released, job.passes);
            const auto printed = Printed(*s.model, mode, true, design.width, design.height);
            EXPECT_EQ(printed.strayDots, 0);
            const int coverage = s.printer == PrinterModel::FourHead ? kFourHeadCoverage[mode] : 1;
            EXPECT_EQ(printed.repeatedDots, InkDots(design) * (coverage - 1));
            EXPECT_EQ(Differences(design, printed, {true, true, true, true}), 0);
            m_library.Free();
        }
    }
}

TEST_F(EndToEnd, NullRowsAndUnusedColoursPrintBlank)
{
    const Design design = MakeDesign(40, 60, 3);
    WriteIni("R920A", {{"HeadCounts", 0}, {"COLORKUSED", 0}});
    StartPrinter(PrinterModel::TwelveHead);
    Load("R920A");
    ASSERT_TRUE(PrintDesign(design, 1, false, true));
    EXPECT_TRUE(Messages().empty());
    const auto printed = Printed(kR920A, 1, false, design.width, design.height);
    EXPECT_EQ(printed.strayDots, 0);
    EXPECT_EQ(Differences(design, printed, {true, false, true, false}), 0);
}

} // namespace
} // namespace corvale::testing
