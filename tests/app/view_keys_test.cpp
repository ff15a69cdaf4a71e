// The view's scrolling, keys and mouse, driven with real key, mouse and wheel events: scroll
// commands and their positions, wrapping with the period counters, the strip a one-line scroll
// repaints, the pick modes, the pointer moved by the arrow keys and the cursor position text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>
#include <memory>
#include <vector>

#include "app/KeyboardIndicators.h"
#include "app/MirelDoc.h"
#include "app/MirelView.h"
#include "app/StatusBar.h"
#include "app/ViewScroll.h"
#include "app_fixture.h"
#include "layer_fixture.h"
#include "resources/app/AppCommands.h"

namespace corvale {
namespace {

using test::RandomLayer;

// Records the rectangles the viewport is asked to paint.
class CPaintRecorder : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    QRegion region;
};

class ViewKeys : public test::AppTest {
protected:
    void SetUp() override
    {
        test::AppTest::SetUp();
        ASSERT_TRUE(StartProgram());
        CKeyboardIndicators::SetScrollLock(false);
    }
    void TearDown() override
    {
        CKeyboardIndicators::SetScrollLock(std::nullopt);
        test::AppTest::TearDown();
    }

    CMirelView& Open(int width, int height, int bits, int dpi = 300)
    {
        theApp.m_pPendingImage = RandomLayer(width, height, bits, dpi, 5).release();
        doc = theApp.CreateImageDocument();
        EXPECT_NE(doc, nullptr);
        QApplication::setActiveWindow(&Frame());
        Frame().resize(1000, 800);
        QApplication::processEvents();
        view = theApp.m_pCurrentView;
        Frame().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Frame()));
        view->setFocus();
        QApplication::processEvents();
        return *view;
    }
    int X() const { return view->horizontalScrollBar()->value(); }
    int Y() const { return view->verticalScrollBar()->value(); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(view, key, modifiers);
        QApplication::processEvents();
    }
    std::string CoordText() const
    {
        CMainFrame& frame = *theApp.m_pMainWnd;
        return frame.StatusBar()->GetPaneText(frame.m_nCoordPane).toStdString();
    }

    CMirelDoc* doc = nullptr;
    CMirelView* view = nullptr;
};

TEST_F(ViewKeys, ScrollKeysMoveThePosition)
{
    CMirelView& v = Open(5000, 4000, 8);
    const int vx = int(CViewGeometry::VisibleExtent(1, v.viewport()->width()));
    const int vy = int(CViewGeometry::VisibleExtent(1, v.viewport()->height()));
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int x, y; // expected positions; -1 unchanged
    } cases[] = {
        {Qt::Key_End, Qt::ControlModifier, 4999, -1},       // the last column at the centre
        {Qt::Key_Home, Qt::ControlModifier, 0, -1},
        {Qt::Key_PageDown, Qt::ControlModifier, -1, 3999},
        {Qt::Key_PageUp, Qt::ControlModifier, -1, 0},
        {Qt::Key_Right, Qt::AltModifier, 5000 - vx / 2, -1}, // the right edge at the window's edge
        {Qt::Key_Left, Qt::AltModifier, vx / 2, -1},
        {Qt::Key_Down, Qt::AltModifier, -1, 4000 - vy / 2},
        {Qt::Key_Up, Qt::AltModifier, -1, vy / 2},
        {Qt::Key_PageDown, Qt::AltModifier, 5000 - vx / 2, 4000 - vy / 2},
        {Qt::Key_Home, Qt::AltModifier, vx / 2, vy / 2},
        {Qt::Key_Right, Qt::ControlModifier, vx / 2 + 10, -1},
        {Qt::Key_Down, Qt::ControlModifier, -1, vy / 2 + 10},
        {Qt::Key_Right, Qt::ShiftModifier, vx / 2 + 11, -1},
        {Qt::Key_Up, Qt::ShiftModifier, -1, vy / 2 + 9},
        {Qt::Key_Clear, Qt::AltModifier, 2500, 2000},
    };
    for (const Case& c : cases) {
        const int x = X(), y = Y();
        Key(c.key, c.modifiers);
        EXPECT_EQ(X(), c.x < 0 ? x : c.x) << c.key << " " << c.modifiers;
        EXPECT_EQ(Y(), c.y < 0 ? y : c.y) << c.key << " " << c.modifiers;
    }
    // Scroll Lock on: the arrows page; a page of a 5000-pixel plane is a window and three quarters
    // or a quarter of the plane.
    CKeyboardIndicators::SetScrollLock(true);
    const int before = X();
    Key(Qt::Key_Right);
    const int page = vx < 5000 / 3 ? int(vx * 0.75) : 5000 / 4;
    EXPECT_EQ(X(), before + page);
}

TEST_F(ViewKeys, ShiftedRepeatWrapsAndCountsPeriods)
{
    CMirelView& v = Open(300, 200, 8);
    doc->m_layers[0]->m_bRepeatOn = 1;
    doc->m_layers[0]->m_nRepeatMode = 1;
    v.UpdateScrollBars();
    v.OnHScroll(SB_RIGHT);
    EXPECT_EQ(X(), 299);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(X(), 0);
    EXPECT_EQ(v.m_nWrapX, 1);
    Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(X(), 299);
    EXPECT_EQ(v.m_nWrapX, 0);
    // A thumb step of three periods keeps position and counter in step.
    v.OnHScroll(SB_THUMBTRACK, 299 + 3 * 300);
    EXPECT_EQ(X(), 299);
    EXPECT_EQ(v.m_nWrapX, 3);
    // Without the repeat the position stops at the plane's end.
    doc->m_layers[0]->m_bRepeatOn = 0;
    v.OnHScroll(SB_LINERIGHT);
    EXPECT_EQ(X(), 299);
}

TEST_F(ViewKeys, OneLineScrollRepaintsOnlyTheUncoveredStrip)
{
    CMirelView& v = Open(4000, 3000, 24);
    for (int zoom : {1, -4, 2}) {
        v.SetZoom(zoom);
        v.OnHScroll(SB_THUMBPOSITION, 2000);
        v.OnVScroll(SB_THUMBPOSITION, 1500);
        QApplication::processEvents();
        CPaintRecorder recorder;
        v.viewport()->installEventFilter(&recorder);
        const int x = X();
        Key(Qt::Key_Right, Qt::ShiftModifier);
        v.viewport()->removeEventFilter(&recorder);
        EXPECT_EQ(X(), x + (zoom <= 0 ? -zoom : 1)) << "a line at zoom -4 is 4 image pixels";
        const int strip = zoom >= 2 ? zoom : 1;
        EXPECT_EQ(recorder.region.boundingRect(),
                  QRect(v.viewport()->width() - strip, 0, strip, v.viewport()->height()))
            << zoom;
    }
}

// A line of a long design moves the thumb by less than a pixel: the bar is not painted again; a
// jump to the end is.
TEST_F(ViewKeys, ScrollBarRepaintsWhenItsThumbMoves)
{
    CMirelView& v = Open(60000, 300, 1);
    v.OnHScroll(SB_THUMBPOSITION, 30000);
    QApplication::processEvents();
    CPaintRecorder recorder;
    v.horizontalScrollBar()->installEventFilter(&recorder);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(X(), 30001);
    EXPECT_TRUE(recorder.region.isEmpty());
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(X(), 59999);
    EXPECT_FALSE(recorder.region.isEmpty());
    v.horizontalScrollBar()->removeEventFilter(&recorder);
}

TEST_F(ViewKeys, WheelScrollsByTextLinesOfScreenPixels)
{
    CMirelView& v = Open(3000, 3000, 8);
    QApplication::setWheelScrollLines(3);
    const auto wheel = [&](QPoint delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(50, 50), v.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), delta,
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(v.viewport(), &event);
    };
    // A notch is three lines of text, 60 screen pixels: at 1:1 sixty image pixels.
    int x = X(), y = Y();
    wheel(QPoint(0, -240), Qt::NoModifier);
    EXPECT_EQ(Y(), y + 120);
    wheel(QPoint(0, 120), Qt::ShiftModifier);
    EXPECT_EQ(X(), x - 60);
    // At 4:1 fifteen image pixels, at 1:4 sixty lines of four image pixels.
    QTest::keyClick(view, '+');
    QTest::keyClick(view, '+');
    ASSERT_EQ(v.m_nZoom, 4);
    y = Y();
    wheel(QPoint(0, -120), Qt::NoModifier);
    EXPECT_EQ(Y(), y + 15);
    for (int i = 0; i < 4; ++i) // 2, 1, -2, -4
        QTest::keyClick(view, '-');
    ASSERT_EQ(v.m_nZoom, -4);
    y = Y();
    wheel(QPoint(0, -120), Qt::NoModifier);
    EXPECT_EQ(Y(), y + 240);
    // A touchpad's small turn still moves a line.
    y = Y();
    wheel(QPoint(0, -1), Qt::NoModifier);
    EXPECT_EQ(Y(), y + 4);
}

TEST_F(ViewKeys, ZoomCharactersAndTheRepeatKey)
{
    CMirelView& v = Open(600, 400, 8);
    QTest::keyClick(view, '+');
    EXPECT_EQ(v.m_nZoom, 2);
    QTest::keyClick(view, '-');
    QTest::keyClick(view, '-');
    EXPECT_EQ(v.m_nZoom, -2);
    // Alt+D toggles the repeat, whatever menu mnemonic shares the key, and opens no menu.
    EXPECT_EQ(doc->m_layers[0]->m_bRepeatOn, 0);
    Key(Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(doc->m_layers[0]->m_bRepeatOn, 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    Key(Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(doc->m_layers[0]->m_bRepeatOn, 0);
    // The command no key issues toggles every layer of the document.
    ASSERT_TRUE(Frame().Router().Execute(ID_TOGGLE_DOCUMENT_REPEAT));
    EXPECT_EQ(doc->m_layers[0]->m_bRepeatOn, 1);
}

TEST_F(ViewKeys, AltAndPalettePicks)
{
    CMirelView& v = Open(300, 200, 8);
    const Qt::CursorShape shape = v.viewport()->cursor().shape();
    ASSERT_TRUE(view->hasFocus());
    QTest::keyPress(view, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(theApp.m_nAltState, kAltStateHeld);
    EXPECT_EQ(v.m_nMode & ViewPickMask, ViewAltPick);
    EXPECT_EQ(v.viewport()->cursor().shape(), Qt::BitmapCursor);
    // Held Alt repeats its press: nothing changes.
    QTest::keyPress(view, Qt::Key_Alt, Qt::AltModifier, -1);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier, QString(), true);
    QApplication::sendEvent(view, &repeat);
    EXPECT_EQ(v.m_nMode & ViewPickMask, ViewAltPick);
    QTest::keyRelease(view, Qt::Key_Alt);
    EXPECT_EQ(theApp.m_nAltState, 0);
    EXPECT_EQ(v.m_nMode & ViewPickMask, 0);
    EXPECT_EQ(v.viewport()->cursor().shape(), shape);
    EXPECT_TRUE(view->hasFocus()) << "a lone Alt leaves the focus in the view, not "
                                  << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    // With the left button held Alt starts no pick.
    QTest::mousePress(v.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(v.m_nMode & ViewLeftButton, ViewLeftButton);
    QTest::keyPress(view, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(v.m_nMode & ViewPickMask, 0);
    QTest::keyRelease(view, Qt::Key_Alt);
    QTest::mouseRelease(v.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(v.m_nMode, 0);
    QTest::mousePress(v.viewport(), Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(v.m_nMode, ViewRightButton);
    QTest::mouseRelease(v.viewport(), Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(v.m_nMode, 0);
    // Alt+X on an 8-bit layer adds the palette pick; on other depths it does nothing.
    ASSERT_TRUE(Frame().Router().Execute(ID_PALETTE_PICK));
    EXPECT_EQ(v.m_nMode & ViewPickMask, ViewPalettePick);
    QTest::keyRelease(view, Qt::Key_Alt);
    EXPECT_EQ(v.m_nMode & ViewPickMask, 0);
    EXPECT_EQ(v.viewport()->cursor().shape(), shape);
    for (int bits : {1, 24}) {
        delete doc->m_layers[0];
        doc->m_layers[0] = RandomLayer(30, 20, bits, 300, 9).release();
        ASSERT_TRUE(Frame().Router().Execute(ID_PALETTE_PICK));
        EXPECT_EQ(v.m_nMode & ViewPickMask, 0) << bits;
    }
}

TEST_F(ViewKeys, ArrowKeysMoveThePointerWithinTheView)
{
    CMirelView& v = Open(3000, 3000, 8);
    const QPoint inside = v.viewport()->mapToGlobal(QPoint(10, 10));
    QCursor::setPos(inside);
    Key(Qt::Key_Right);
    EXPECT_EQ(QCursor::pos(), inside + QPoint(1, 0));
    Key(Qt::Key_Down);
    EXPECT_EQ(QCursor::pos(), inside + QPoint(1, 1));
    const QPoint corner = v.viewport()->mapToGlobal(QPoint(0, 0));
    QCursor::setPos(corner);
    Key(Qt::Key_Left);
    Key(Qt::Key_Up);
    EXPECT_EQ(QCursor::pos(), corner) << "never out of the view";
}

TEST_F(ViewKeys, CursorPositionInEveryUnit)
{
    CMirelView& v = Open(100000, 5, 8, 254);
    // Client point of plane point (12, 7) and (70000, 3) at 1:1.
    const PlanePoint origin = v.Geometry().Origin();
    struct Case {
        int unit;
        int64_t x, y;
        const char* text;
    } cases[] = {
        {0, 12, 7, "    12,     7 Pixel"},
        {1, 12, 7, "  1.20 x   0.70 mm"},
        {2, 127, 254, " 1.270 x  2.540 Cm"},
        {3, 254, 127, " 1.000 x  0.500 Inch"},
        {0, 70000, 3, " 70000,     3 Pixel"},
        {0, -3, 2, "    -3,     2 Pixel"},
    };
    for (const Case& c : cases) {
        theApp.m_nStatusUnit = unsigned(c.unit);
        QTest::mouseMove(v.viewport(), QPoint(int(c.x - origin.x), int(c.y - origin.y)));
        v.ShowCursorPosition(int(c.x - origin.x), int(c.y - origin.y));
        EXPECT_EQ(CoordText(), c.text) << c.unit;
    }
    theApp.m_nStatusUnit = 0;
    // A resolution of 0 counts as 300 and never divides.
    doc->m_layers[0]->m_nResolution = 0;
    theApp.m_nStatusUnit = 3;
    v.ShowCursorPosition(int(300 - origin.x), int(0 - origin.y));
    EXPECT_EQ(CoordText(), " 1.000 x  0.000 Inch");
    theApp.m_nStatusUnit = 0;
}

} // namespace
} // namespace corvale
