// Print task behaviour seen through a loaded library: size refusals before
// any port opens, a row without room, a cancelled job, the block size of each
// job's port, and the job log.
#include "library_fixture.h"

namespace corvale::testing {
namespace {

class TaskJobTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        ::setenv("LC_ALL", "C", 1);
    }
};

TEST_F(TaskJobTest, SizesThatCannotPrintAreRefusedBeforeAnyPortOpens)
{
    WriteIni("R920A", {});
    CPrinterEmulator& printer = StartPrinter(PrinterModel::TwelveHead);
    Load("R920A");
    const std::pair<int, int> sizes[] = {{-1, 10}, {10, -1}, {0, 10}, {10, 0}, {0, 0}, {1 << 21, 10}, {INT32_MAX, 1}};
    for (auto [width, height] : sizes) {
        SCOPED_TRACE(::testing::Message() << width << " x " << height);
        EXPECT_EQ(m_library.StartTask(width, height), 0);
        EXPECT_EQ(Messages(), std::vector<std::string>{"9\tSystem Error"});
    }
    EXPECT_TRUE(printer.Firmware().Events().empty());
    EXPECT_EQ(m_library.CanWriteNext(), -1);
    EXPECT_EQ(Messages(), std::vector<std::string>{"14\tTask Not Started"});
}

TEST_F(TaskJobTest, ARowWithoutRoomIsRefusedNotOverrun)
{
    WriteIni("QXR580", {});
    StartPrinter(PrinterModel::FourHead);
    Load("QXR580");
    m_library.SetMode(0);
    ASSERT_EQ(m_library.StartTask(100, 1000), 1);
    ASSERT_EQ(m_library.CanWriteNext(), 1);
    std::vector<uint8_t> row(16, 0xFF);
    unsigned char* rows[4] = {row.data(), row.data(), row.data(), row.data()};
    int accepted = 0;
    while (accepted < 1000 && m_library.WriteOne(rows) == 1)
        ++accepted;
    // Room for one pass's nozzle rows, no more.
    EXPECT_GT(accepted, 0);
    EXPECT_LE(accepted, 126);
    EXPECT_EQ(Messages(), std::vector<std::string>{"9\tSystem Error"});
    EXPECT_EQ(CommandsSent(0x09), 1);
    EXPECT_EQ(m_library.WriteOne(rows), -1);
    EXPECT_EQ(Messages(), std::vector<std::string>{"14\tTask Not Started"});
}

TEST_F(TaskJobTest, CancellingARunningJobEndsItOnceAndTheNextJobStartsClean)
{
    const Design design = MakeDesign(1500, 600, 2);
    for (const auto& [library, model] :
         {std::pair{"R920A", PrinterModel::TwelveHead}, std::pair{"QXR580", PrinterModel::FourHead}}) {
        SCOPED_TRACE(library);
        // Into the job until passes are out, then the user's cancel.
        ASSERT_TRUE(StartAndWriteWhile(library, model, design,
                                       [&](int y) { return y + 1 < design.height && CommandsSent(0x59) == 0; }));
        ASSERT_GT(CommandsSent(0x59), 0);
        EXPECT_EQ(m_library.CancelTask(), 1);
        EXPECT_EQ(CommandsSent(0x09), 1);
        EXPECT_EQ(m_library.CancelTask(), 1);
        EXPECT_EQ(CommandsSent(0x09), 1);
        EXPECT_TRUE(Messages().empty());
        std::vector<uint8_t> row(size_t(design.stride), 0xA5);
        unsigned char* rows[4] = {row.data(), row.data(), row.data(), row.data()};
        EXPECT_EQ(m_library.WriteOne(rows), -1);
        EXPECT_EQ(Messages(), std::vector<std::string>{"14\tTask Not Started"});

        // The same load prints the next job whole.
        ASSERT_TRUE(PrintDesign(design, 1, false));
        EXPECT_TRUE(Messages().empty());
        EXPECT_EQ(CommandsSent(0x09), 1);
        const auto printed = Printed(model == PrinterModel::FourHead ? kQXR580 : kR920A, 1, false,
                                     design.width, design.height);
        EXPECT_EQ(printed.strayDots, 0);
        EXPECT_EQ(Differences(design, printed, {true, true, true, true}), 0);
        m_library.Free();
    }
}

// A job started while another is open: the open one gets its end command
// before the printer sees the next identification, and the next prints whole.
TEST_F(TaskJobTest, StartingAJobWhileOneIsOpenEndsTheOpenOneFirst)
{
    const Design design = MakeDesign(300, 200, 4);
    for (const auto& [library, model] :
         {std::pair{"R920A", PrinterModel::TwelveHead}, std::pair{"QXR580", PrinterModel::FourHead}}) {
        SCOPED_TRACE(library);
        ASSERT_TRUE(StartAndWriteWhile(library, model, design, [](int y) { return y < 20; }));
        ASSERT_TRUE(PrintDesign(design, 1, false));
        EXPECT_TRUE(Messages().empty());
        // The first job was abandoned, which the printer notes; never an identify inside it.
        EXPECT_EQ(Violations().find("identify during a job"), std::string::npos) << Violations();
        std::vector<uint8_t> order;
        for (const auto& p : m_printer->Firmware().Commands())
            if (p[0] == 0x87 || p[0] == 0x09 || p[0] == 0x08)
                order.push_back(p[0]);
        EXPECT_EQ(order, (std::vector<uint8_t>{0x87, 0x08, 0x09, 0x87, 0x08}));
        const auto printed = Printed(model == PrinterModel::FourHead ? kQXR580 : kR920A, 1, false,
                                     design.width, design.height);
        EXPECT_EQ(Differences(design, printed, {true, true, true, true}), 0);
        m_library.Free();
    }
}

TEST_F(TaskJobTest, APluginJobAfterAUsbJobInOneLoadPrintsTheDesign)
{
    // Long enough that the ring of slots is gone round more than once.
    const Design design = MakeDesign(400, 1200, 9);
    WriteIni("R920A", {{"HeadCounts", 0}});
    StartPrinter(PrinterModel::TwelveHead);
    Load("R920A");
    ASSERT_TRUE(PrintDesign(design, 5, true));
    // The same load, now with the printer on the plug-in and serial port only.
    CPrinterEmulator& printer = StartPrinter(PrinterModel::TwelveHead, {Fault::NoDevice});
    ASSERT_TRUE(PrintDesign(design, 5, true));
    EXPECT_GT(printer.PluginCalls(), 0);
    int blocks = 0;
    for (const auto& e : printer.Firmware().Events())
        blocks += e.kind == emulator::Event::Block;
    EXPECT_GT(blocks, 12);
    EXPECT_TRUE(Messages().empty());
    const auto printed = Printed(kR920A, 5, true, design.width, design.height);
    EXPECT_EQ(printed.strayDots, 0);
    EXPECT_EQ(printed.repeatedDots, 0);
    EXPECT_EQ(Differences(design, printed, {true, true, true, true}), 0);
}

TEST_F(TaskJobTest, TheJobLogIsWrittenOnlyWhereItIsNamed)
{
    const Design design = MakeDesign(20, 20, 1);
    WriteIni("R920A", {});
    StartPrinter(PrinterModel::TwelveHead, {Fault::EarlyEnd});
    Load("R920A");
    EXPECT_FALSE(PrintDesign(design, 1, false));
    EXPECT_EQ(Messages(), std::vector<std::string>{"16\tCancel Task"});

    const auto log = m_folder / "job.log";
    ::setenv("QEL_JOB_LOG", log.c_str(), 1);
    EXPECT_FALSE(PrintDesign(design, 1, false));
    ::unsetenv("QEL_JOB_LOG");
    std::ifstream in(log);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_TRUE(line.find("\t Total") != std::string::npos) << line;
    EXPECT_FALSE(std::getline(in, line));
}

} // namespace
} // namespace corvale::testing
