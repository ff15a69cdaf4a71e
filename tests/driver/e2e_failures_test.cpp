// Every failure a job can meet, injected by the emulated printer: the user
// sees exactly one message (two when the end command fails as well), the
// export returns its failure value, the end command goes out only for an
// announced job, and the next task call finds no job.
#include "library_fixture.h"

namespace corvale::testing {
namespace {

// One row of the table below. endCommand and startFails are never both true in it: the end command
// is expected only once StartTask has succeeded, and even then not when the printer ended the job
// itself.
struct FailureCase {
    const char* name;
    const char* library;
    std::vector<Fault> faults;
    int faultCommand;          // -1: every command
    int mode;                  // print mode of the job
    std::vector<int> messages; // codes shown, in order
    bool endCommand;           // 0x09 reached the printer
    bool startFails;           // QelStartTask answers 0
};

// The rows must name their library through these two constants, because the test tells the
// printers apart by comparing the pointers, not the text. A literal spelled out in a row could
// have another address and be given the twelve-head printer.
const char* const kTwelve = "R920A";
const char* const kFour = "QXR580";

TEST_F(LibraryTest, EveryFailureIsShownOnceAndEndsTheTask)
{
    ::setenv("LC_ALL", "C", 1);
    // Codes depend on the library as well as the fault: the same HealthFails gives 18 on the
    // twelve-head library and 19 on the four-head one. The last row limits Silence to command
    // 0x09, so the start still succeeds; the failed write then shows 16 and the unanswered end
    // command adds 5.
    const FailureCase cases[] = {
        {"mode out of range", kTwelve, {}, -1, 9, {12}, false, true},
        {"no device, no serial port", kTwelve, {Fault::NoDevice, Fault::NoSerial}, -1, 1, {3}, false, true},
        {"USB 1.1", kTwelve, {Fault::SlowBus}, -1, 1, {19}, false, true},
        {"unknown printer", kTwelve, {Fault::WrongIdentity}, -1, 1, {10}, false, true},
        {"unknown printer, four-head", kFour, {Fault::WrongIdentity}, -1, 1, {10}, false, true},
        {"announce refused with zeros", kTwelve, {Fault::AnnounceZeros}, -1, 1, {15}, false, true},
        {"serial announce refused with 0xFF",
         kTwelve,
         {Fault::NoDevice, Fault::AnnounceOnes},
         -1,
         1,
         {12},
         false,
         true},
        {"silent printer", kTwelve, {Fault::Silence}, -1, 1, {5}, false, true},
        {"bad checksums", kTwelve, {Fault::BadChecksum}, -1, 1, {6}, false, true},
        {"ring refused", kTwelve, {Fault::RingFails}, -1, 1, {2}, false, true},
        {"block write fails", kTwelve, {Fault::WriteFails}, -1, 1, {16}, true, false},
        {"status query fails", kTwelve, {Fault::HealthFails}, -1, 1, {18}, true, false},
        {"status query fails, four-head", kFour, {Fault::HealthFails}, -1, 1, {19}, true, false},
        {"printer ends the job early", kTwelve, {Fault::EarlyEnd}, -1, 1, {16}, false, false},
        {"plug-in refuses to start",
         kTwelve,
         {Fault::NoDevice, Fault::PluginStartRefused},
         -1,
         1,
         {7},
         true,
         false},
        {"plug-in refuses to continue",
         kFour,
         {Fault::NoDevice, Fault::PluginContinueRefused},
         -1,
         1,
         {8},
         true,
         false},
        {"progress ahead of the data",
         kTwelve,
         {Fault::NoDevice, Fault::ProgressAhead},
         -1,
         1,
         {8},
         true,
         false},
        {"end command unanswered too",
         kTwelve,
         {Fault::WriteFails, Fault::Silence},
         0x09,
         1,
         {16, 5},
         true,
         false},
    };
    const Design design = MakeDesign(30, 40, 5);
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool four = c.library == kFour;
        WriteIni(c.library, {{"HeadCounts", 0}});
        CPrinterEmulator& printer = StartPrinter(four ? PrinterModel::FourHead : PrinterModel::TwelveHead);
        // The faults go in after the printer is started but before the library is loaded, so they
        // already hold when StartTask makes its first contact.
        for (Fault f : c.faults)
            printer.Options().faults.insert(f);
        printer.Options().faultCommand = c.faultCommand;
        Load(c.library);
        // Reading the messages also clears them, so the count checked below covers only the start
        // and the job.
        Messages();

        m_library.SetMode(c.mode);
        // Mode 9 passes through SetMode and is refused here, at the start.
        const int started = m_library.StartTask(design.width, design.height);
        EXPECT_EQ(started, c.startFails ? 0 : 1);
        if (started == 1) {
            EXPECT_FALSE(RunJob(design));
        }
        std::vector<std::string> shown = Messages();
        // This must be an ASSERT: the loop below indexes c.messages by the position in shown.
        ASSERT_EQ(shown.size(), c.messages.size());
        // Only the code in front of the tab is compared, so "16\t..." matches 16 whatever the text
        // says.
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(shown[i].substr(0, shown[i].find('\t')), std::to_string(c.messages[i]));
        EXPECT_EQ(CommandsSent(0x09) > 0, c.endCommand);
        // A bad mode is refused before the library contacts the printer, so not even an identity
        // query is recorded.
        if (c.mode == 9) {
            EXPECT_TRUE(printer.Firmware().Events().empty());
        }

        // The task is over: the next call finds none, and cancelling sends nothing.
        const size_t events = printer.Firmware().Events().size();
        EXPECT_EQ(m_library.CanWriteNext(), -1);
        EXPECT_EQ(m_library.CancelTask(), 1);
        // Two calls but one message: CanWriteNext reports the absent task, while CancelTask
        // answers 1 silently.
        EXPECT_EQ(Messages(), std::vector<std::string>{"14\tTask Not Started"});
        EXPECT_EQ(printer.Firmware().Events().size(), events);
        m_library.Free();
    }
}

TEST_F(LibraryTest, MessagesAreTheLibrarysOwnInBothLanguages)
{
    WriteIni("R920A", {});
    StartPrinter(PrinterModel::TwelveHead);
    ::setenv("LC_ALL", "zh_CN.UTF-8", 1);
    // LC_ALL is set before each load, so the expected language does not depend on when the library
    // reads it.
    Load("R920A");
    EXPECT_EQ(m_library.CanWriteNext(), -1);
    EXPECT_EQ(Messages(), std::vector<std::string>{"14\t任务未启动"});
    m_library.Free();
    ::setenv("LC_ALL", "C", 1);
    WriteIni("QXR580", {});
    Load("QXR580");
    // The check for a running task comes before any use of the rows, so the null pointer is
    // harmless here and the answer is -1 with message 14.
    EXPECT_EQ(m_library.WriteOne(nullptr), -1);
    EXPECT_EQ(Messages(), std::vector<std::string>{"14\tTask Not Started"});
}

} // namespace
} // namespace corvale::testing
