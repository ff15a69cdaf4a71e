// A slow or silent printer never holds the program: each reply has one
// deadline of ten seconds from its request, and the end command that follows
// a failed exchange waits only a short while. Measured on the virtual clock
// of the in-process printer, one export call at a time.
#include "library_fixture.h"

namespace corvale::testing {
namespace {

class Deadlines : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        ::setenv("LC_ALL", "C", 1);
    }

    // Virtual milliseconds the call took.
    template <class F> uint64_t Timed(F&& call, int& answer)
    {
        const uint64_t before = g_hostClock.NowMilliseconds();
        answer = call();
        return g_hostClock.NowMilliseconds() - before;
    }

    // Runs the job until the library stops it; the longest single call.
    uint64_t LongestCallUntilStopped(const Design& d)
    {
        uint64_t longest = 0;
        std::vector<uint8_t> row(size_t(d.stride), 0xC3);
        unsigned char* rows[4] = {row.data(), row.data(), row.data(), row.data()};
        for (int calls = 0; calls < 100000; ++calls) {
            int answer = 0;
            longest = std::max(longest, Timed([&] { return m_library.CanWriteNext(); }, answer));
            if (answer == -1)
                break;
            if (answer == 1 && m_library.WriteOne(rows) != 1)
                break;
        }
        return longest;
    }
};

constexpr uint64_t kReplyLimitMs = 10000;
// A call's own waits beside the exchange that fails: the status pause, one
// poll step, the short wait for the end command.
constexpr uint64_t kSlackMs = 2000;

TEST_F(Deadlines, ATricklingStatusReplyEndsTheCallAtTheDeadline)
{
    for (const auto& [library, model] :
         {std::pair{"R920A", PrinterModel::TwelveHead}, std::pair{"QXR580", PrinterModel::FourHead}}) {
        SCOPED_TRACE(library);
        WriteIni(library, {{"HeadCounts", 0}});
        CPrinterEmulator& printer = StartPrinter(model, {Fault::TricklingReply});
        // Status replies come a byte every three seconds: eighteen seconds for six.
        printer.Firmware().Options().faultCommand = 0x89;
        Load(library);
        const Design design = MakeDesign(200, 400, 5);
        m_library.SetMode(1);
        ASSERT_EQ(m_library.StartTask(design.width, design.height), 1);
        const uint64_t longest = LongestCallUntilStopped(design);
        EXPECT_GE(longest, kReplyLimitMs);
        EXPECT_LT(longest, kReplyLimitMs + kSlackMs);
        // The status exchange timed out; the end command went out, and its
        // reply, queued behind the rest of the trickle, was not waited for long.
        EXPECT_EQ(Messages(), (std::vector<std::string>{"5\tComm Timeout", "5\tComm Timeout"}));
        EXPECT_EQ(CommandsSent(0x09), 1);
        m_library.Free();
    }
}

TEST_F(Deadlines, APrinterThatFallsSilentMidJobHoldsOneCallForAboutTenSeconds)
{
    for (const auto& [library, model] :
         {std::pair{"R920A", PrinterModel::TwelveHead}, std::pair{"QXR580", PrinterModel::FourHead}}) {
        SCOPED_TRACE(library);
        const Design design = MakeDesign(200, 600, 8);
        // Into the job, then no command is answered any more, the end command neither.
        ASSERT_TRUE(StartAndWriteWhile(library, model, design, [](int y) { return y < 200; }));
        ASSERT_EQ(Messages(), std::vector<std::string>{});
        CPrinterEmulator& printer = *m_printer;
        printer.Firmware().Options().faults.insert(Fault::Silence);
        const uint64_t longest = LongestCallUntilStopped(design);
        EXPECT_GE(longest, kReplyLimitMs);
        EXPECT_LT(longest, kReplyLimitMs + kSlackMs);
        // The exchange's timeout and the end command's: both shown, the job over.
        EXPECT_EQ(Messages(), (std::vector<std::string>{"5\tComm Timeout", "5\tComm Timeout"}));
        EXPECT_EQ(m_library.CanWriteNext(), -1);
        EXPECT_EQ(Messages(), std::vector<std::string>{"14\tTask Not Started"});
        m_library.Free();
    }
}

} // namespace
} // namespace corvale::testing
