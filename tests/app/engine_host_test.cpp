// The Qt engine host: progress in the status bar's message pane, Esc taken
// from key presses while user input is held back from the program's windows,
// messages through the services, label text drawn with Qt's fonts.
#include "app_fixture.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "app/StatusBar.h"
#include "engine/ErrorReport.h"
#include "engine/StatusProgress.h"
#include "resources/engine/EngineStrings.h"

namespace corvale::test {
namespace {

class EngineHostTest : public AppTest {};

void PostKey(QWidget* target, QEvent::Type type, int key)
{
    QCoreApplication::postEvent(target, new QKeyEvent(type, key, Qt::NoModifier));
}

TEST_F(EngineHostTest, ProgressShowsInTheMessagePane)
{
    ASSERT_TRUE(StartProgram());
    CStatusBar* bar = Frame().StatusBar();
    host->BeginProgress("Saving");
    EXPECT_TRUE(host->IsBusy());
    host->ShowProgress(" 50 % Complete  ", 50);
    EXPECT_EQ(bar->GetPaneText(0), " 50 % Complete  ");
    auto* progress = bar->findChild<QProgressBar*>(QStringLiteral("progress"));
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->value(), 50);
    host->EndProgress();
    EXPECT_FALSE(host->IsBusy());
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(bar->GetPaneText(0), "");
}

TEST_F(EngineHostTest, EscIsTakenFromKeyPressesAndNothingReachesTheWindows)
{
    ASSERT_TRUE(StartProgram());
    QPushButton button(&Frame());
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    button.setGeometry(300, 300, 80, 30);
    button.show();
    int keysSeen = 0;
    struct KeyCounter : QObject {
        int* seen;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress)
                ++*seen;
            return false;
        }
    } counter;
    counter.seen = &keysSeen;
    button.installEventFilter(&counter);

    host->BeginProgress("");
    // A release of Esc (held when the operation began) is no press; then 'A' and Esc.
    PostKey(&button, QEvent::KeyRelease, Qt::Key_Escape);
    PostKey(&button, QEvent::KeyPress, Qt::Key_A);
    PostKey(&button, QEvent::KeyPress, Qt::Key_Escape);
    QTest::mouseClick(&button, Qt::LeftButton);
    bool wasEsc = true;
    bool taken = false;
    for (long i = 0; i < 100000000 && !taken; ++i)
        taken = host->TakeKeyPress(wasEsc);
    ASSERT_TRUE(taken);
    EXPECT_FALSE(wasEsc);
    ASSERT_TRUE(host->TakeKeyPress(wasEsc));
    EXPECT_TRUE(wasEsc);
    EXPECT_FALSE(host->TakeKeyPress(wasEsc));
    host->EndProgress();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(keysSeen, 0);
    // Afterwards input reaches the windows again.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(EngineHostTest, EscEndsAnEngineOperationWithUserBreak)
{
    ASSERT_TRUE(StartProgram());
    const bool finished = RunGuarded([&] {
        CStatusProgress progress(1000, nullptr);
        PostKey(&Frame(), QEvent::KeyPress, Qt::Key_Escape);
        // The operation's rows: it ends at the first step that sees the Esc.
        for (int row = 0;; row = (row + 1) % 1000)
            if (progress.Step(row) == 27)
                throw int(IDS_USER_BREAK);
    });
    EXPECT_FALSE(finished);
    EXPECT_EQ(services.MessageTexts(), std::vector<std::string>{"User Break"});
    EXPECT_FALSE(host->IsBusy());
}

TEST_F(EngineHostTest, NoIdleUpdateWhileAnOperationRuns)
{
    ASSERT_TRUE(StartProgram());
    struct Counter : CCommandTarget {
        int updates = 0;
        Counter() { OnUpdateCommand(40001, [this](CCmdUI&) { ++updates; }); }
    } counter;
    QObject owner;
    CCommandRouter router(&owner, [&] { return std::vector<CCommandTarget*>{&counter}; });
    router.Action(40001);
    const int created = counter.updates;
    router.OnIdle();
    EXPECT_EQ(counter.updates, created + 1);
    host->BeginProgress("");
    router.OnIdle();
    EXPECT_EQ(counter.updates, created + 1);
    host->EndProgress();
    router.OnIdle();
    EXPECT_EQ(counter.updates, created + 2);
}

TEST_F(EngineHostTest, LabelTextDrawnCentredMostSignificantBitFirst)
{
    int width = 0, height = 0;
    ASSERT_TRUE(host->MeasureText("I", width, height));
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 100); // the label font is 200 pixels high
    const int w = 3 * width + 13, h = height;
    std::vector<uint8_t> rows;
    size_t stride = 0;
    ASSERT_TRUE(host->DrawText("I", w, h, rows, stride));
    EXPECT_EQ(stride, size_t(w + 7) / 8);
    ASSERT_EQ(rows.size(), stride * size_t(h));
    // Read bit by bit, most significant first: the stroke sits around the middle column.
    double sum = 0;
    int ink = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (rows[size_t(y) * stride + size_t(x >> 3)] & (0x80 >> (x & 7))) {
                sum += x;
                ++ink;
            }
    ASSERT_GT(ink, 100);
    EXPECT_NEAR(sum / ink, w / 2.0, 3.0);
    // Padding bits past the width stay clear.
    for (int y = 0; y < h; ++y)
        for (int x = w; x < int(stride * 8); ++x)
            EXPECT_FALSE(rows[size_t(y) * stride + size_t(x >> 3)] & (0x80 >> (x & 7)));
}

} // namespace
} // namespace corvale::test
