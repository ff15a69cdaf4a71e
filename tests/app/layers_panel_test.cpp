// The Layers panel in the running program, driven by real mouse and key
// events on its list: the rows' pixels, the click zones, Shift-solo, deleting
// and moving layers with every view of the document following, the recolour
// ramp, the layer limit, and Merge Visible checked against an independent
// model of the composition.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "app/ChildFrame.h"
#include "app/DynamicSplitter.h"
#include "app/GlobalHelper.h"
#include "app/MirelDoc.h"
#include "app/MirelView.h"
#include "app/panels/LayerListCtrl.h"
#include "app/panels/LayersDialog.h"
#include "app_fixture.h"
#include "design_files.h"
#include "engine/RasterImage.h"
#include "engine/TileCache.h"
#include "layer_fixture.h"
#include "platform/StringTable.h"
#include "resources/app/AppCommands.h"
#include "resources/app/AppStrings.h"
#include "view_reference.h"

namespace corvale {
namespace {

// Red goes in the low byte and blue in the third, so Rgb(200, 30, 40) is 0x281EC8. Nothing is
// masked: a component outside 0 to 255 would spill into its neighbours.
constexpr COLORREF Rgb(int r, int g, int b) { return COLORREF(r) | COLORREF(g) << 8 | COLORREF(b) << 16; }

std::unique_ptr<CRasterImage> Blank(int w, int h, int bits, const char* name)
{
    auto image = std::make_unique<CRasterImage>();
    image->CreateBlank(w, h, uint16_t(bits), 0xFFFFFF);
    image->m_strName = name;
    // The menu test expects Save as to start in this folder, so the two strings must change
    // together.
    image->m_strDirectory = "/nowhere/";
    return image;
}

// Identifies the layers on view by their addresses, so a set taken before a delete or a move can
// be compared with one taken after it, although the indexes have changed. The indexes are not
// range-checked here, so the display list must already fit the document.
std::set<const CRasterImage*> ShownImages(const CMirelDoc& doc, const CMirelView& view)
{
    std::set<const CRasterImage*> shown;
    for (int32_t index : view.m_displayList)
        shown.insert(doc.m_layers[size_t(index)]);
    return shown;
}

// Starts the program for each test, shows the panel through its command and keeps pointers to the
// panel and its list. The helpers then send events at x offsets measured from a row's left edge
// and let the event loop run, so that a test can read the document, the views and the panel
// straight afterwards.
class LayersPanel : public test::AppTest {
protected:
    void SetUp() override
    {
        test::AppTest::SetUp();
        ASSERT_TRUE(StartProgram());
        Frame().resize(1000, 700);
        panel = qobject_cast<CLayersDialog*>(Frame().LayersPanel());
        ASSERT_NE(panel, nullptr);
        list = panel->m_listLayers;
        Frame().Router().Execute(ID_SHOW_LAYERS);
        // The show command may leave events queued; they are handled here so that the visibility
        // check below sees the finished state.
        QApplication::processEvents();
        ASSERT_TRUE(panel->isVisible());
    }

    // A document of these layers, layer 0 active, every layer unchanged.
    CMirelDoc* Open(std::vector<std::unique_ptr<CRasterImage>> layers)
    {
        CMirelDoc* doc = OpenLayers(std::move(layers));
        if (!doc)
            return nullptr;
        // A changed layer makes Delete ask a question first. Clearing the flag lets tests delete
        // without a prompt unless they set it again themselves.
        for (CRasterImage* layer : doc->m_layers)
            layer->m_bModified = 0;
        QApplication::processEvents();
        // The panel must have switched to the new document by itself; the tests act through the
        // panel and would otherwise work on the wrong layers.
        EXPECT_EQ(panel->m_pDocument, doc);
        return doc;
    }

    // Makes 40 x 30 layers of 8 bits. There are six names, so a count above six would read past
    // the end of the array.
    CMirelDoc* OpenBlank(int count)
    {
        std::vector<std::unique_ptr<CRasterImage>> layers;
        static const char* names[] = {"base", "one", "two", "three", "four", "five"};
        for (int i = 0; i < count; ++i)
            layers.push_back(Blank(40, 30, 8, names[i]));
        return Open(std::move(layers));
    }

    // Looks up the current view at the time of the call, so the result can change when a document
    // is opened or another frame is activated. There must be a current view.
    CMirelView& View() { return *theApp.m_pCurrentView; }

    QRect Row(int row) const { return list->visualRect(list->model()->index(row, 0)); }
    // Rows are 16 pixels high, so y 8 is the middle of the row. The x offset picks the column.
    QPoint At(int row, int x) const { return Row(row).topLeft() + QPoint(x, 8); }
    void Click(int row, int x, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, At(row, x));
        QApplication::processEvents();
    }
    // An x of 70 lies beyond the visibility and current columns, which end at 37, and the swatch
    // zone, which ends at 57, so the click does nothing but select.
    void Select(int row) { Click(row, 70); }
    void Key(Qt::Key key) { QTest::keyClick(list, key); QApplication::processEvents(); }

    // Splits the frame into two rows and opens a second frame: three views of the document.
    std::vector<CMirelView*> ThreeViews(CMirelDoc* doc)
    {
        auto* frame = dynamic_cast<CChildFrame*>(View().GetParentFrame());
        EXPECT_NE(frame, nullptr);
        frame->Splitter()->resize(600, 400);
        // Splitting at 200 of the 400 pixels gives both panes room. The two panes and the second
        // frame's single view make up the three.
        EXPECT_TRUE(frame->Splitter()->TrackRowTo(200));
        CChildFrame* second = theApp.DocTemplate().CreateNewFrame(doc);
        EXPECT_NE(second, nullptr);
        second->InitialUpdateFrame();
        QApplication::processEvents();
        // The views come in the document's own order, which need not start with the current view.
        // Tests therefore give each one its display list by position in this vector.
        std::vector<CMirelView*> views;
        for (CView* view : doc->Views())
            views.push_back(dynamic_cast<CMirelView*>(view));
        EXPECT_EQ(views.size(), 3u);
        return views;
    }

    CLayersDialog* panel = nullptr;
    CLayerListCtrl* list = nullptr;
};

TEST_F(LayersPanel, RowsShowVisibilityCurrentLayerSwatchAndName)
{
    std::vector<std::unique_ptr<CRasterImage>> layers;
    layers.push_back(Blank(40, 30, 8, "base"));
    layers.push_back(Blank(40, 30, 8, "red ink"));
    layers.push_back(Blank(40, 30, 8, "hidden"));
    layers[1]->m_crInkColor = Rgb(200, 30, 40);
    // The hidden layer has an ink too, which shows that the swatch does not depend on the layer
    // being on view.
    layers[2]->m_crInkColor = Rgb(20, 160, 90);
    CMirelDoc* doc = Open(std::move(layers));
    // Layer 2 is left out and so hidden. The order 1, 0 is deliberate: the marks must depend on
    // membership and not on position.
    View().m_displayList = {1, 0};
    Select(1);
    ASSERT_EQ(panel->m_nSelectedRow, 1);
    QApplication::processEvents();

    const QImage image = list->viewport()->grab().toImage();
    // The bottom right corner serves as the background colour, so it must lie clear of the three
    // rows, which take up 48 pixels from the top.
    const QRgb background = image.pixel(image.width() - 2, image.height() - 2);
    // Counts the pixels that are not background. QRect's bottom and right are inclusive, hence the
    // <= in both loops.
    auto differs = [&](const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += image.pixel(x, y) != background;
        return n;
    };
    auto count = [&](const QRect& r, auto predicate) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += predicate(QColor(image.pixel(x, y)));
        return n;
    };
    // Loose limits instead of exact colours, so that blended pixels at the edges of the letters
    // can count as well.
    auto reddish = [](const QColor& c) { return c.red() > 150 && c.green() < 100 && c.blue() < 100; };
    auto dark = [](const QColor& c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; };

    const struct {
        bool visible, current, selected;
        COLORREF ink;
    } rows[] = {
        {true, true, false, 0xFFFFFFFF},
        {true, false, true, Rgb(200, 30, 40)},
        {false, false, false, Rgb(20, 160, 90)},
    };
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        const QRect row = Row(r);
        const int x = row.left(), y = row.top();
        EXPECT_EQ(row.height(), 16);
        // More than 10 of the 196 pixels in the cell must differ, so the test asks for a mark
        // without fixing its shape.
        EXPECT_EQ(differs(QRect(x + 2, y + 1, 14, 14)) > 10, rows[r].visible);
        EXPECT_EQ(differs(QRect(x + 20, y + 1, 14, 14)) > 10, rows[r].current);
        // Nothing between the columns.
        EXPECT_EQ(differs(QRect(x, y, 2, 16)) + differs(QRect(x + 16, y, 4, 16)) + differs(QRect(x + 34, y, 6, 16)), 0);
        if (rows[r].ink == 0xFFFFFFFF) {
            EXPECT_EQ(differs(QRect(x + 40, y, 13, 13)), 0);
        } else {
            // Takes the COLORREF apart again, red from the low byte, because QColor wants its
            // components in the order red, green, blue.
            const QColor ink(rows[r].ink & 0xFF, (rows[r].ink >> 8) & 0xFF, rows[r].ink >> 16);
            // All 169 pixels must be the exact ink, and the pixel just to the right must not be,
            // which fixes the right edge of the painted square at x 52.
            EXPECT_EQ(count(QRect(x + 40, y, 13, 13), [&](const QColor& c) { return c == ink; }), 13 * 13);
            EXPECT_NE(QColor(image.pixel(x + 53, y + 6)), ink);
        }
        const QRect name(x + 60, y, 60, 16);
        // The name is reddish on the selected row and dark on the others. Row 0 is the active
        // layer but not the selected one, so the colour must follow the selection.
        EXPECT_EQ(count(name, reddish) > 5, rows[r].selected);
        EXPECT_EQ(count(name, dark) > 5, !rows[r].selected);
    }
    // Selecting row 1 by its name must not have made layer 1 active.
    EXPECT_EQ(doc->m_nActiveLayer, 0);
}

TEST_F(LayersPanel, ClicksInTheVisibilityAndCurrentColumns)
{
    CMirelDoc* doc = OpenBlank(3);
    // The visibility column: the only layer on view stays, another comes and goes.
    View().m_displayList = {2};
    // An x of 8 falls in the visibility column, 0 to 17, and the 25 used further down falls in the
    // current column, 18 to 37.
    Click(2, 8);
    EXPECT_EQ(View().m_displayList, (std::vector<int32_t>{2}));
    Click(0, 8);
    // Compared as a set, because the place where a newly shown layer enters the list carries no
    // meaning.
    EXPECT_EQ(std::set<int32_t>(View().m_displayList.begin(), View().m_displayList.end()), (std::set<int32_t>{0, 2}));
    EXPECT_EQ(doc->m_bGroupChanged, 1);
    EXPECT_EQ(panel->m_nSelectedRow, -1) << "a visibility click selects nothing";

    // Layers 0 and 2 on view, 2 active: picking 0 shows it alone.
    doc->SetActiveLayer(2, true);
    Click(0, 25);
    EXPECT_EQ(doc->m_nActiveLayer, 0);
    EXPECT_EQ(View().m_displayList, (std::vector<int32_t>{0}));
    EXPECT_EQ(panel->m_nSelectedRow, 0) << "the click goes on to select the row";

    // Three on view: nothing is hidden.
    View().m_displayList = {0, 1, 2};
    Click(2, 25);
    EXPECT_EQ(doc->m_nActiveLayer, 2);
    EXPECT_EQ(View().m_displayList.size(), 3u);

    // Two on view, the active layer's own row: the other one alone, the clicked one stays active.
    View().m_displayList = {1, 2};
    Click(2, 25);
    EXPECT_EQ(doc->m_nActiveLayer, 2);
    EXPECT_EQ(View().m_displayList, (std::vector<int32_t>{1}));
}

TEST_F(LayersPanel, ShiftShowsOneLayerWhileTheButtonIsHeld)
{
    OpenBlank(4);
    View().m_displayList = {0, 1};
    // Press and release are sent separately so that the state while the button is held can be
    // checked. The list on view, {0, 1}, has to be remembered by the panel until the solo ends.
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, At(3, 70));
    EXPECT_EQ(View().m_displayList, (std::vector<int32_t>{3}));
    EXPECT_TRUE(list->IsSolo());
    EXPECT_EQ(panel->m_nSelectedRow, -1);
    // Shift let go first: the release still ends the solo.
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, At(3, 70));
    EXPECT_EQ(View().m_displayList, (std::vector<int32_t>{0, 1}));
    EXPECT_FALSE(list->IsSolo());

    // A release the list never saw (the mouse went elsewhere) ends it at the next move.
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, At(2, 70));
    EXPECT_EQ(View().m_displayList, (std::vector<int32_t>{2}));
    // Built by hand with no buttons down, which is what the list would see after losing a release.
    // The solo has to end on that state alone, as no release event arrives.
    QMouseEvent move(QEvent::MouseMove, QPointF(At(1, 70)), list->viewport()->mapToGlobal(QPointF(At(1, 70))),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    EXPECT_FALSE(list->IsSolo());
    EXPECT_EQ(View().m_displayList, (std::vector<int32_t>{0, 1}));
    // And when the panel's window goes inactive.
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, At(2, 70));
    ASSERT_TRUE(list->IsSolo());
    // Sent straight to the list, so the test does not depend on how the window system hands
    // activation to another window.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(list, &deactivate);
    EXPECT_FALSE(list->IsSolo());
    EXPECT_EQ(View().m_displayList, (std::vector<int32_t>{0, 1}));
    // The release that arrives after the solo has ended must change nothing: a second restore
    // could overwrite what the view shows by then.
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, At(2, 70));
    EXPECT_EQ(View().m_displayList, (std::vector<int32_t>{0, 1}));
}

TEST_F(LayersPanel, DeletingDuringASoloBringsBackTheLayersThatRemain)
{
    CMirelDoc* doc = OpenBlank(4);
    View().m_displayList = {0, 1, 3};
    Select(1);
    // Taken before the delete, while the indexes still fit: the saved list {0, 1, 3} without layer
    // 1. After the delete these two layers have the indexes 0 and 2.
    const std::set<const CRasterImage*> before = {doc->m_layers[0], doc->m_layers[3]};
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, At(3, 70));
    ASSERT_TRUE(list->IsSolo());
    Key(Qt::Key_Delete); // layer 1 goes while layer 3 is shown alone
    EXPECT_EQ(doc->m_nLayerCount, 3);
    // The layer shown alone was number 3 and moves down to 2, so the list in use has to be
    // renumbered as well as the saved one.
    EXPECT_EQ(View().m_displayList, (std::vector<int32_t>{2}));
    // Released over row 2, the last row now that three are left.
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, At(2, 70));
    EXPECT_EQ(ShownImages(*doc, View()), before);
    for (int32_t index : View().m_displayList)
        EXPECT_LT(index, doc->m_nLayerCount);
}

TEST_F(LayersPanel, DeletingRenumbersTheDisplayListsOfEveryView)
{
    CMirelDoc* doc = OpenBlank(4);
    std::vector<CMirelView*> views = ThreeViews(doc);
    // Layer 3 is made active because the active layer cannot be deleted, and because its index
    // then has to drop to 2 along with the layer.
    doc->SetActiveLayer(3, true);
    views[0]->m_displayList = {1, 2, 3};
    views[1]->m_displayList = {1};
    views[2]->m_displayList = {0, 3};
    CRasterImage* active = doc->m_layers[3];
    // The expected sets are built before the delete, while the old indexes still name the right
    // layers. View 0 loses layer 1 and keeps two; view 2 did not show it and keeps both of its
    // layers.
    const std::set<const CRasterImage*> shown0 = {doc->m_layers[2], doc->m_layers[3]};
    const std::set<const CRasterImage*> shown2 = {doc->m_layers[0], doc->m_layers[3]};
    // The panel follows the current view; every view of the document is renumbered.
    ASSERT_EQ(panel->m_pDocument, doc);
    Select(1);
    // The changed flag brings up the question. The one queued answer is No, so the first press of
    // Delete must leave all four layers in place.
    doc->m_layers[1]->m_bModified = 1;
    services.answers.push_back(IDNO);
    Key(Qt::Key_Delete);
    ASSERT_EQ(services.MessageTexts(), (std::vector<std::string>{LoadString(IDS_ARE_YOU_SURE)}));
    EXPECT_EQ(doc->m_nLayerCount, 4) << "No keeps the changed layer";
    // The same key again, with no answer of the test's own queued this time, goes through.
    Key(Qt::Key_Delete);
    EXPECT_EQ(doc->m_nLayerCount, 3);
    EXPECT_EQ(doc->m_nActiveLayer, 2);
    EXPECT_EQ(doc->GetActiveImage(), active);
    EXPECT_EQ(ShownImages(*doc, *views[0]), shown0);
    EXPECT_EQ(views[1]->m_displayList, (std::vector<int32_t>{0})) << "a view that showed only layer 1 shows layer 0";
    EXPECT_EQ(ShownImages(*doc, *views[2]), shown2);
    EXPECT_EQ(list->count(), 3);
    // The selection stays on row 1, which now stands for the former layer 2.
    EXPECT_EQ(panel->m_nSelectedRow, 1);
    EXPECT_EQ(doc->m_bGroupChanged, 1);

    // The active layer and the last layer are refused.
    services.messages.clear();
    // After the delete the active layer is number 2, so this row is the one that must be refused.
    Select(2);
    Key(Qt::Key_Delete);
    EXPECT_EQ(services.MessageTexts(), (std::vector<std::string>{LoadString(IDS_CANNOT_DELETE_ACTIVE)}));
    EXPECT_EQ(doc->m_nLayerCount, 3);
    // An unchanged layer goes without the question.
    services.messages.clear();
    Select(0);
    Key(Qt::Key_Delete);
    EXPECT_TRUE(services.messages.empty());
    EXPECT_EQ(doc->m_nLayerCount, 2);
}

TEST_F(LayersPanel, TheOnlyLayerIsNeverDeleted)
{
    CMirelDoc* doc = OpenBlank(1);
    // The only layer is also the active one, so this gives the same message as deleting an active
    // layer.
    Select(0);
    Key(Qt::Key_Delete);
    EXPECT_EQ(services.MessageTexts(), (std::vector<std::string>{LoadString(IDS_CANNOT_DELETE_ACTIVE)}));
    EXPECT_EQ(doc->m_nLayerCount, 1);
}

TEST_F(LayersPanel, DraggingARowMovesTheLayerAndEveryViewFollows)
{
    CMirelDoc* doc = OpenBlank(3);
    std::vector<CMirelView*> views = ThreeViews(doc);
    for (CMirelView* view : views)
        view->m_displayList = {0, 1, 2};
    // This view shows just the layer that will be dragged. A list left as {0} would show a
    // different layer after the move.
    views[1]->m_displayList = {0};
    const std::vector<CRasterImage*> before = doc->m_layers;
    doc->SetActiveLayer(0, true);
    QWidget* port = list->viewport();
    QTest::mousePress(port, Qt::RightButton, {}, At(0, 70));
    QTest::mouseMove(port, At(1, 70), -1);
    // Built by hand so that the event states the held right button itself; the drag can then be
    // told apart from a plain move.
    QMouseEvent move(QEvent::MouseMove, QPointF(At(2, 70)), port->mapToGlobal(QPointF(At(2, 70))), Qt::NoButton,
                     Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    ASSERT_TRUE(list->IsDragging());
    ASSERT_NE(list->DragImage(), nullptr);
    // The image keeps the offset at which the row was grabbed, 70 across and 8 down, so its corner
    // is the cursor position less that offset. Its position is relative to the panel, hence the
    // added position of the viewport.
    EXPECT_EQ(list->DragImage()->pos(), At(2, 70) - (At(0, 70) - Row(0).topLeft()) + port->mapTo(panel, QPoint()));
    QTest::mouseRelease(port, Qt::RightButton, {}, At(2, 70));
    EXPECT_FALSE(list->IsDragging());
    // Moving 0 to 2 shifts the other two layers down by one, giving the old layers 1, 2, 0.
    EXPECT_EQ(doc->m_layers, (std::vector<CRasterImage*>{before[1], before[2], before[0]}));
    // The active index has to change from 0 to 2 so that the same image stays active.
    EXPECT_EQ(doc->GetActiveImage(), before[0]);
    // The right press selected the dragged row, and the selection follows its layer.
    EXPECT_EQ(panel->m_nSelectedRow, 2);
    EXPECT_TRUE(list->item(2)->isSelected());
    EXPECT_EQ(ShownImages(*doc, *views[1]), (std::set<const CRasterImage*>{before[0]}));
    EXPECT_EQ(views[0]->m_displayList.size(), 3u);
    EXPECT_EQ(doc->m_bGroupChanged, 1);
}

TEST_F(LayersPanel, ADropOnTheTrashDeletesTheDraggedLayer)
{
    CMirelDoc* doc = OpenBlank(3);
    const std::vector<CRasterImage*> before = doc->m_layers;
    Select(0); // the active layer is selected; the dragged one is deleted
    QWidget* port = list->viewport();
    // The trash lies outside the list, but the events go to the list's viewport, where the button
    // was pressed, so its centre is converted to viewport coordinates.
    const QPoint trash = port->mapFrom(panel, panel->m_staticTrash->geometry().center());
    QTest::mousePress(port, Qt::RightButton, {}, At(2, 70));
    QMouseEvent move(QEvent::MouseMove, QPointF(trash), port->mapToGlobal(QPointF(trash)), Qt::NoButton,
                     Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    ASSERT_TRUE(list->IsDragging());
    QTest::mouseRelease(port, Qt::RightButton, {}, trash);
    EXPECT_EQ(doc->m_layers, (std::vector<CRasterImage*>{before[0], before[1]}));
    EXPECT_TRUE(services.messages.empty());

    // The active layer dragged there is refused and nothing moves.
    QTest::mousePress(port, Qt::RightButton, {}, At(0, 70));
    QApplication::sendEvent(port, &move);
    QTest::mouseRelease(port, Qt::RightButton, {}, trash);
    // A drop follows the same rule as the Delete key: layer 0 is active, so the message appears
    // and both layers stay.
    EXPECT_EQ(services.MessageTexts(), (std::vector<std::string>{LoadString(IDS_CANNOT_DELETE_ACTIVE)}));
    EXPECT_EQ(doc->m_layers, (std::vector<CRasterImage*>{before[0], before[1]}));
}

TEST_F(LayersPanel, NewDuplicateAndLoadStopAtTwentyLayersAndMergeDoesNot)
{
    CMirelDoc* doc = OpenBlank(1);
    // Adds 18 layers to the first, making 19, so that the New command below is the one that
    // reaches the limit of 20. The document takes over each released layer.
    for (int i = 1; i < 19; ++i)
        doc->AddLayer(Blank(40, 30, 8, "more").release(), false);
    panel->ExecuteCommand(ID_LAYER_NEW);
    ASSERT_EQ(doc->m_nLayerCount, 20);
    EXPECT_EQ(doc->m_nActiveLayer, 19);
    EXPECT_EQ(doc->m_layers[19]->GetBitsPerPixel(), 8);
    EXPECT_TRUE(services.messages.empty());
    char text[64];
    // The limit is filled into the string here, so the resource text must contain one integer
    // field.
    std::snprintf(text, sizeof text, LoadString(IDS_EXCEED_LAYERS).c_str(), 20);
    EXPECT_EQ(std::string(text), "Exceed 20 layers, stop!");
    for (int id : {ID_LAYER_NEW, ID_LAYER_DUPLICATE, ID_LAYER_LOAD}) {
        services.messages.clear();
        panel->ExecuteCommand(id);
        EXPECT_EQ(services.MessageTexts(), (std::vector<std::string>{text})) << id;
        EXPECT_EQ(doc->m_nLayerCount, 20);
    }
    // Load must refuse before it asks for a file, so no file request may have been recorded.
    EXPECT_TRUE(services.fileRequests.empty());
    // Merging is let past the limit and brings the document to 21 layers.
    panel->ExecuteCommand(ID_MERGE_VISIBLE_LAYERS);
    EXPECT_EQ(doc->m_nLayerCount, 21);
    EXPECT_EQ(list->count(), 21);
}

TEST_F(LayersPanel, MergeVisibleLayersAgreesWithTheViewsComposition)
{
    std::vector<std::unique_ptr<CRasterImage>> layers;
    layers.push_back(test::RandomLayer(64, 48, 24, 300, 7));
    layers.push_back(test::RandomLayer(20, 14, 8, 300, 8)); // mirrored 2 x 2 repeat
    layers.push_back(test::RandomLayer(64, 48, 24, 300, 9));
    layers[1]->m_nRepeatMode = 3;
    layers[1]->m_bRepeatOn = 1;
    layers[1]->m_nOpacity = 60;
    CMirelDoc* doc = Open(std::move(layers));
    // Layer 2 is left out, so a merge that took in hidden layers would differ from the reference.
    View().m_displayList = {0, 1};
    View().viewport()->repaint();
    QApplication::processEvents();
    // Kept for the comparison at the end, and so grabbed before the merge changes what the view
    // shows.
    const QImage before = View().viewport()->grab().toImage();

    view_reference::Scene scene;
    scene.layers = doc->m_layers;
    scene.displayList = {0, 1};
    scene.active = 0;
    scene.blend = doc->m_nBlendMode;
    // The position is half the 64 x 48 client area, and the area composed below is the full size
    // of layer 0.
    scene.posX = 32, scene.posY = 24, scene.clientWidth = 64, scene.clientHeight = 48;
    const auto expected = view_reference::Compose(scene, 0, 0, 64, 48);
    ASSERT_TRUE(expected);

    panel->ExecuteCommand(ID_MERGE_VISIBLE_LAYERS);
    ASSERT_EQ(doc->m_nLayerCount, 4);
    CRasterImage& merged = *doc->m_layers[3];
    EXPECT_EQ(doc->m_nActiveLayer, 3);
    EXPECT_EQ(View().m_displayList, (std::vector<int32_t>{3}));
    ASSERT_EQ(merged.GetBitsPerPixel(), 24);
    EXPECT_EQ(merged.m_nSeparationKind, 0);
    int wrong = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            uint32_t value = 0;
            merged.GetPixel(value, x, y);
            // Mismatches are counted and checked once at the end, so a wrong merge gives one
            // failure and not up to 3072.
            wrong += value != expected->At(x, y);
        }
    EXPECT_EQ(wrong, 0);
    // The view shows the merged layer alone as it showed the layers merged.
    View().viewport()->repaint();
    QApplication::processEvents();
    EXPECT_EQ(View().viewport()->grab().toImage(), before);
    EXPECT_EQ(list->count(), 4);
}

TEST_F(LayersPanel, AMergeThatRunsOutOfMemoryLeavesTheDocumentAsItWas)
{
    std::vector<std::unique_ptr<CRasterImage>> layers;
    layers.push_back(test::RandomLayer(64, 48, 24, 300, 3));
    layers.push_back(test::RandomLayer(64, 48, 8, 300, 4));
    CMirelDoc* doc = Open(std::move(layers));
    View().m_displayList = {0, 1};
    const std::vector<CRasterImage*> before = doc->m_layers;
    // The tile cache is shared by the whole program. Its reserve and swap error are put back
    // straight after the command, before any check, so a failed check cannot leave later tests
    // without memory.
    const uint64_t reserve = theTileCache.GetReserve();
    // No byte to spare and no swap file to spill to.
    theTileCache.SetReserve(theTileCache.GetLimit());
    theTileCache.SetSwapWriteError(ENOSPC);
    panel->ExecuteCommand(ID_MERGE_VISIBLE_LAYERS);
    theTileCache.SetSwapWriteError(0);
    theTileCache.SetReserve(reserve);
    // Comparing the pointers shows that no half-made layer was added and that the old ones were
    // neither replaced nor reordered.
    EXPECT_EQ(doc->m_layers, before);
    EXPECT_EQ(doc->m_nLayerCount, 2);
    EXPECT_EQ(doc->m_nActiveLayer, 0);
    EXPECT_EQ(View().m_displayList, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(services.messages.size(), 1u) << "the failure is reported once";
    QApplication::processEvents();
    EXPECT_EQ(list->count(), 2);
}

TEST_F(LayersPanel, DoubleClickOnTheSwatchRecoloursTheFirstSeparatedColour)
{
    std::vector<std::unique_ptr<CRasterImage>> layers;
    layers.push_back(Blank(40, 30, 8, "base"));
    layers.push_back(Blank(40, 30, 8, "ink"));
    CRasterImage* ink = layers[1].get();
    ink->m_crInkColor = Rgb(10, 20, 30);
    ink->m_nSeparationKind = 2;
    ink->m_nSeparatedCount = 2;
    ink->m_separations[0] = SeparationRange{246, 10}; // entries 246 .. 255
    // A second range that the command must leave alone, because only the first separated colour is
    // recoloured. The loop over entries 0 to 245 covers it.
    ink->m_separations[1] = SeparationRange{0, 4};
    // A copy of the palette from before the change, against which the entries outside the ramp are
    // compared.
    std::vector<RGBQUAD> palette(ink->m_pPalette, ink->m_pPalette + 256);
    CMirelDoc* doc = Open(std::move(layers));
    View().m_displayList = {1};
    const QColor chosen(200, 60, 90);
    QColor offered;
    // Stands in for the user: it notes the colour the dialog opens with, picks another and
    // accepts. The cast is unchecked, so the command must open a QColorDialog.
    services.onModal = [&](QDialog& dialog) {
        auto& colours = static_cast<QColorDialog&>(dialog);
        offered = colours.currentColor();
        colours.setCurrentColor(chosen);
        return IDOK;
    };
    // An x of 46 lies inside the swatch zone, 41 to 57.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, At(1, 46));
    QApplication::processEvents();
    ASSERT_EQ(services.modalCount, 1);
    EXPECT_EQ(offered, QColor(10, 20, 30));
    EXPECT_EQ(ink->m_crInkColor, Rgb(200, 60, 90));
    EXPECT_EQ(ink->m_bModified, 1);
    // The ramp: the chosen colour's hue and saturation, lightness from its own towards white.
    int hue = 0, l0 = 0, saturation = 0;
    // The arguments run blue, green, red, the reverse of the QColor above.
    CGlobalHelper::RgbToHls(90, 60, 200, hue, l0, saturation);
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        const RGBQUAD entry = ink->m_pPalette[246 + k];
        int h = 0, l = 0, s = 0;
        CGlobalHelper::RgbToHls(entry.rgbBlue, entry.rgbGreen, entry.rgbRed, h, l, s);
        // Entry 0 has the chosen lightness and later entries move towards 255 in tenths. If l0
        // were 130, entry 5 would be (1300 + 625) / 10 = 192.
        const int lightness = (l0 * 10 + (255 - l0) * k) / 10;
        // The allowance of 2 covers rounding, since the lightness is turned into 8-bit colour and
        // back again.
        EXPECT_NEAR(l, lightness, 2);
        if (k == 0) { // the chosen colour through its own hue, lightness and saturation
            EXPECT_NEAR(entry.rgbRed, chosen.red(), 2);
            EXPECT_NEAR(entry.rgbGreen, chosen.green(), 2);
            EXPECT_NEAR(entry.rgbBlue, chosen.blue(), 2);
        }
        if (k > 0) {
            const RGBQUAD previous = ink->m_pPalette[246 + k - 1];
            // The sum of the components stands for brightness and may stay level between
            // neighbours but must not fall.
            EXPECT_GE(entry.rgbRed + entry.rgbGreen + entry.rgbBlue,
                      previous.rgbRed + previous.rgbGreen + previous.rgbBlue);
        }
    }
    for (int i = 0; i < 246; ++i) {
        const RGBQUAD& a = ink->m_pPalette[i];
        EXPECT_TRUE(a.rgbRed == palette[i].rgbRed && a.rgbGreen == palette[i].rgbGreen && a.rgbBlue == palette[i].rgbBlue) << i;
    }
    // The swatch shows the new colour.
    const QImage image = list->viewport()->grab().toImage();
    EXPECT_EQ(QColor(image.pixel(Row(1).left() + 46, Row(1).top() + 6)), chosen);
    // Outside the swatch, or on a layer without a ramp, a double click only selects.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, At(0, 46));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, At(1, 70));
    // The count is still 1, so neither of the last two double clicks opened the dialog.
    EXPECT_EQ(services.modalCount, 1);
    EXPECT_EQ(doc->m_nLayerCount, 2);
}

TEST_F(LayersPanel, OpacityFollowsTheThumbAndRepaintsOnRelease)
{
    CMirelDoc* doc = OpenBlank(2);
    QSlider* slider = panel->m_sliderOpacity;
    // With no row selected there is no layer to set an opacity on.
    EXPECT_FALSE(slider->isEnabled());
    Select(1);
    EXPECT_TRUE(slider->isEnabled());
    // Cleared so that the checks below see just what the slider does to the flag.
    doc->m_bGroupChanged = 0;
    // The thumb dragged by the mouse from 100 towards the left.
    QStyleOptionSlider option;
    // The style is asked where it draws the handle at value 100, so the press lands on the thumb
    // whatever the style. A press beside it could move the slider in another way.
    option.initFrom(slider);
    option.orientation = Qt::Horizontal;
    option.minimum = 0;
    option.maximum = 100;
    option.sliderPosition = option.sliderValue = 100;
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    const QPoint grab = handle.center();
    QTest::mousePress(slider, Qt::LeftButton, {}, grab);
    QTest::mouseMove(slider, grab - QPoint(slider->width() / 2, 0));
    // Half the slider's width is near 50, but the exact value depends on the style's handle size.
    // It is read back here and the later checks build on it.
    const int dragged = doc->m_layers[1]->m_nOpacity;
    EXPECT_LT(dragged, 80);
    EXPECT_GT(dragged, 20);
    EXPECT_EQ(panel->m_staticOpacity->text(), QString::number(dragged));
    EXPECT_EQ(doc->m_bGroupChanged, 0) << "only the number follows the thumb";
    QTest::mouseRelease(slider, Qt::LeftButton, {}, grab - QPoint(slider->width() / 2, 0));
    EXPECT_EQ(doc->m_bGroupChanged, 1);
    EXPECT_EQ(doc->m_layers[1]->m_nOpacity, dragged);
    // Page steps by key.
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_PageUp);
    // The dragged value is below 80, so ten more stays clear of the maximum of 100.
    EXPECT_EQ(doc->m_layers[1]->m_nOpacity, dragged + 10);
    EXPECT_EQ(panel->m_staticOpacity->text(), QString::number(dragged + 10));
    // Another row shows its own opacity.
    Select(0);
    EXPECT_EQ(slider->value(), 100);
    Select(1);
    EXPECT_EQ(slider->value(), dragged + 10);
}

TEST_F(LayersPanel, RTogglesTheSelectedLayersRepeatAndCharactersGoToTheView)
{
    CMirelDoc* doc = OpenBlank(3);
    doc->SetActiveLayer(0, true);
    Select(2);
    // Layer 0 is active and layer 2 selected, so the checks can tell which of the two the key acts
    // on.
    const int active = doc->m_nActiveLayer;
    theApp.m_nForeIndex = 5;
    Key(Qt::Key_R);
    EXPECT_EQ(doc->m_layers[2]->m_bRepeatOn, 1);
    EXPECT_EQ(doc->m_layers[0]->m_bRepeatOn, 0);
    EXPECT_EQ(doc->m_nActiveLayer, active);
    Key(Qt::Key_R);
    EXPECT_EQ(doc->m_layers[2]->m_bRepeatOn, 0);
    // "+" and "-" zoom the current view.
    const int zoom = View().m_nZoom;
    QTest::keyClick(list, Qt::Key_Plus, Qt::NoModifier);
    EXPECT_GT(View().m_nZoom, zoom);
    // Sent to the slider and not the list: characters have to reach the view whichever control of
    // the panel has the focus. One step out undoes one step in exactly.
    QTest::keyClick(panel->m_sliderOpacity, Qt::Key_Minus, Qt::NoModifier);
    EXPECT_EQ(View().m_nZoom, zoom);
    // Enter leaves the panel open; Esc hides it.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(panel->isVisible());
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(LayersPanel, LoadAddsAnUnchangedLayerAndOpensADocumentWhenThereIsNone)
{
    // Without a document the command opens one (groups offered too).
    const std::filesystem::path file = root / "Motif.bmp";
    // Creates a 40 x 30 palette image in which each pixel is index 7, the value read back near the
    // end. A non-zero exit status stops the test here.
    ASSERT_EQ(std::system(("/usr/bin/python3 -c \"from PIL import Image; Image.new('P',(40,30),7).save('" +
                           file.string() + "')\"").c_str()),
              0)
        << "python3-pil is required (scripts/setup.sh)";
    // Queues the path as the answer to the next file request, so no real dialog has to be worked.
    services.fileChoices.push_back(file.string());
    panel->ExecuteCommand(ID_LAYER_LOAD);
    QApplication::processEvents();
    ASSERT_EQ(services.fileRequests.size(), 1u);
    EXPECT_EQ(services.fileRequests[0].filters.back().second, "*.pcx;*.bmp;*.tif;*.group");
    ASSERT_NE(theApp.m_pCurrentView, nullptr);
    CMirelDoc* doc = View().GetDocument();
    ASSERT_EQ(doc->m_nLayerCount, 1);
    EXPECT_EQ(panel->m_pDocument, doc);

    // With a view: a layer of its own, named after its file, active, shown and unchanged.
    services.fileChoices.push_back(file.string());
    panel->ExecuteCommand(ID_LAYER_LOAD);
    QApplication::processEvents();
    ASSERT_EQ(services.fileRequests.size(), 2u);
    EXPECT_EQ(services.fileRequests[1].title, LoadString(IDS_LOAD_LAYER));
    EXPECT_EQ(services.fileRequests[1].nTemplate, 139);
    // Groups are no longer offered, since the file is to become a layer of the open document.
    EXPECT_EQ(services.fileRequests[1].filters.back().second, "*.pcx;*.bmp;*.tif");
    ASSERT_EQ(doc->m_nLayerCount, 2);
    CRasterImage& loaded = *doc->m_layers[1];
    EXPECT_EQ(loaded.m_strName, "Motif");
    EXPECT_EQ(loaded.m_strDirectory, root.string() + "/");
    EXPECT_EQ(loaded.m_bModified, 0);
    EXPECT_EQ(doc->m_nActiveLayer, 1);
    EXPECT_TRUE(View().ShowsLayer(1));
    EXPECT_EQ(list->count(), 2);
    uint32_t value = 0;
    loaded.GetPixel(value, 5, 5);
    EXPECT_EQ(value, 7u);
    // Cancel adds nothing; a file that is no image adds nothing either.
    services.fileChoices.push_back("");
    panel->ExecuteCommand(ID_LAYER_LOAD);
    test::WriteFileBytes(root / "junk.bmp", "not an image");
    services.fileChoices.push_back((root / "junk.bmp").string());
    panel->ExecuteCommand(ID_LAYER_LOAD);
    EXPECT_EQ(doc->m_nLayerCount, 2);
    // Two commands ran but just one message is expected: the file that is no image reports an
    // error, while cancelling is silent.
    EXPECT_EQ(services.messages.size(), 1u);
    // An unchanged layer leaves without the question.
    services.messages.clear();
    // The loaded layer became active and could not be deleted as such, so layer 0 is made active
    // first.
    doc->SetActiveLayer(0, true);
    Select(1);
    Key(Qt::Key_Delete);
    EXPECT_TRUE(services.messages.empty());
    EXPECT_EQ(doc->m_nLayerCount, 1);
}

TEST_F(LayersPanel, DuplicateCopiesTheActiveLayerAsAChangedLayer)
{
    std::vector<std::unique_ptr<CRasterImage>> layers;
    layers.push_back(test::RandomLayer(30, 20, 8, 200, 5));
    CMirelDoc* doc = Open(std::move(layers));
    panel->ExecuteCommand(ID_LAYER_DUPLICATE);
    ASSERT_EQ(doc->m_nLayerCount, 2);
    // The document stores pointers to its layers, so these references stay good when the New
    // command below adds a third.
    CRasterImage& source = *doc->m_layers[0];
    CRasterImage& copy = *doc->m_layers[1];
    EXPECT_EQ(doc->m_nActiveLayer, 1);
    EXPECT_EQ(copy.m_bModified, 1);
    EXPECT_EQ(copy.m_nResolution, 200);
    // The copy needs a name of its own, or the two layers could not be told apart in the list.
    EXPECT_NE(copy.m_strName, source.m_strName);
    int different = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            uint32_t a = 0, b = 0;
            source.GetPixel(a, x, y);
            copy.GetPixel(b, x, y);
            different += a != b;
        }
    EXPECT_EQ(different, 0);
    // New: an 8-bit layer of layer 0's size and palette, every pixel the blank's white index.
    panel->ExecuteCommand(ID_LAYER_NEW);
    ASSERT_EQ(doc->m_nLayerCount, 3);
    // A one-pixel blank tells which index stands for white, so the test does not have to fix that
    // number itself.
    CRasterImage white;
    white.CreateBlank(1, 1, 8, 0xFFFFFF);
    uint32_t expected = 0, value = 0;
    white.GetPixel(expected, 0, 0);
    // This is the last pixel of a 30 x 20 layer, so the read also reaches the far corner of the
    // new layer.
    doc->m_layers[2]->GetPixel(value, 29, 19);
    EXPECT_EQ(value, expected);
    // The source palette is random, so a matching entry points to a copied palette and not a
    // default one.
    EXPECT_EQ(doc->m_layers[2]->m_pPalette[7].rgbRed, source.m_pPalette[7].rgbRed);
    EXPECT_EQ(doc->m_layers[2]->GetWidth(), 30);
    EXPECT_EQ(list->count(), 3);
}

TEST_F(LayersPanel, ThePanelFollowsTheActiveViewAndLetsGoOfAClosedDocument)
{
    CMirelDoc* first = OpenBlank(2);
    CMirelDoc* second = OpenBlank(3);
    EXPECT_EQ(panel->m_pDocument, second);
    EXPECT_EQ(list->count(), 3);
    // Row 2 exists in the second document but not in the first, which has two layers. The switch
    // below must therefore drop the selection.
    Select(2);
    auto* firstFrame = first->Frames().front();
    Frame().MdiArea()->setActiveSubWindow(firstFrame);
    QApplication::processEvents();
    EXPECT_EQ(panel->m_pDocument, first);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(panel->m_nSelectedRow, -1) << "a row past the layers is no selection";
    first->OnCloseDocument();
    QApplication::processEvents();
    // Just the address is compared, as the closed document must no longer be used through this
    // pointer.
    EXPECT_NE(panel->m_pDocument, first);
    // Painting the rows now touches nothing that is gone.
    list->viewport()->repaint();
    // With no document left the bound is 0, so a single remaining row would fail.
    for (int row = 0; row < list->count(); ++row)
        EXPECT_LT(row, panel->m_pDocument ? panel->m_pDocument->m_nLayerCount : 0);
}

TEST_F(LayersPanel, TheMenuGreysSaveWithoutASelectionAndChecksTheBlendMode)
{
    CMirelDoc* doc = OpenBlank(2);
    std::unique_ptr<QMenu> menu(panel->CreateLayerMenu(panel));
    // Finds an action by its object name, "id" and the command number. The menu is captured by
    // reference, so the lambda goes on working after the pointer is given a new menu.
    auto action = [&](int id) { return menu->findChild<QAction*>(QStringLiteral("id%1").arg(id)); };
    ASSERT_NE(action(ID_LAYER_SAVE), nullptr);
    EXPECT_FALSE(action(ID_LAYER_SAVE)->isEnabled());
    EXPECT_FALSE(action(ID_LAYER_SAVE_AS)->isEnabled());
    EXPECT_TRUE(action(ID_BLEND_MIXTURE)->isChecked());
    EXPECT_FALSE(action(ID_BLEND_OVERLAY)->isChecked());
    action(ID_BLEND_TRANSPARENT)->trigger();
    EXPECT_EQ(doc->m_nBlendMode, 2);
    EXPECT_TRUE(doc->IsModified());
    Select(1);
    // The menu is built afresh after the selection and the blend mode have changed, and the checks
    // below read the states of the new one. The reset deletes the old menu.
    menu.reset(panel->CreateLayerMenu(panel));
    EXPECT_TRUE(action(ID_LAYER_SAVE)->isEnabled());
    EXPECT_TRUE(action(ID_BLEND_TRANSPARENT)->isChecked());
    EXPECT_EQ(menu->actions().size(), 11);
    // The button opens the menu at its corner; its commands reach the panel.
    QMenu* shown = nullptr;
    // Queued before the click, so that it can run while the menu is open even if the click does
    // not return until the menu closes.
    QTimer::singleShot(0, [&] {
        shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!shown)
            return;
        EXPECT_EQ(shown->pos(), panel->m_btnLayerMenu->mapToGlobal(QPoint(0, 0)));
        shown->findChild<QAction*>(QStringLiteral("id%1").arg(ID_BLEND_OVERLAY))->trigger();
        // Closing the menu ends the popup. If no menu was found, the pointer stays null and the
        // assertion after the click reports it.
        shown->close();
    });
    QTest::mouseClick(panel->m_btnLayerMenu, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(doc->m_nBlendMode, 1);
    // Save as asks where, starting in the layer's folder.
    action(ID_LAYER_SAVE_AS)->trigger();
    ASSERT_EQ(services.fileRequests.size(), 1u);
    EXPECT_EQ(services.fileRequests[0].initialFolder, "/nowhere/");
}

} // namespace
} // namespace corvale
