// The child frame: maximised in the main frame, its title, the dynamic
// splitter of up to 2 x 2 views, F6 and Shift+F6.
#include "app_fixture.h"

#include <QScrollBar>
#include <set>
#include <QTest>

#include "app/ChildFrame.h"
#include "app/Document.h"
#include "app/DynamicSplitter.h"
#include "app/MirelDoc.h"
#include "app/MirelView.h"
#include "engine/RasterImage.h"

namespace corvale::test {
namespace {

class ChildFrameTest : public AppTest {
protected:
    CChildFrame* OpenFrame()
    {
        EXPECT_TRUE(StartProgram());
        document = dynamic_cast<CMirelDoc*>(theApp.DocTemplate().OpenNewDocument());
        EXPECT_NE(document, nullptr);
        QApplication::setActiveWindow(&Frame());
        Frame().resize(900, 700);
        QApplication::processEvents();
        return Frame().GetActiveFrame();
    }
    CMirelDoc* document = nullptr;
};

TEST(ChildTitle, Table)
{
    SetLanguage(Language::English);
    struct Case {
        ChildTitleLayer layer;
        const char* text;
    };
    // Written out by hand from the title's format: sizes, blank, zoom, two
    // blanks and a blank, bits and word, three blanks and a blank, mode and shift, DPI.
    const Case cases[] = {
        {{8, 1, 1, 1, 0, false, 1, 1, 300}, ": (8 x 1 : 1 KB )   (1:1)   : 1 bit    : Normal   DPI: 300"},
        {{640, 480, 8, -4, 2, true, 1, 2, 150},
         ": (640 x 480 : 300 KB )   (1:4)   : 8 bits    : Ver(1/2)   DPI: 150"},
        {{640, 480, 8, 3, 2, false, 1, 2, 150}, ": (640 x 480 : 300 KB )   (3:1)   : 8 bits    : Normal   DPI: 150"},
        {{100, 100, 24, 1, 1, true, 3, 4, 72}, ": (100 x 100 : 30 KB )   (1:1)   : 24 bits    : Hor(3/4)   DPI: 72"},
        {{100, 100, 24, 1, 3, true, 3, 4, 72}, ": (100 x 100 : 30 KB )   (1:1)   : 24 bits    : OrgSymm   DPI: 72"},
        // No overflow: 100000 x 100000 x 24 bits is 29296875 KB.
        {{100000, 100000, 24, -16, 0, true, 1, 1, 300},
         ": (100000 x 100000 : 29296875 KB )   (1:16)   : 24 bits    : Normal   DPI: 300"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatChildTitleLayer(c.layer), c.text);
    SetLanguage(Language::Chinese);
    EXPECT_EQ(FormatChildTitleLayer(cases[0].layer), ": (8 x 1 : 1 KB )   (1:1)   : 1 位    : 无接回   DPI: 300");
    UseLocaleLanguage();
}

TEST_F(ChildFrameTest, OpensMaximisedWithTheDocumentsTitle)
{
    CChildFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isMaximized());
    const QString title = QString::fromStdString(document->GetTitle());
    EXPECT_TRUE(title.startsWith("Lumo")) << title.toStdString();
    // A new document's blank layer.
    EXPECT_EQ(frame->windowTitle().toStdString(),
              title.toStdString() + ": (1000 x 1000 : 977 KB )   (1:1)   : 8 bits    : Normal   DPI: 300");
    for (CRasterImage* layer : document->m_layers)
        delete layer;
    document->m_layers.clear();

    auto* layer = new CRasterImage;
    layer->CreateBlank(8, 1, 1, 0);
    layer->m_nResolution = 300;
    document->m_layers.push_back(layer);
    document->m_nLayerCount = 1;
    document->m_nActiveLayer = 0;
    frame->OnUpdateFrameTitle(true);
    EXPECT_EQ(frame->windowTitle().toStdString(),
              title.toStdString() + ": (8 x 1 : 1 KB )   (1:1)   : 1 bit    : Normal   DPI: 300");

    // A second window of the document: numbered titles, "-2" on the second.
    CChildFrame* second = theApp.DocTemplate().CreateNewFrame(document);
    ASSERT_NE(second, nullptr);
    second->InitialUpdateFrame();
    EXPECT_TRUE(second->windowTitle().startsWith(title + "-2:")) << second->windowTitle().toStdString();
    EXPECT_TRUE(frame->windowTitle().startsWith(title + "-1:")) << frame->windowTitle().toStdString();
    // Closing one window leaves the document open, and its title unnumbered.
    second->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(theApp.DocTemplate().Documents().size(), 1u);
    EXPECT_TRUE(frame->windowTitle().startsWith(title + ":"));
    // Closing the last window closes the document.
    frame->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(theApp.DocTemplate().Documents().empty());
}

TEST_F(ChildFrameTest, SplitsToTwoByTwoWithTheMinimumPane)
{
    CChildFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    CDynamicSplitter* splitter = frame->Splitter();
    const int w = splitter->width(), h = splitter->height();
    ASSERT_GT(w, 100);
    ASSERT_GT(h, 100);
    // A pane below 10 pixels is never made.
    EXPECT_FALSE(splitter->TrackRowTo(9));
    EXPECT_FALSE(splitter->TrackColumnTo(w - CDynamicSplitter::kBarWidth - 9));
    EXPECT_EQ(splitter->GetRowCount(), 1);
    EXPECT_EQ(splitter->GetColumnCount(), 1);
    // Exactly 10 is enough.
    ASSERT_TRUE(splitter->TrackRowTo(10));
    ASSERT_TRUE(splitter->TrackColumnTo(w / 2));
    ASSERT_EQ(splitter->GetRowCount(), 2);
    ASSERT_EQ(splitter->GetColumnCount(), 2);
    std::set<CView*> views;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            CView* view = splitter->GetPane(r, c);
            ASSERT_NE(view, nullptr);
            views.insert(view);
            EXPECT_GE(view->width(), CDynamicSplitter::kMinPane);
            EXPECT_GE(view->height(), CDynamicSplitter::kMinPane);
            EXPECT_EQ(view->GetDocument(), document);
        }
    EXPECT_EQ(views.size(), 4u);
    EXPECT_EQ(document->Views().size(), 4u);
    EXPECT_EQ(splitter->GetPane(0, 0)->height(), 10);
    // Each pane scrolls by itself.
    splitter->GetPane(0, 0)->horizontalScrollBar()->setRange(0, 100);
    splitter->GetPane(0, 1)->horizontalScrollBar()->setRange(0, 100);
    splitter->GetPane(0, 1)->horizontalScrollBar()->setValue(70);
    splitter->GetPane(0, 0)->horizontalScrollBar()->setValue(40);
    EXPECT_EQ(splitter->GetPane(0, 1)->horizontalScrollBar()->value(), 70);
    EXPECT_NE(splitter->GetPane(0, 0)->horizontalScrollBar(), splitter->GetPane(1, 0)->horizontalScrollBar());

    // Moving a bar to within 10 pixels of an edge removes that pane's row or column.
    CView* keptBottom = splitter->GetPane(1, 0);
    ASSERT_TRUE(splitter->TrackRowTo(9));
    EXPECT_EQ(splitter->GetRowCount(), 1);
    EXPECT_EQ(splitter->GetPane(0, 0), keptBottom);
    CView* keptLeft = splitter->GetPane(0, 0);
    ASSERT_TRUE(splitter->TrackColumnTo(w - CDynamicSplitter::kBarWidth - 5));
    EXPECT_EQ(splitter->GetColumnCount(), 1);
    EXPECT_EQ(splitter->GetPane(0, 0), keptLeft);
    EXPECT_EQ(document->Views().size(), 1u);
    EXPECT_EQ(keptLeft->geometry(), QRect(0, 0, w, h));
}

TEST_F(ChildFrameTest, SplitBoxDraggedWithTheMouse)
{
    CChildFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    CDynamicSplitter* splitter = frame->Splitter();
    CView* view = splitter->GetPane(0, 0);
    QWidget* rowBox = view->findChild<QWidget*>(QStringLiteral("rowSplitBox"));
    QWidget* columnBox = view->findChild<QWidget*>(QStringLiteral("columnSplitBox"));
    ASSERT_NE(rowBox, nullptr);
    ASSERT_NE(columnBox, nullptr);
    ASSERT_TRUE(rowBox->isVisible());
    // Drag the box at the top of the vertical scroll bar down to the middle.
    const QPoint middle = rowBox->mapFrom(splitter, QPoint(splitter->width() / 2, splitter->height() / 2));
    QTest::mousePress(rowBox, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseMove(rowBox, middle);
    QTest::mouseRelease(rowBox, Qt::LeftButton, {}, middle);
    EXPECT_EQ(splitter->GetRowCount(), 2);
    EXPECT_EQ(splitter->GetSplitY(), splitter->height() / 2);
    EXPECT_FALSE(rowBox->isVisible());
    const QPoint third = columnBox->mapFrom(splitter, QPoint(splitter->width() / 3, splitter->height() - 2));
    QTest::mousePress(columnBox, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(columnBox, Qt::LeftButton, {}, third);
    EXPECT_EQ(splitter->GetColumnCount(), 2);
    EXPECT_EQ(splitter->GetSplitX(), splitter->width() / 3);
    // The bar itself, dragged to the top edge, removes the top row.
    const QPoint onBar(splitter->width() / 2 + 40, splitter->GetSplitY() + 2);
    QTest::mousePress(splitter, Qt::LeftButton, {}, onBar);
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(onBar.x(), 3));
    EXPECT_EQ(splitter->GetRowCount(), 1);
}

TEST_F(ChildFrameTest, BarDroppedAtOrBeyondAnEdgeRemovesThatSplit)
{
    CChildFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    CDynamicSplitter* splitter = frame->Splitter();
    QWindow* window = splitter->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    const int w = splitter->width(), h = splitter->height();
    // Mouse events go to the top-level window, as the pointer's do, so a drop off
    // the splitter (onto the tool bar, outside the window) reaches it as with a real grab.
    auto inWindow = [&](QPoint p) { return window->mapFromGlobal(splitter->mapToGlobal(p)); };
    auto drag = [&](QPoint from, QPoint to) {
        QTest::mousePress(window, Qt::LeftButton, {}, inWindow(from));
        QTest::mouseMove(window, inWindow((from + to) / 2));
        QTest::mouseMove(window, inWindow(to));
        QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow(to));
    };
    const int top = splitter->mapTo(splitter->window(), QPoint(0, 0)).y();
    ASSERT_GT(top, 20); // the menu and tool bars lie above the splitter
    struct Case {
        bool row;
        int to;          // where the bar is dropped, in splitter coordinates
        bool firstGoes;  // the top row or left column is removed, else the bottom or right
    } cases[] = {
        {true, 0, true},                     // at the top edge
        {true, -20, true},                   // onto the tool bar
        {true, -top - 300, true},            // above the window
        {true, h, false},                    // at the bottom edge
        {true, h + 3000, false},             // below the window
        {false, 0, true},                    // at the left edge
        {false, -3000, true},                // left of the window
        {false, w - CDynamicSplitter::kBarWidth, false}, // the bar against the right edge
        {false, w + 3000, false},            // right of the window
    };
    for (const Case& c : cases) {
        const std::string label = (c.row ? "row to " : "column to ") + std::to_string(c.to);
        ASSERT_TRUE(splitter->TrackRowTo(h / 2));
        ASSERT_TRUE(splitter->TrackColumnTo(w / 2));
        ASSERT_EQ(splitter->GetRowCount() * splitter->GetColumnCount(), 4) << label;
        // The pane that stays in the top-left corner afterwards.
        CView* kept = c.row ? splitter->GetPane(c.firstGoes ? 1 : 0, 0) : splitter->GetPane(0, c.firstGoes ? 1 : 0);
        if (c.row) {
            const QPoint onBar(w / 4, splitter->GetSplitY() + 2);
            drag(onBar, QPoint(onBar.x(), c.to));
        } else {
            const QPoint onBar(splitter->GetSplitX() + 2, h / 4);
            drag(onBar, QPoint(c.to, onBar.y()));
        }
        EXPECT_EQ(splitter->GetRowCount(), c.row ? 1 : 2) << label;
        EXPECT_EQ(splitter->GetColumnCount(), c.row ? 2 : 1) << label;
        EXPECT_EQ(splitter->GetPane(0, 0), kept) << label;
        EXPECT_EQ(document->Views().size(), 2u) << label;
        // Back to one pane for the next case.
        splitter->DeleteRow(1);
        splitter->DeleteColumn(1);
    }
    // A drop well inside only moves the bar.
    ASSERT_TRUE(splitter->TrackRowTo(h / 2));
    drag(QPoint(w / 2, h / 2 + 2), QPoint(w / 2, h / 3));
    EXPECT_EQ(splitter->GetRowCount(), 2);
    EXPECT_EQ(splitter->GetSplitY(), h / 3);
}

TEST_F(ChildFrameTest, F6AndShiftF6CycleThePanes)
{
    CChildFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    CDynamicSplitter* splitter = frame->Splitter();
    ASSERT_TRUE(splitter->TrackRowTo(splitter->height() / 2));
    ASSERT_TRUE(splitter->TrackColumnTo(splitter->width() / 2));
    CView* panes[4] = {splitter->GetPane(0, 0), splitter->GetPane(0, 1), splitter->GetPane(1, 0),
                       splitter->GetPane(1, 1)};
    panes[0]->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(panes[0]->hasFocus());
    // Row by row, wrapping round; Shift+F6 goes back the same way.
    for (int step = 1; step <= 5; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        EXPECT_TRUE(panes[step % 4]->hasFocus()) << step;
        EXPECT_EQ(frame->GetActiveView(), panes[step % 4]);
    }
    for (int step = 1; step <= 5; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
        EXPECT_TRUE(panes[(1 - step + 8) % 4]->hasFocus()) << step;
    }
}

} // namespace
} // namespace corvale::test
