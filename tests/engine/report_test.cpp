/*
 * Checks the path from a failure to the text the user sees. String ids are looked up in the
 * current language, the reporters turn an exception or an id into one message, and RunGuarded
 * catches what its callable throws and reports it. Messages end up in the recording host, from
 * which Shown takes them one at a time. The language is shared by all tests in the program, so a
 * test that sets it must put it back.
 */
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ErrorReport.h"
#include "platform/StringTable.h"
#include "progress_recording_host.h"

using namespace corvale;

namespace {

// Pins English because most expected texts are English. TearDown also undoes a switch to Chinese
// made inside a test. googletest builds a new fixture for each test, so no messages carry over.
class Report : public ::testing::Test {
protected:
    void SetUp() override { SetLanguage(Language::English); }
    void TearDown() override { UseLocaleLanguage(); }

    // The one message that reporting showed.
    std::string Shown()
    {
        // A fatal ASSERT cannot be used in a function that returns a value. The check therefore
        // goes on, and the next line guards against an empty list.
        EXPECT_EQ(host.messages.size(), 1u);
        std::string text = host.messages.empty() ? "" : host.messages.front();
        // Emptying the list lets the next call count only the report made since this one.
        host.messages.clear();
        return text;
    }

    CRecordingHost host;
};

// An exception whose text the test chooses. An empty text makes GetErrorMessage return false,
// which is how the tests reach the fallback message.
class CTextException : public CException {
public:
    explicit CTextException(std::string text) : m_strText(std::move(text)) {}
    bool GetErrorMessage(std::string& text) const override
    {
        text = m_strText;
        return !m_strText.empty();
    }
    std::string m_strText;
};

} // namespace

// Uses no fixture, so it has no host, and it sets and restores the language itself.
TEST(EngineStrings, EveryIdHasBothTextsWithoutRegistering)
{
    // Runs first and registers nothing: linking the reporters is enough.
    const struct {
        int id;
        const char* english;
    } quoted[] = {
        {46, "Rotate..."},
        {47, "Zoom"},
        {75, "%s %3d %% Complete  "},
        {76, " %3d %% Complete  "},
        {57347, "System Error"},
        {57349, "FILE TYPE ERROR"},
        {57350, "OUT OF MEMORY"},
        {57366, "File Error"},
        {57367, "NOT  SUPPORT SUCH FORMAT"},
        {57368, "FILE  BAD DATA"},
        {57369, "NOT  SUPPORT  SUCH   COMPRESSION"},
        {57370, "User Break"},
    };
    // The index is the mode number and the string id is 57371 plus that index, so mode 20 has id
    // 57391.
    const char* modes[] = {"Normal",      "Hor",         "Ver",        "OrgSymm", "OrgRot",     "XRot0",
                           "XRot90",      "XRot180",     "XRot270",    "XSymm",   "XSymmRot90", "XSymmRot180",
                           "XSymmRot270", "YRot0",       "YRot90",     "YRot180", "YRot270",    "YSymm",
                           "YSymmRot90",  "YSymmRot180", "YSymmRot270"};
    SetLanguage(Language::English);
    for (const auto& q : quoted)
        EXPECT_EQ(LoadString(q.id), q.english) << q.id;
    for (int mode = 0; mode <= 20; ++mode)
        EXPECT_EQ(LoadString(57371 + mode), modes[mode]) << mode;

    // Ids 57366 to 57370 come in from both sources and are simply checked twice.
    std::vector<int> ids;
    for (const auto& q : quoted)
        ids.push_back(q.id);
    for (int id = 57351; id <= 57391; ++id)
        ids.push_back(id);
    for (int id : ids) {
        SetLanguage(Language::English);
        // Kept as a string of its own, so the English text survives the language switch that
        // follows.
        const std::string english = LoadString(id);
        SetLanguage(Language::Chinese);
        const std::string chinese = LoadString(id);
        EXPECT_FALSE(english.empty()) << id;
        EXPECT_FALSE(chinese.empty()) << id;
        // Equal texts would mean that one language is showing the other's wording.
        EXPECT_NE(english, chinese) << id;
    }
    // The progress formats keep their conversions in both languages.
    for (int id : {75, 76}) {
        // The loop above ended with Chinese selected, and this lookup relies on that.
        const std::string chinese = LoadString(id);
        EXPECT_NE(chinese.find("%3d %% "), std::string::npos) << id;
        // Only id 75 takes a string before the number. A %s missing or added in one language would
        // no longer match the arguments passed to the format.
        EXPECT_EQ(chinese.find("%s") != std::string::npos, id == 75) << id;
    }
    // The checks above are all non-fatal, so this line is reached even after a failure.
    UseLocaleLanguage();
}

TEST_F(Report, FileExceptionTextsByCause)
{
    // Causes 15, 20 and -1 have no text of their own and fall back to the general file error.
    const struct {
        int cause;
        const char* text;
    } cases[] = {
        {0, "No error occurred"},
        {1, "An unspecified error occurred."},
        {2, "The file could not be located."},
        {3, "All or part of the path is invalid."},
        {4, "The permitted number of open files was exceeded."},
        {5, "The file could not be accessed."},
        {6, "There was an attempt to use an invalid file handle."},
        {7, "The current working directory cannot be removed."},
        {8, "There are no more directory entries."},
        {10, "There was a hardware error."},
        {11, "SHARE.EXE was not loaded, or a shared region was locked."},
        {12, "There was an attempt to lock a region that was already locked."},
        {13, "The disk is full."},
        {14, "The end of file was reached."},
        {15, "File Error"},
        {20, "File Error"},
        {-1, "File Error"},
    };
    for (const auto& c : cases) {
        // A path is passed in, but the expected messages do not contain it.
        ReportFileException(CFileException(c.cause, "/tmp/rose.pcx"));
        EXPECT_EQ(Shown(), c.text) << "cause " << c.cause;
    }
    // The seek failure's wording is our own, but it is its own text.
    ReportFileException(CFileException(CFileException::badSeek, "x"));
    // Stored because Shown empties the list, so a second call would find no message.
    const std::string seek = Shown();
    EXPECT_FALSE(seek.empty());
    EXPECT_NE(seek, "File Error");
}

TEST_F(Report, ReportersShowTheirTexts)
{
    ReportSystemError();
    EXPECT_EQ(Shown(), "System Error");
    ReportOutOfMemory(CMemoryException());
    EXPECT_EQ(Shown(), "OUT OF MEMORY");
    ReportError(57370);
    EXPECT_EQ(Shown(), "User Break");
    ReportError(57369);
    EXPECT_EQ(Shown(), "NOT  SUPPORT  SUCH   COMPRESSION");
    // An id without a text still tells the user that something failed.
    ReportError(9999999);
    EXPECT_EQ(Shown(), "System Error");
    ReportException(CTextException("Disk on fire"));
    EXPECT_EQ(Shown(), "Disk on fire");
    // An exception without a text gets the general message instead of an empty one.
    ReportException(CTextException(""));
    EXPECT_EQ(Shown(), "System Error");
    ReportException(CException());
    EXPECT_EQ(Shown(), "System Error");

    SetLanguage(Language::Chinese);
    // The text is looked up when the report is made, so the switch just above takes effect.
    ReportFileException(CFileException(CFileException::diskFull, "x"));
    EXPECT_EQ(Shown(), "磁盘已满。");
}

TEST_F(Report, GuardReportsEachKindOnce)
{
    // A callable that finishes normally gives true and shows nothing.
    EXPECT_TRUE(RunGuarded([] {}));
    EXPECT_TRUE(host.messages.empty());

    EXPECT_FALSE(RunGuarded([] { throw CMemoryException(); }));
    EXPECT_EQ(Shown(), "OUT OF MEMORY");
    // The standard allocation failure must read the same as CMemoryException.
    EXPECT_FALSE(RunGuarded([] { throw std::bad_alloc(); }));
    EXPECT_EQ(Shown(), "OUT OF MEMORY");
    EXPECT_FALSE(RunGuarded([] { throw CFileException(CFileException::diskFull, "x"); }));
    EXPECT_EQ(Shown(), "The disk is full.");
    EXPECT_FALSE(RunGuarded([] { throw CTextException("Bad thing"); }));
    EXPECT_EQ(Shown(), "Bad thing");
    // With false as second argument the exception's own text is held back and the general message
    // is shown.
    EXPECT_FALSE(RunGuarded([] { throw CTextException("Bad thing"); }, false));
    EXPECT_EQ(Shown(), "System Error");
    // A thrown int is taken as a string id and reported with that id's text.
    EXPECT_FALSE(RunGuarded([] { throw 57368; }));
    EXPECT_EQ(Shown(), "FILE  BAD DATA");
    // A double matches none of the kinds above, yet it is still caught and reported.
    EXPECT_FALSE(RunGuarded([] { throw 2.5; }));
    EXPECT_EQ(Shown(), "System Error");
}
