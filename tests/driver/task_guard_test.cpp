// The task exports' failure wrapper: every kind of failure, a running out of
// memory included, is shown as exactly one message, the export answers its
// failure value and no job is left.
#include "driver/DriverUi.h"
#include "recording_ui.h"
#include "driver/PrintTask.h"
#include "driver/libraries/TaskGuard.h"
#include "platform/Exceptions.h"
#include "platform/StringTable.h"
#include "resources/driver/DriverStrings.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvale {
namespace {

using testing::CRecordingUi;

// The driver UI and the language are global, so both are reset after each test. The UI pointer
// must be cleared in TearDown, as m_ui is destroyed with the fixture.
class TaskGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterDriverStrings();
        SetDriverUi(&m_ui);
    }
    void TearDown() override
    {
        SetDriverUi(nullptr);
        UseLocaleLanguage();
    }
    CRecordingUi m_ui;
};

// One failure: what the operation throws, the value the export must answer, and the message as
// code, tab and text.
struct GuardCase {
    const char* name;
    std::function<int()> operation;
    int failure;
    std::string shown;
};

TEST_F(TaskGuardTest, EveryKindOfFailureIsOneMessageAndTheFailureValue)
{
    SetLanguage(Language::English);
    const GuardCase cases[] = {
        {"memory exception",
         [] {
             // The return after the throw is never reached; it gives the lambda the int result
             // that std::function<int()> needs.
             throw CMemoryException();
             return 1;
         },
         -1, "0\tOut of memory."},
        {"allocation failure",
         [] {
             throw std::bad_alloc();
             return 1;
         },
         -1, "0\tOut of memory."},
        {"error code",
         [] {
             // A thrown int is the message code. The failure value is 0 here, which shows that the
             // wrapper answers the value it was given and not a fixed -1.
             throw 6;
             return 1;
         },
         0, "6\tComm Data Error"},
        {"unknown code",
         [] {
             // A code without a text of its own keeps its number and gets the general text.
             throw 4711;
             return 1;
         },
         -1, "4711\tSystem Error"},
        {"anything else",
         [] {
             throw std::runtime_error("x");
             return 1;
         },
         -1, "9\tSystem Error"},
        {"no job to write to",
         [] {
             // Here the error comes from the print task itself, as no job was started.
             const unsigned char* const blank[4] = {};
             thePrintTask.WriteRow(blank);
             return 1;
         },
         -1, "14\tTask Not Started"},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.shown.clear();
        EXPECT_EQ(GuardedTask(c.operation, c.failure), c.failure);
        EXPECT_EQ(m_ui.shown, std::vector<std::string>{c.shown});
        EXPECT_FALSE(thePrintTask.IsStarted());
    }

    // A file failure shows its own text, or "System Error" without one.
    const CFileException file(CFileException::diskFull, "plane.tmp");
    std::string text;
    const std::string expected =
        file.GetErrorMessage(text) && !text.empty() ? "0\t" + text : "9\tSystem Error";
    m_ui.shown.clear();
    EXPECT_EQ(GuardedTask([&]() -> int { throw file; }, -1), -1);
    EXPECT_EQ(m_ui.shown, std::vector<std::string>{expected});

    // Without a failure the operation's own answer passes, and nothing is shown.
    m_ui.shown.clear();
    EXPECT_EQ(GuardedTask([] { return 0; }, -1), 0);
    EXPECT_TRUE(m_ui.shown.empty());
}

TEST_F(TaskGuardTest, OutOfMemoryInBothLanguages)
{
    SetLanguage(Language::Chinese);
    // The text is looked up when the failure is shown, so the same error follows the language set
    // just before it.
    EXPECT_EQ(GuardedTask([]() -> int { throw std::bad_alloc(); }, -1), -1);
    SetLanguage(Language::English);
    EXPECT_EQ(GuardedTask([]() -> int { throw std::bad_alloc(); }, -1), -1);
    EXPECT_EQ(m_ui.shown, (std::vector<std::string>{"0\t内存不足。", "0\tOut of memory."}));
}

} // namespace
} // namespace corvale
