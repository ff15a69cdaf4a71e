// Documents shown in real views: the grabbed window against the pixel-by-pixel model at every zoom,
// repeat off and on; a single layer in its own depth; a window larger than the display; failures
// reported once after the paint; the current view through activation, splitting and closing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>
#include <memory>
#include <vector>

#include "app/ChildFrame.h"
#include "app/DynamicSplitter.h"
#include "app/GlobalHelper.h"
#include "app/MirelDoc.h"
#include "app/MirelView.h"
#include "app_fixture.h"
#include "engine/TileReader.h"
#include "layer_fixture.h"
#include "platform/Exceptions.h"
#include "resources/app/AppCommands.h"
#include "view_reference.h"
#include "view_scene.h"

namespace corvale {
namespace {

using test::RandomLayer;

class ViewPaint : public test::AppTest {
protected:
    void SetUp() override
    {
        test::AppTest::SetUp();
        ASSERT_TRUE(StartProgram());
    }

    // A document of the layers, every one listed in its first view; layer 0 active.
    CMirelDoc* Open(std::vector<std::unique_ptr<CRasterImage>> layers)
    {
        CMirelDoc* doc = OpenLayers(std::move(layers));
        CMirelView* view = View();
        EXPECT_EQ(view->GetDocument(), doc);
        view->m_displayList.clear();
        for (int i = 0; i < doc->m_nLayerCount; ++i)
            view->m_displayList.push_back(i);
        return doc;
    }

    CMirelView* View() const { return theApp.m_pCurrentView; }

    // Grabs the view's window and compares every pixel with the model.
    // Grabbed as the window shows it, or rendered into an image of 24-bit pixels, which the view draws
    // through an image of its own.
    ::testing::AssertionResult ShowsReference(CMirelView& view, bool intoOtherFormat = false)
    {
        QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (intoOtherFormat) {
            QImage other(view.viewport()->size(), QImage::Format_RGB888);
            other.fill(Qt::magenta);
            view.viewport()->render(&other);
            shot = other.convertToFormat(QImage::Format_RGB32);
        }
        const view_reference::Scene scene = test::SceneOfView(view);
        const auto expected = view_reference::Compose(scene, 0, 0, shot.width(), shot.height());
        if (!expected)
            return ::testing::AssertionFailure() << "the model shows nothing";
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const uint32_t got = shot.pixel(x, y) & 0xFFFFFF;
                if (got != expected->At(x, y))
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex << got
                                                         << ", expected " << expected->At(x, y);
            }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(ViewPaint, EveryZoomAndRepeatShowsTheReferencePicture)
{
    std::vector<std::unique_ptr<CRasterImage>> layers;
    layers.push_back(RandomLayer(300, 200, 8, 300, 21));
    layers.push_back(RandomLayer(160, 90, 24, 150, 22));
    layers.push_back(RandomLayer(250, 180, 1, 0, 23));
    layers[1]->m_nOpacity = 70;
    CMirelDoc* doc = Open(std::move(layers));
    CMirelView& view = *View();
    const int modes[] = {4, 1, 17};
    for (bool repeat : {false, true}) {
        for (int i = 0; i < 3; ++i) {
            doc->m_layers[size_t(i)]->m_bRepeatOn = repeat;
            doc->m_layers[size_t(i)]->m_nRepeatMode = modes[i];
            doc->m_layers[size_t(i)]->m_nRepeatShiftNum = 2;
            doc->m_layers[size_t(i)]->m_nRepeatShiftDen = 7;
        }
        for (int blend : {0, 1, 2})
            for (int zoom : {1, 2, 4, -2, -16, -64}) {
                doc->m_nBlendMode = blend;
                view.SetZoom(zoom);
                for (int pos : {0, 150, 599}) {
                    view.horizontalScrollBar()->setValue(pos);
                    view.verticalScrollBar()->setValue(pos / 2);
                    ASSERT_TRUE(ShowsReference(view, pos == 150))
                        << "repeat " << repeat << " blend " << blend << " zoom " << zoom << " at " << pos;
                }
            }
    }
}

// The sample design, opened as a user opens it, at every zoom the steps reach, repeat off and on.
TEST_F(ViewPaint, SampleDesignAtEveryZoom)
{
    CMirelDoc* doc = theApp.OpenDocumentFile(std::string(CORVALE_SOURCE_DIR) + "/samples/motif.group");
    ASSERT_NE(doc, nullptr);
    QApplication::processEvents();
    CMirelView& view = *View();
    ASSERT_EQ(view.GetDocument(), doc);
    ASSERT_EQ(doc->m_nLayerCount, 4);
    for (bool repeat : {false, true}) {
        for (CRasterImage* layer : doc->m_layers) {
            layer->m_bRepeatOn = repeat;
            layer->m_nRepeatMode = 1;
        }
        view.SetZoom(64);
        for (int step = 0; step < 13; ++step) {
            view.OnHScroll(4, doc->m_layers[0]->GetWidth() / 3);
            view.OnVScroll(4, doc->m_layers[0]->GetHeight() / 2);
            ASSERT_TRUE(ShowsReference(view)) << "repeat " << repeat << " zoom " << view.m_nZoom;
            view.OnZoomOut();
        }
    }
}

// Zoom steps through the commands keep the point at the centre; the title follows the zoom.
TEST_F(ViewPaint, ZoomCommandsStepAndKeepTheCentre)
{
    std::vector<std::unique_ptr<CRasterImage>> layers;
    layers.push_back(RandomLayer(400, 300, 8, 300, 31));
    Open(std::move(layers));
    CMirelView& view = *View();
    view.horizontalScrollBar()->setValue(123);
    view.verticalScrollBar()->setValue(77);
    const int expected[] = {2, 4, 8, 16, 32, 64, 64};
    for (int z : expected) {
        ASSERT_TRUE(Frame().Router().Execute(ID_ZOOM_IN));
        EXPECT_EQ(view.m_nZoom, z);
    }
    for (int z : {32, 16, 8, 4, 2, 1, -2, -4, -8, -16, -32, -64, -64}) {
        ASSERT_TRUE(Frame().Router().Execute(ID_ZOOM_OUT));
        EXPECT_EQ(view.m_nZoom, z);
    }
    EXPECT_EQ(view.horizontalScrollBar()->value(), 123);
    EXPECT_EQ(view.verticalScrollBar()->value(), 77);
    EXPECT_TRUE(ShowsReference(view));
}

// One layer is drawn in its own depth and palette; composed clipped it is drawn in 24 bits on white.
TEST_F(ViewPaint, SingleLayerInItsOwnDepth)
{
    std::vector<std::unique_ptr<CRasterImage>> layers;
    layers.push_back(RandomLayer(2000, 1500, 8, 300, 41));
    layers.push_back(RandomLayer(2000, 1500, 1, 300, 42));
    layers.push_back(RandomLayer(50, 30, 8, 300, 43));
    Open(std::move(layers));
    CMirelView& view = *View();
    struct Case {
        int layer;
        int bits;
    } cases[] = {{0, 8}, {1, 1}, {2, 24}};
    for (const Case& c : cases) {
        view.m_displayList = {c.layer};
        EXPECT_TRUE(ShowsReference(view)) << c.layer;
        EXPECT_EQ(theApp.m_screenInfo.bmiHeader.biBitCount, c.bits) << c.layer;
    }
}

// A window larger than the display still composes its whole clip box.
TEST_F(ViewPaint, WindowLargerThanTheDisplay)
{
    std::vector<std::unique_ptr<CRasterImage>> layers;
    layers.push_back(RandomLayer(3000, 2200, 24, 300, 51));
    layers.push_back(RandomLayer(3000, 2200, 8, 300, 52));
    Open(std::move(layers));
    CMirelView& view = *View();
    const int before = theApp.m_nScreenBufferSize;
    view.GetParentFrame()->showNormal();
    view.GetParentFrame()->resize(2600, 2000);
    QApplication::processEvents();
    ASSERT_GT(view.viewport()->width(), 2400);
    for (int zoom : {1, 2}) {
        view.SetZoom(zoom);
        EXPECT_TRUE(ShowsReference(view)) << zoom;
    }
    EXPECT_GT(theApp.m_nScreenBufferSize, before);
}

// A reader whose tile reads fail: the layer cannot be drawn.
class CFailingReader : public ITileReader {
public:
    void ReadTileBytes(uint64_t, void*, size_t) override
    {
        throw CFileException(CFileException::hardIO, "/tmp/broken.cvf", 5);
    }
    void FreeBuffers() override {}
};

TEST_F(ViewPaint, FailedBlitIsReportedOnceAfterThePaint)
{
    // Tiles never stored, said to lie in a file whose reads fail.
    std::vector<std::unique_ptr<CRasterImage>> layers;
    layers.push_back(std::make_unique<CRasterImage>());
    CRasterImage* broken = layers[0].get();
    broken->AllocateTiles(100, 80, 24, 1, 16, 16);
    broken->m_nResolution = 0;
    broken->SetReader(std::make_unique<CFailingReader>());
    for (int i = 0; i < broken->GetTileCount(); ++i) {
        CRasterTile& tile = broken->GetTile(i);
        tile.m_nFlags = TILE_IN_SOURCE;
        tile.m_nSourceLength = tile.m_nRawSize;
    }
    Open(std::move(layers));
    CMirelView& view = *View();
    services.messages.clear();
    services.onMessage = [&](const std::string&, unsigned) {
        EXPECT_FALSE(view.viewport()->paintingActive()) << "a message inside the paint";
    };
    view.viewport()->repaint();
    EXPECT_TRUE(services.MessageTexts().empty()) << "nothing shown during the paint";
    QApplication::processEvents();
    EXPECT_EQ(services.MessageTexts().size(), 1u);
    // Repaints behind the message do not bring it back.
    view.viewport()->repaint();
    QApplication::processEvents();
    EXPECT_EQ(services.MessageTexts().size(), 1u);
    // Nothing of the paint changed the layer: its resolution of 0 is still 0.
    EXPECT_EQ(broken->m_nResolution, 0);
}

// An empty display list shows layer 0, and holds it once the paint is over.
TEST_F(ViewPaint, EmptyDisplayListShowsLayerZero)
{
    std::vector<std::unique_ptr<CRasterImage>> layers;
    layers.push_back(RandomLayer(120, 100, 8, 300, 71));
    layers.push_back(RandomLayer(120, 100, 24, 300, 72));
    Open(std::move(layers));
    CMirelView& view = *View();
    view.m_displayList.clear();
    view.viewport()->repaint();
    EXPECT_TRUE(view.m_displayList.empty()) << "the list is not changed while painting";
    QApplication::processEvents();
    EXPECT_EQ(view.m_displayList, std::vector<int32_t>{0});
    EXPECT_TRUE(ShowsReference(view));
}

TEST_F(ViewPaint, CurrentViewFollowsActivationSplittingAndClosing)
{
    std::vector<std::unique_ptr<CRasterImage>> first, second;
    first.push_back(RandomLayer(200, 200, 8, 300, 81));
    second.push_back(RandomLayer(200, 200, 24, 300, 82));
    CMirelDoc* a = Open(std::move(first));
    CMirelView* viewA = View();
    CMirelDoc* b = Open(std::move(second));
    CMirelView* viewB = View();
    ASSERT_NE(viewA, viewB);
    EXPECT_EQ(viewB->GetDocument(), b);
    EXPECT_EQ(theHelper.GetActiveImage(), b->m_layers[0]);
    EXPECT_EQ(theHelper.GetViewDocument(viewA), a);

    // Splitting and focusing the new pane makes it the current view.
    CChildFrame* frameB = viewB->GetParentFrame();
    ASSERT_TRUE(frameB->Splitter()->TrackColumnTo(frameB->Splitter()->width() / 2));
    QApplication::processEvents();
    auto* pane = dynamic_cast<CMirelView*>(frameB->Splitter()->GetPane(0, 1));
    ASSERT_NE(pane, nullptr);
    pane->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(theApp.m_pCurrentView, pane);

    // Closing the active child leaves the other document's view current, never a closed one.
    frameB->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(theApp.m_pCurrentView, viewA);
    EXPECT_EQ(theHelper.GetViewDocument(), a);
    viewA->GetParentFrame()->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(theApp.m_pCurrentView, nullptr);
    EXPECT_EQ(theHelper.GetActiveImage(), nullptr);
}

// Client points of the current view as layer pixels, clamped into the layer.
TEST_F(ViewPaint, ClientPointsAsLayerPixels)
{
    std::vector<std::unique_ptr<CRasterImage>> layers;
    layers.push_back(RandomLayer(100, 60, 8, 300, 91));
    Open(std::move(layers));
    CMirelView& view = *View();
    const QPoint centre(view.viewport()->width() / 2, view.viewport()->height() / 2);
    QPoint pixel;
    EXPECT_EQ(theHelper.ClientToImagePoint(QPoint(0, centre.y()), pixel), 0);
    EXPECT_EQ(pixel.x(), 0) << "left of the layer";
    EXPECT_EQ(theHelper.ClientToImagePoint(QPoint(view.viewport()->width() - 1, 0), pixel), 0);
    EXPECT_EQ(pixel, QPoint(99, 0));
    EXPECT_EQ(theHelper.ClientToImagePoint(centre, pixel), 0);
    EXPECT_EQ(pixel, QPoint(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value()));
}

} // namespace
} // namespace corvale
