/*
 * Drives CStatusProgress against a recording host and checks what it draws, when it redraws and
 * how it answers keys. Constructing the object begins the display and destroying it ends it, so
 * the tests use inner scopes to close one before the next. Step turns a count into a percentage,
 * draws it if it changed, takes at most one pending key and returns 27 for Esc, otherwise 0.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/StatusProgress.h"
#include "platform/StringTable.h"
#include "progress_recording_host.h"

using namespace corvale;

namespace {

// The host installs itself when the fixture is built and leaves after the test body, so it
// outlives the progress objects there. The language is fixed because the texts are compared in
// English.
class Progress : public ::testing::Test {
protected:
    void SetUp() override { SetLanguage(Language::English); }
    void TearDown() override { UseLocaleLanguage(); }
    CRecordingHost host;
};

std::vector<int> Percents(const CRecordingHost& host)
{
    std::vector<int> p;
    for (const auto& s : host.shown)
        p.push_back(s.second);
    return p;
}

} // namespace

TEST_F(Progress, PercentFollowsTheStepAndRedrawsOnlyOnChange)
{
    // Steps counted before each unit (0 .. total - 1) and after it (1 .. total).
    const struct {
        int total;
        int first;
        // Expected number of distinct percentages: 199 of 200 is 99.5 and rounds to 100, so 0 to
        // 100 all occur; three steps give 33, 67 and 100.
        size_t draws;
    } cases[] = {{200, 0, 101}, {1000, 0, 101}, {7, 1, 7}, {3, 1, 3}};
    for (const auto& c : cases) {
        host.shown.clear();
        std::vector<int> expect;
        {
            CStatusProgress progress(c.total, nullptr);
            for (int i = c.first; i < c.first + c.total; ++i) {
                // Round half up of 100 i / total, in integers.
                const int percent = (200 * i + c.total) / (2 * c.total);
                if (expect.empty() || expect.back() != percent)
                    expect.push_back(percent);
                EXPECT_EQ(progress.Step(i), 0);
            }
        }
        EXPECT_EQ(Percents(host), expect) << "total " << c.total;
        EXPECT_EQ(host.shown.size(), c.draws) << "total " << c.total;
        EXPECT_EQ(host.shown.back().second, 100) << "total " << c.total;
    }
    // The first steps of 200 show 0, 1, 1, 2: drawn 0, 1, 2.
    host.shown.clear();
    CStatusProgress progress(200, nullptr);
    for (int i = 0; i < 4; ++i)
        progress.Step(i);
    EXPECT_EQ(Percents(host), (std::vector<int>{0, 1, 2}));
}

TEST_F(Progress, PercentStaysWithinZeroToHundred)
{
    // A total of 0 or less shows 0 whatever the step. Steps outside the range are held at 0 or 100
    // and drawn once; 2147483647 times 100 would not fit in a 32-bit int.
    const struct {
        int total;
        std::vector<int> steps;
        std::vector<int> shown;
    } cases[] = {
        {0, {0, 1, 5, 1000}, {0}},
        {-5, {0, 3, -3}, {0}},
        {10, {-4, 0, 10, 11, 1000000}, {0, 100}},
        {1, {0, 1, 2147483647}, {0, 100}},
        {3, {-2147483647, 2147483647}, {0, 100}},
    };
    for (const auto& c : cases) {
        host.shown.clear();
        CStatusProgress progress(c.total, "x");
        for (int i : c.steps)
            progress.Step(i);
        EXPECT_EQ(Percents(host), c.shown) << "total " << c.total;
    }
}

TEST_F(Progress, TextsWithAndWithoutCaption)
{
    {
        CStatusProgress progress(100, "Loading  rose.pcx");
        progress.Step(42);
    }
    {
        CStatusProgress progress(100, nullptr);
        progress.Step(7);
        progress.Step(100);
    }
    {
        // A file name with conversions in it is shown as it is.
        CStatusProgress progress(100, "Saving  50%s%d%%n%.pcx");
        progress.Step(5);
    }
    ASSERT_EQ(host.shown.size(), 4u);
    // The number is right-aligned in three columns after a space, hence two spaces before 42 and
    // three before 7. A null caption reaches the host as an empty string.
    EXPECT_EQ(host.shown[0].first, "Loading  rose.pcx  42 % Complete  ");
    EXPECT_EQ(host.shown[1].first, "   7 % Complete  ");
    EXPECT_EQ(host.shown[2].first, " 100 % Complete  ");
    EXPECT_EQ(host.shown[3].first, "Saving  50%s%d%%n%.pcx   5 % Complete  ");
    EXPECT_EQ(host.begun, (std::vector<std::string>{"Loading  rose.pcx", "", "Saving  50%s%d%%n%.pcx"}));

    SetLanguage(Language::Chinese);
    host.shown.clear();
    CStatusProgress progress(100, "rose.pcx");
    progress.Step(42);
    ASSERT_EQ(host.shown.size(), 1u);
    // rfind from position 0 tests the start of the text; the translated words after it are left
    // open.
    EXPECT_EQ(host.shown[0].first.rfind("rose.pcx  42 % ", 0), 0u) << host.shown[0].first;
    EXPECT_EQ(host.shown[0].first.find("Complete"), std::string::npos);
}

TEST_F(Progress, EachStepTakesAtMostOneKeyAndAnswersEsc)
{
    CStatusProgress progress(100, nullptr);
    // Esc is third in the queue, so the third step answers it: keys ahead of it are used up one
    // per step, not skipped.
    host.keys = {'A', 'B', CRecordingHost::kEsc, 'C'};
    EXPECT_EQ(progress.Step(0), 0); // 'A' taken and lost
    EXPECT_EQ(host.keys.size(), 3u);
    EXPECT_EQ(progress.Step(1), 0); // 'B'
    EXPECT_EQ(progress.Step(2), 27);
    EXPECT_EQ(progress.Step(3), 0); // 'C'
    EXPECT_EQ(progress.Step(4), 0); // nothing pending
    EXPECT_TRUE(host.keys.empty());
}

TEST_F(Progress, DisplayEndsAlsoWhenTheOperationThrows)
{
    try {
        CStatusProgress progress(10, "c");
        progress.Step(1);
        throw std::runtime_error("stop");
    } catch (const std::runtime_error&) {
    }
    // The destructor runs while the exception unwinds, before the catch, so the display is closed
    // exactly once.
    EXPECT_EQ(host.begun.size(), 1u);
    EXPECT_EQ(host.ended, 1);
}
