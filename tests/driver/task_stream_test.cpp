// The data stream's numbers against figures worked out by hand from the
// printer's documentation: the 'Z' count and the bytes of a pass of every
// mode of both builds, the ring of a wide job, the plug-in's padded blocks,
// which port a job uses, and when the first data goes out.
#include "library_fixture.h"

namespace corvale::testing {
namespace {

using emulator::Event;

class TaskStreamTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        ::setenv("LC_ALL", "C", 1);
    }

    int64_t StreamBytes() const { return int64_t(m_printer->Firmware().Job().receivedBytes); }
};

// Default head positions, a design 100 pixels wide. Twelve-head printer,
// three heads per colour: max X 1403 halved (modes 0, 1, 3, 5), 1402 with the
// distances evened (modes 2, 4), 2806 unhalved (mode 6); columns per phase
// (max X + 99) / xi + 1. Four-head printer: max X 497 (mode 6: 995).
struct ZCase {
    const char* library;
    PrinterModel printer;
    int mode;
    int z;            // records per pass: the total columns, in mode 6 the columns of one phase
    int bytesPerPass; // z records of 384 or 128 bytes
};
const ZCase kZCases[] = {
    {"R920A", PrinterModel::TwelveHead, 0, 1503, 577152},
    {"R920A", PrinterModel::TwelveHead, 1, 1503, 577152},
    {"R920A", PrinterModel::TwelveHead, 2, 1502, 576768},
    {"R920A", PrinterModel::TwelveHead, 3, 1503, 577152},
    {"R920A", PrinterModel::TwelveHead, 4, 1502, 576768},
    {"R920A", PrinterModel::TwelveHead, 5, 1503, 577152},
    {"R920A", PrinterModel::TwelveHead, 6, 1453, 557952},
    {"QXR580", PrinterModel::FourHead, 0, 597, 76416},
    {"QXR580", PrinterModel::FourHead, 1, 597, 76416},
    {"QXR580", PrinterModel::FourHead, 2, 598, 76544},
    {"QXR580", PrinterModel::FourHead, 3, 597, 76416},
    {"QXR580", PrinterModel::FourHead, 4, 598, 76544},
    {"QXR580", PrinterModel::FourHead, 5, 597, 76416},
    {"QXR580", PrinterModel::FourHead, 6, 548, 70144},
};

TEST_F(TaskStreamTest, RecordsAndBytesPerPassOfEveryModeOfBothBuilds)
{
    const Design design = MakeDesign(100, 40, 9);
    for (const ZCase& c : kZCases) {
        SCOPED_TRACE(::testing::Message() << c.library << " mode " << c.mode);
        WriteIni(c.library, {});
        StartPrinter(c.printer);
        Load(c.library);
        ASSERT_TRUE(PrintDesign(design, c.mode, false));
        const emulator::EmulatedJob& job = m_printer->Firmware().Job();
        EXPECT_EQ(job.recordsPerPass, c.z);
        EXPECT_EQ(int64_t(job.recordsPerPass) * job.recordBytes, c.bytesPerPass);
        // Every pass goes out whole; the stream ends within the block after the last.
        const int64_t passBytes = int64_t(job.passes) * c.bytesPerPass;
        EXPECT_GE(StreamBytes(), passBytes);
        EXPECT_LT(StreamBytes(), passBytes + 2 * 524288);
        m_library.Free();
    }
}

// A pass wider than a block: k = (bytes per pass - 1) / block size, and the
// ring max(10, 4k + 8) blocks of 524288 bytes. Twelve-head printer, one head
// per colour, mode 1, 5000 pixels: max X 1148, 6148 records of 384 bytes,
// 2360832 bytes, k = 4 over the USB device (524160-byte blocks): 24 blocks.
// Four-head printer, mode 0: 5497 records of 128 bytes, k = 1: 12 blocks.
TEST_F(TaskStreamTest, TheRingOfAWideJobGrowsWithItsPass)
{
    struct Case {
        const char* library;
        PrinterModel printer;
        int mode;
        uint32_t ringBytes;
    };
    const Case cases[] = {
        {"R920A", PrinterModel::TwelveHead, 1, 24u * 524288u},
        {"QXR580", PrinterModel::FourHead, 0, 12u * 524288u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        WriteIni(c.library, {{"HeadCounts", 0}});
        StartPrinter(c.printer);
        Load(c.library);
        m_library.SetMode(c.mode);
        ASSERT_EQ(m_library.StartTask(5000, 30), 1);
        m_library.CancelTask();
        EXPECT_TRUE(Messages().empty());
        EXPECT_EQ(uint32_t(m_printer->Firmware().RingBytes()), c.ringBytes);
        m_library.Free();
    }
}

// Over the transfer plug-in the twelve-head printer's blocks are 524288
// bytes: 1365 records of 384 bytes and 128 zero bytes (the printer checks
// them); the four-head printer's 4096 records fill the block.
TEST_F(TaskStreamTest, PluginBlocksOfTheTwelveHeadPrinterEndInZeroPadding)
{
    const Design design = MakeDesign(3000, 300, 12);
    for (const auto& [library, model] :
         {std::pair{"R920A", PrinterModel::TwelveHead}, std::pair{"QXR580", PrinterModel::FourHead}}) {
        SCOPED_TRACE(library);
        WriteIni(library, {{"HeadCounts", 2}});
        StartPrinter(model, {Fault::NoDevice});
        Load(library);
        ASSERT_TRUE(PrintDesign(design, 1, true));
        EXPECT_EQ(Violations(), "");
        int blocks = 0;
        for (const Event& e : m_printer->Firmware().Events())
            if (e.kind == Event::Block && e.code == 0) {
                EXPECT_EQ(e.size, 524288u);
                ++blocks;
            }
        ASSERT_GT(blocks, 3);
        const int records = model == PrinterModel::TwelveHead ? 1365 : 4096;
        const int recordBytes = model == PrinterModel::TwelveHead ? 384 : 128;
        EXPECT_EQ(StreamBytes(), int64_t(blocks) * records * recordBytes);
        m_library.Free();
    }
}

// With the USB device there, the job never loads the plug-in nor opens a
// serial line; without it, it uses both.
TEST_F(TaskStreamTest, TheUsbDeviceOpensSoThePluginIsNotTouched)
{
    const Design design = MakeDesign(200, 100, 13);
    for (bool usb : {true, false}) {
        SCOPED_TRACE(usb ? "usb" : "plug-in");
        WriteIni("R920A", {{"HeadCounts", 0}});
        if (usb)
            StartPrinter(PrinterModel::TwelveHead);
        else
            StartPrinter(PrinterModel::TwelveHead, {Fault::NoDevice});
        int plugins = 0, serials = 0;
        auto loadPlugin = g_hostLinks.loadPlugin;
        auto openSerial = g_hostLinks.openSerial;
        g_hostLinks.loadPlugin = [&, loadPlugin] {
            ++plugins;
            return loadPlugin();
        };
        g_hostLinks.openSerial = [&, openSerial](const std::string& name) {
            ++serials;
            return openSerial(name);
        };
        Load("R920A");
        ASSERT_TRUE(PrintDesign(design, 1, false));
        EXPECT_EQ(plugins, usb ? 0 : 1);
        EXPECT_EQ(serials, usb ? 0 : 1);
        int pluginCalls = 0;
        for (const Event& e : m_printer->Firmware().Events())
            pluginCalls += e.kind == Event::Plugin;
        EXPECT_EQ(pluginCalls > 0, !usb);
        m_library.Free();
    }
}

// The planes hold a pass's nozzle rows: 126 rows on the four-head printer in
// mode 0 (no lead-in, no offsets). Until the 126th row is in, the library
// asks for the next row and sends the printer no data and no release, only
// its status queries.
TEST_F(TaskStreamTest, NothingIsWrittenUntilThePlanesAreFull)
{
    WriteIni("QXR580", {});
    StartPrinter(PrinterModel::FourHead);
    Load("QXR580");
    m_library.SetMode(0);
    ASSERT_EQ(m_library.StartTask(6000, 400), 1);
    auto written = [&] {
        int n = 0;
        for (const Event& e : m_printer->Firmware().Events())
            n += e.kind == Event::Block || (e.kind == Event::Command && !e.bytes.empty() && e.bytes[0] == 0x59);
        return n;
    };
    std::vector<uint8_t> row(750, 0xFF);
    unsigned char* rows[4] = {row.data(), row.data(), row.data(), row.data()};
    for (int y = 0; y < 126; ++y) {
        ASSERT_EQ(m_library.CanWriteNext(), 1) << y;
        EXPECT_EQ(written(), 0) << y;
        ASSERT_EQ(m_library.WriteOne(rows), 1);
    }
    // Full: the first pass is cut and its blocks go out.
    for (int call = 0; call < 50 && written() == 0; ++call)
        m_library.CanWriteNext();
    EXPECT_GT(written(), 0);
    m_library.CancelTask();
    EXPECT_TRUE(Messages().empty());
}

} // namespace
} // namespace corvale::testing
