// The Navigator: fitted to the active layer's thumbnail, the view's frame or repeat cross drawn on
// it, clicks and drags scrolling the current view, "+" and "-" zooming it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include "app/MainFrame.h"
#include "app/MirelDoc.h"
#include "app/MirelView.h"
#include "app/panels/NavigatorDialog.h"
#include "app_fixture.h"
#include "layer_fixture.h"

namespace corvale {
namespace {

using test::RandomLayer;

class NavigatorTest : public test::AppTest {
protected:
    void SetUp() override
    {
        test::AppTest::SetUp();
        ASSERT_TRUE(StartProgram());
        navigator = dynamic_cast<CNavigatorDialog*>(Frame().NavigatorPanel());
        ASSERT_NE(navigator, nullptr);
        navigator->show();
    }
    CMirelView& Open(int width, int height)
    {
        theApp.m_pPendingImage = RandomLayer(width, height, 8, 300, 3).release();
        doc = theApp.CreateImageDocument();
        EXPECT_NE(doc, nullptr);
        QApplication::processEvents();
        return *theApp.m_pCurrentView;
    }
    QImage Shot() const { return navigator->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    CNavigatorDialog* navigator = nullptr;
    CMirelDoc* doc = nullptr;
};

TEST_F(NavigatorTest, ClickScrollsTheViewToThePoint)
{
    CMirelView& view = Open(4000, 2000);
    EXPECT_EQ(navigator->size(), QSize(480, 240)) << "fitted when the layer became active";
    QTest::mouseClick(navigator, Qt::LeftButton, Qt::NoModifier, QPoint(240, 120));
    EXPECT_EQ(view.horizontalScrollBar()->value(), 2000);
    EXPECT_EQ(view.verticalScrollBar()->value(), 1000);
    // A drag follows the mouse; past the window it holds at the last pixel.
    QTest::mousePress(navigator, Qt::LeftButton, Qt::NoModifier, QPoint(12, 6));
    EXPECT_EQ(view.horizontalScrollBar()->value(), 100);
    QTest::mouseMove(navigator, QPoint(120, 60));
    EXPECT_EQ(view.horizontalScrollBar()->value(), 1000);
    EXPECT_EQ(view.verticalScrollBar()->value(), 500);
    QTest::mouseRelease(navigator, Qt::LeftButton, Qt::NoModifier, QPoint(900, 900));
    EXPECT_EQ(view.horizontalScrollBar()->value(), 3992);
    EXPECT_EQ(view.verticalScrollBar()->value(), 1992);
    // Moves without the button do nothing.
    QTest::mouseMove(navigator, QPoint(10, 10));
    EXPECT_EQ(view.horizontalScrollBar()->value(), 3992);
}

TEST_F(NavigatorTest, TinyAndLongLayers)
{
    struct Case {
        int width, height;
        QSize thumbnail;
        QPoint click;
        int x, y;
    } cases[] = {
        {1, 1, QSize(1, 1), QPoint(0, 0), 0, 0},
        {100000, 5, QSize(480, 1), QPoint(479, 0), 99792, 0},
    };
    for (const Case& c : cases) {
        CMirelView& view = Open(c.width, c.height);
        EXPECT_EQ(navigator->size(), c.thumbnail);
        navigator->resize(c.thumbnail); // a window manager may keep a minimum size
        QTest::mouseClick(navigator, Qt::LeftButton, Qt::NoModifier, c.click);
        EXPECT_EQ(view.horizontalScrollBar()->value(), c.x) << c.width;
        EXPECT_EQ(view.verticalScrollBar()->value(), c.y) << c.width;
    }
    EXPECT_EQ(NavigatorPointToImage(5, 0, 100), 0) << "an empty window never divides";
}

TEST_F(NavigatorTest, PlusAndMinusZoomTheView)
{
    CMirelView& view = Open(800, 600);
    QTest::keyClick(navigator, '-');
    EXPECT_EQ(view.m_nZoom, -2);
    QTest::keyClick(navigator, '+');
    QTest::keyClick(navigator, '+');
    EXPECT_EQ(view.m_nZoom, 2);
}

TEST_F(NavigatorTest, FrameAndCross)
{
    CMirelView& view = Open(4000, 2000);
    view.OnHScroll(4, 2000);
    view.OnVScroll(4, 1000);
    QApplication::processEvents();
    // The frame: the view's corners in thumbnail pixels, written out from the thumbnail's scale.
    const PlanePoint origin = view.Geometry().Origin();
    const int x0 = int(std::max<int64_t>(origin.x, 0) * 480 / 4000);
    const int y0 = int(std::max<int64_t>(origin.y, 0) * 240 / 2000);
    const int x1 = int(std::min<int64_t>(origin.x + view.viewport()->width(), 3999) * 480 / 4000);
    const int y1 = int(std::min<int64_t>(origin.y + view.viewport()->height(), 1999) * 240 / 2000);
    QImage shot = Shot();
    const int midY = (y0 + y1) / 2;
    EXPECT_EQ(shot.pixel(x0, midY) & 0xFFFFFF, 0x000000u) << "the black centre line";
    EXPECT_EQ(shot.pixel(x0 - 1, midY) & 0xFFFFFF, 0xFF0000u) << "the red frame";
    EXPECT_EQ(shot.pixel(x1 + 1, midY) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shot.pixel((x0 + x1) / 2, y1) & 0xFFFFFF, 0x000000u);
    // In repeat: a red cross through the view's centre, wrapped into the thumbnail.
    doc->m_layers[0]->m_bRepeatOn = 1;
    doc->m_layers[0]->m_nRepeatMode = 3;
    view.UpdateScrollBars();
    view.OnHScroll(4, 7000); // the plane is 8000 wide: 7000 is the mirrored copy's 3000
    shot = Shot();
    const int cx = int((7000 * 480 / 4000) % 480);
    EXPECT_EQ(shot.pixel(cx, 3) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shot.pixel(3, 120) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(NavigatorTest, WithoutAViewItIsGrey)
{
    navigator->resize(50, 40);
    const QImage shot = Shot();
    EXPECT_EQ(shot.pixel(25, 20) & 0xFFFFFF, 0xC0C0C0u);
    EXPECT_EQ(shot.pixel(0, 0) & 0xFFFFFF, 0x000000u);
}

} // namespace
} // namespace corvale
