// The document's layers: automatic names, the active layer and its notifications, the palettes of a
// new document, and the end of a document telling everyone who holds its layers.
#include <gtest/gtest.h>

#include <QApplication>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/DocumentObserver.h"
#include "app/MirelDoc.h"
#include "app/MirelView.h"
#include "app/panels/PaletteGridModel.h"
#include "app/printing/PlanePrintJob.h"
#include "app_fixture.h"
#include "engine/RasterImage.h"
#include "layer_fixture.h"

namespace corvale {
namespace {

// Counts what it is told; checks that a closing document's layers are still there.
class CRecordingObserver : public IDocumentObserver {
public:
    // Registration is with the class, not with one document, so the recorder hears from all
    // documents alive during its own lifetime. Declare it before the documents whose closing it
    // should count, so that it is destroyed after them.
    CRecordingObserver() { CMirelDoc::AddObserver(this); }
    ~CRecordingObserver() override { CMirelDoc::RemoveObserver(this); }
    void OnPaletteChanged(CMirelDoc&) override { ++palette; }
    void OnActiveLayerChanged(CMirelDoc&) override { ++active; }
    void OnLayersChanged(CMirelDoc&) override { ++layers; }
    void OnDocumentClosing(CMirelDoc& doc) override
    {
        ++closing;
        for (CRasterImage* layer : doc.m_layers)
            widths.push_back(layer->GetWidth()); // still alive
    }
    int palette = 0, active = 0, layers = 0, closing = 0;
    std::vector<int> widths;
};

// White image in the caller's hands. The tests pass it on with release(), after which the document
// it is added to owns it.
std::unique_ptr<CRasterImage> Blank(int w, int h, int bits = 8)
{
    auto image = std::make_unique<CRasterImage>();
    image->CreateBlank(w, h, uint16_t(bits), 0xFFFFFF);
    return image;
}

class DocumentTest : public test::AppTest {};

TEST_F(DocumentTest, AutomaticLayerNames)
{
    const std::string folder = (root / "d").string() + "/";
    std::filesystem::create_directories(folder);
    // One byte that is no picture is enough: only the presence of the names gL1 and gL2 matters to
    // the search for a free number.
    std::ofstream(folder + "gL1.pcx") << "x";
    std::ofstream(folder + "gL2.pcx") << "x";
    struct Case {
        std::string docFolder, imageFolder, imageName;
        std::string name, folder;
        // Counter expected after the add. With gL1 and gL2 taken it runs 1, 2, 3 and stops at 3;
        // an image that keeps its name leaves it at 0.
        int counter;
    } cases[] = {
        {folder, "", "", "gL3", folder, 3},             // the first free number in the folder
        {"", "", "", "gL1", "", 1},                      // no folder: the next number
        {folder, "", "motif", "gL3", folder, 3},         // a name without a folder is replaced
        {folder, "/elsewhere/", "motif", "motif", "/elsewhere/", 0}, // named images keep their name
    };
    for (const Case& c : cases) {
        CMirelDoc doc;
        doc.m_strFolder = c.docFolder;
        doc.m_strName = "g";
        auto image = Blank(10, 10);
        image->m_strDirectory = c.imageFolder;
        image->m_strName = c.imageName;
        // release() empties the unique_ptr, so the raw pointer is kept for the checks. It is valid
        // until doc ends with this pass of the loop.
        CRasterImage* added = image.get();
        doc.AddLayer(image.release(), false);
        EXPECT_EQ(added->m_strName, c.name);
        EXPECT_EQ(added->m_strDirectory, c.folder);
        EXPECT_EQ(doc.m_nNameCounter, c.counter);
        EXPECT_EQ(doc.m_nLayerCount, 1);
        EXPECT_EQ(doc.m_bGroupChanged, 1);
        EXPECT_EQ(added->m_bModified, 1);
        EXPECT_EQ(doc.m_nActiveLayer, -1) << "not made active";
    }
}

TEST_F(DocumentTest, ActiveLayerChoiceAndNotifications)
{
    CRecordingObserver observer;
    CMirelDoc doc;
    // The return value is the index that was active before the call, here -1 for none.
    EXPECT_EQ(doc.SetActiveLayer(2), -1) << "no layers: nothing changes";
    EXPECT_EQ(doc.m_nActiveLayer, -1);
    EXPECT_EQ(observer.palette, 0);
    for (int i = 0; i < 3; ++i)
        doc.AddLayer(Blank(10 + i, 10).release(), true);
    EXPECT_EQ(doc.m_nActiveLayer, 2);
    EXPECT_EQ(observer.layers, 3);
    EXPECT_EQ(observer.palette, 3);
    EXPECT_EQ(observer.active, 3);
    struct Case {
        int index;
        bool notify;
        // The index returned, the index active afterwards, and the palette notifications sent. The
        // rows run on one document, each starting where the last ended: 2, 0, 1, 0, 2. Indexes 5
        // and -1 are out of range for three layers and select layer 0, so reordering rows changes
        // what they must expect.
        int old, now, told;
    } cases[] = {{5, true, 2, 0, 1}, {1, false, 0, 1, 0}, {-1, true, 1, 0, 1}, {2, true, 0, 2, 1}};
    for (const Case& c : cases) {
        const int before = observer.palette;
        EXPECT_EQ(doc.SetActiveLayer(c.index, c.notify), c.old) << c.index;
        EXPECT_EQ(doc.GetActiveLayer(), c.now) << c.index;
        EXPECT_EQ(observer.palette - before, c.told) << c.index;
    }
}

TEST_F(DocumentTest, ClosingTellsObserversWhileTheLayersStillExist)
{
    CRecordingObserver observer;
    {
        // The inner block ends the document while the observer is still registered. The different
        // widths 11 and 12 show that both layers were reached, in order.
        CMirelDoc doc;
        doc.AddLayer(Blank(11, 5).release(), true);
        doc.AddLayer(Blank(12, 5).release(), true);
        EXPECT_TRUE(doc.SaveModified()) << "never asks";
    }
    EXPECT_EQ(observer.closing, 1);
    EXPECT_EQ(observer.widths, (std::vector<int>{11, 12}));
    // The print job's record of a document's four planes goes with the document.
    std::vector<CRasterImage*> planes;
    {
        CMirelDoc doc;
        for (int i = 0; i < 4; ++i) {
            doc.AddLayer(Blank(16, 8, 1).release(), false);
            planes.push_back(doc.m_layers.back());
        }
        ASSERT_TRUE(thePrintJob.SetPlanes(&doc));
        // Checked while the document lives, so that the later negative answers mean the record was
        // dropped and not that it was never made.
        EXPECT_TRUE(thePrintJob.RecordsPlane(planes[2]));
    }
    // The planes no longer exist here. Their addresses serve only as values to look up and must
    // not be dereferenced.
    for (CRasterImage* plane : planes)
        EXPECT_FALSE(thePrintJob.RecordsPlane(plane));
}

TEST_F(DocumentTest, NewDocumentPalettes)
{
    ASSERT_TRUE(StartProgram());
    for (int bits : {1, 8, 24}) {
        theApp.m_nNewWidth = 40;
        theApp.m_nNewHeight = 30;
        theApp.m_nNewBits = bits;
        theApp.m_nNewDpi = 200;
        // Size, depth and resolution are taken from the m_nNew fields of theApp, so these must be
        // set before the call.
        CMirelDoc* doc = theApp.CreateImageDocument();
        ASSERT_NE(doc, nullptr) << bits;
        ASSERT_EQ(doc->m_nLayerCount, 1);
        EXPECT_EQ(doc->m_nActiveLayer, 0);
        CRasterImage& image = *doc->m_layers[0];
        EXPECT_EQ(image.GetWidth(), 40);
        EXPECT_EQ(image.GetBitsPerPixel(), bits);
        EXPECT_EQ(image.m_nResolution, 200);
        EXPECT_EQ(image.m_strName, doc->GetTitle());
        EXPECT_EQ(doc->m_strName, doc->GetTitle());
        EXPECT_TRUE(image.m_strDirectory.empty());
        EXPECT_TRUE(doc->m_strFolder.empty());
        EXPECT_EQ(theApp.m_pNewDocument, doc);
        ASSERT_NE(theApp.m_pCurrentView, nullptr);
        EXPECT_EQ(theApp.m_pCurrentView->m_displayList, std::vector<int32_t>{0});
        // Packs a palette entry with red in the lowest byte, so pure red reads 0x0000FF and pure
        // blue 0xFF0000.
        auto colour = [&](int i) {
            const RGBQUAD& q = image.m_pPalette[i];
            return COLORREF(q.rgbRed | q.rgbGreen << 8 | q.rgbBlue << 16);
        };
        if (bits == 1) {
            EXPECT_EQ(colour(0), 0xFFFFFFu);
            EXPECT_EQ(colour(1), 0u);
        } else if (bits == 8) {
            for (int i = 0; i < 256; ++i) {
                // Entries 123 to 127 are greys of their own index, 123 giving 0x7B7B7B; the others
                // come from the default table.
                const COLORREF expected = i >= 123 && i < 128 ? COLORREF(i * 0x010101) : DefaultPaletteColours()[size_t(i)];
                EXPECT_EQ(colour(i), expected) << i;
            }
            // Fixed values as well, because the loop compares with the program's own table and
            // would not notice a wrong entry there. Entry 200 is grey level 144, or 0x909090.
            EXPECT_EQ(colour(0), 0x0000FFu) << "red first";
            EXPECT_EQ(colour(200), COLORREF(144 * 0x010101));
            EXPECT_EQ(colour(255), 0xFFFFFFu);
            EXPECT_EQ(image.m_nSeparationKind, 2);
            EXPECT_EQ(image.m_nSeparatedCount, 1);
        }
    }
}

// A pending image is adopted by one document only.
TEST_F(DocumentTest, PendingImageIsAdoptedOnce)
{
    ASSERT_TRUE(StartProgram());
    CRasterImage* pending = Blank(33, 22, 24).release();
    theApp.m_pPendingImage = pending;
    CMirelDoc* doc = theApp.CreateImageDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_layers[0], pending);
    EXPECT_EQ(theApp.m_pPendingImage, nullptr);
    // The first document is still open and holds the pending image, so a new image cannot have the
    // same address by chance.
    CMirelDoc* next = theApp.CreateImageDocument();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next->m_layers[0], pending);
}

// A new active layer shows in the current view of its own document, not in another document's.
TEST_F(DocumentTest, NewActiveLayerShowsInTheCurrentViewOfItsDocument)
{
    ASSERT_TRUE(StartProgram());
    CMirelDoc* doc = theApp.CreateImageDocument();
    ASSERT_NE(doc, nullptr);
    CMirelView* view = theApp.m_pCurrentView;
    doc->AddLayer(Blank(10, 10).release(), true);
    // The list holds layer indexes; the newly active layer 1 goes in front of layer 0.
    EXPECT_EQ(view->m_displayList, (std::vector<int32_t>{1, 0}));
    doc->AddLayer(Blank(10, 10).release(), false);
    EXPECT_EQ(view->m_displayList, (std::vector<int32_t>{1, 0}));
    // Its layer has index 0, which is also valid in the view's own document, so only an unchanged
    // list shows that the two documents are kept apart.
    CMirelDoc other;
    other.AddLayer(Blank(10, 10).release(), true);
    EXPECT_EQ(view->m_displayList, (std::vector<int32_t>{1, 0}));
}

} // namespace
} // namespace corvale
