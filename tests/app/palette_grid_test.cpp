// The palette bar in the running program: picks, hover texts, re-matching on
// a change of layer, the colour pair, and the colour editor's live edits,
// driven by real mouse events and checked by the grabbed pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QTest>

#include <memory>
#include <vector>

#include "app/GlobalHelper.h"
#include "app/MirelDoc.h"
#include "app/MirelView.h"
#include "app/dialogs/MyColorDialog.h"
#include "app/panels/ColorPairWnd.h"
#include "app/panels/PaletteDialog.h"
#include "app_fixture.h"
#include "engine/RasterImage.h"

namespace corvale {
namespace {

// Packs red into the low byte, green into the next and blue into the third, so Rgb(1, 2, 3) is
// 0x030201. ToQColor unpacks in the same order.
constexpr COLORREF Rgb(int r, int g, int b) { return COLORREF(r) | COLORREF(g) << 8 | COLORREF(b) << 16; }

// Builds an image with no colours set by the test. The pointer owns it until OpenLayers takes the
// vector, so tests that need the layer later fetch it from the document.
std::unique_ptr<CRasterImage> Layer(int bits, int width = 8, int height = 8)
{
    auto image = std::make_unique<CRasterImage>();
    image->AllocateTiles(width, height, bits, 1, 0, 0);
    return image;
}

// A distinct colour for every entry of an 8-bit palette.
RGBQUAD RainbowEntry(int i) { return RGBQUAD{uint8_t(i), uint8_t(255 - i), uint8_t((i * 7) & 0xFF), 0}; }

// Writes 256 entries without checking the bit depth, so the image needs a full 8-bit palette.
// RGBQUAD starts with blue, so entry 70 is blue 70, green 185 and red 234 (490 & 0xFF). Blue
// equals the index, which keeps the entries distinct.
void Rainbow(CRasterImage& image)
{
    for (int i = 0; i < 256; ++i)
        image.m_pPalette[i] = RainbowEntry(i);
}

QColor ToQColor(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Fixture that starts the whole program and keeps a pointer to its palette bar. A test opens
// layers through Open or OpenOne, sends mouse events at positions from Cell, then compares the
// application's colours and indices with the pixels from Grab. The base SetUp and StartProgram
// must come before the pointer is read, and a failed assertion in SetUp keeps the test body from
// running.
class PaletteGrid : public test::AppTest {
protected:
    void SetUp() override
    {
        test::AppTest::SetUp();
        ASSERT_TRUE(StartProgram());
        grid = theApp.m_pPaletteDialog;
        ASSERT_NE(grid, nullptr);
        Frame().resize(1200, 700);
        // Lets the resize and any layout it queued take effect before a test reads the grid's
        // origin.
        QApplication::processEvents();
    }

    // A document of these layers; layer 0 active.
    CMirelDoc* Open(std::vector<std::unique_ptr<CRasterImage>> layers) { return OpenLayers(std::move(layers)); }

    // A document of one blank layer, its palette a rainbow when it has 8 bits.
    CMirelDoc* OpenOne(int bits, int width = 8, int height = 8)
    {
        std::vector<std::unique_ptr<CRasterImage>> layers;
        layers.push_back(Layer(bits, width, height));
        // Other depths keep the palette they were allocated with, because Rainbow would write past
        // a palette shorter than 256 entries.
        if (bits == 8)
            Rainbow(*layers[0]);
        return Open(std::move(layers));
    }

    // The centre of a cell in the grid's client coordinates.
    QPoint Cell(int c) const
    {
        // Cells run in rows of 64, so 256 entries fill four rows. Cell 70 is column 6 of row 1.
        // The 6 pixels added lead from the cell's top left corner to its middle, and subtracting
        // them again gives the corner on the border.
        return grid->m_ptGridOrigin + QPoint(kPaletteCellPitch * (c % 64) + 6, kPaletteCellPitch * (c / 64) + 6);
    }

    // Renders the widget afresh into an image, so a test sees the current state without waiting
    // for a paint event.
    QImage Grab() const { return grid->grab().toImage(); }

    CPaletteDialog* grid = nullptr;
};

TEST_F(PaletteGrid, PicksOfAnEightBitLayer)
{
    CMirelDoc* doc = OpenOne(8);
    const RGBQUAD* palette = doc->GetActiveImage()->m_pPalette;
    // Clears the beeps counted while the program started and the document opened, so the counts
    // below come from the picks alone.
    services.beepCount = 0;

    QTest::mouseClick(grid, Qt::LeftButton, {}, Cell(70));
    EXPECT_EQ(theApp.m_nForeIndex, 70);
    EXPECT_EQ(theApp.m_crForeColor, PaletteEntryColour(palette[70]));
    EXPECT_EQ(services.beepCount, 1);

    QTest::mouseClick(grid, Qt::RightButton, {}, Cell(5));
    // QTest::mouseClick sends just the press and release. The context menu event that a window
    // system adds to a right click is therefore sent by hand, to prove that it opens no popup.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, Cell(5), grid->mapToGlobal(Cell(5)));
    QApplication::sendEvent(grid, &menu);
    EXPECT_FALSE(QApplication::activePopupWidget()) << "a right pick opens no menu";
    EXPECT_EQ(theApp.m_nBackIndex, 5);
    EXPECT_EQ(theApp.m_crBackColor, PaletteEntryColour(palette[5]));
    // The left pick beeped once; the right pick together with its menu event adds two more.
    EXPECT_EQ(services.beepCount, 3);

    // The grid's right and bottom edge lines are outside it.
    const QPoint origin = grid->m_ptGridOrigin;
    // Offset 704 is 64 columns of 11 pixels and 44 is four rows of 11, so both points are the
    // first pixel beyond the last cell. The unchanged index and beep count show that neither click
    // picked anything.
    QTest::mouseClick(grid, Qt::LeftButton, {}, origin + QPoint(704, 5));
    QTest::mouseClick(grid, Qt::LeftButton, {}, origin + QPoint(5, 44));
    EXPECT_EQ(theApp.m_nForeIndex, 70);
    EXPECT_EQ(services.beepCount, 3);

    // Every cell shows its entry inside a black border shared with its neighbours.
    const QImage picture = Grab();
    // The first cell, both sides of the row break at 63 and 64, the picked cell and the last one.
    for (int c : {0, 63, 64, 70, 255}) {
        EXPECT_EQ(picture.pixelColor(Cell(c)), ToQColor(PaletteEntryColour(palette[c]))) << c;
        EXPECT_EQ(picture.pixelColor(Cell(c) - QPoint(6, 6)), QColor(Qt::black)) << c;
    }

    // Hovering names the index.
    QTest::mouseMove(grid, Cell(130));
    // Cell 130 is column 2 of row 2 (2 * 64 + 2), so a wrong row width would name another index.
    EXPECT_EQ(Frame().StatusBar()->GetPaneText(0).toStdString(), "Palette Index = 130");
}

TEST_F(PaletteGrid, OneBitLayerDrawsTwoCellsAndAnEmptyClickTakesTheScreenColour)
{
    OpenOne(1);
    const QImage picture = Grab();
    // A one-bit palette has two entries, so cell 100 is empty and its pixel is the bare
    // background. The click below must take up this same colour.
    const QColor background = picture.pixelColor(Cell(100));
    EXPECT_EQ(picture.pixelColor(Cell(2)), background) << "cells past the palette are not drawn";
    EXPECT_NE(picture.pixelColor(Cell(0)), picture.pixelColor(Cell(1)));

    services.beepCount = 0;
    QTest::mouseClick(grid, Qt::LeftButton, {}, Cell(100));
    // An index of -1 means that the drawing colour belongs to no palette entry. Taking a colour
    // from the screen is also silent, unlike a pick.
    EXPECT_EQ(theApp.m_nForeIndex, -1);
    EXPECT_EQ(ToQColor(theApp.m_crForeColor), background);
    EXPECT_EQ(services.beepCount, 0);
}

TEST_F(PaletteGrid, ClosingTheLastDocumentBringsBackTheDefaultColours)
{
    OpenOne(1);
    ASSERT_NE(Grab().pixelColor(Cell(2)), QColor(Qt::black));
    theApp.CloseAllDocuments();
    QApplication::processEvents();
    const QImage picture = Grab();
    const PaletteColours defaults = DefaultPaletteColours();
    // Cells 2 and 255 lie past the closed layer's two entries, so they match only if the grid
    // draws the full default set again.
    for (int c : {0, 1, 2, 255})
        EXPECT_EQ(picture.pixelColor(Cell(c)), ToQColor(defaults[c])) << c;
}

TEST_F(PaletteGrid, TwentyFourBitLayerShowsTheDefaultColours)
{
    OpenOne(24);
    // True-colour pixels hold no palette index, so both drawing colours must lose theirs even
    // though the grid still shows colours.
    EXPECT_EQ(theApp.m_nForeIndex, -1);
    EXPECT_EQ(theApp.m_nBackIndex, -1);
    const QImage picture = Grab();
    const PaletteColours defaults = DefaultPaletteColours();
    for (int c : {0, 16, 122, 130, 255})
        EXPECT_EQ(picture.pixelColor(Cell(c)), ToQColor(defaults[c])) << c;
}

TEST_F(PaletteGrid, ChangingLayersReMatchesTheDrawingColours)
{
    // The vector is filled in a lambda because an initializer list would have to copy its
    // unique_ptr elements, which cannot be copied.
    CMirelDoc* doc = Open([] {
        std::vector<std::unique_ptr<CRasterImage>> layers;
        layers.push_back(Layer(8));
        layers.push_back(Layer(8));
        Rainbow(*layers[0]);
        return layers;
    }());
    // Layer 1 skips Rainbow and keeps the palette it was allocated with, so entry 40 can differ
    // between the layers.
    CRasterImage* grey = doc->m_layers[1];
    QTest::mouseClick(grid, Qt::LeftButton, {}, Cell(40));
    ASSERT_EQ(theApp.m_nForeIndex, 40);

    // The index stays; its colour becomes that entry of the new palette.
    doc->SetActiveLayer(1, true);
    EXPECT_EQ(theApp.m_nForeIndex, 40);
    EXPECT_EQ(theApp.m_crForeColor, PaletteEntryColour(grey->m_pPalette[40]));

    // Without an index the nearest entry is found, the first of equals.
    doc->SetActiveLayer(0, true);
    // The index is cleared after the return to layer 0, since that switch does its own matching
    // and could overwrite the values set here.
    theApp.m_nForeIndex = -1;
    theApp.m_crForeColor = Rgb(100, 100, 100);
    doc->SetActiveLayer(1, true);
    EXPECT_EQ(theApp.m_crForeColor, PaletteEntryColour(grey->m_pPalette[theApp.m_nForeIndex]));
    // The expected entry is found by squared RGB distance. The start value 1 << 30 is above the
    // largest possible distance (3 * 255 * 255 = 195075), and the strict comparison below keeps
    // the lowest index among equals.
    int nearest = 0, best = 1 << 30;
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& e = grey->m_pPalette[i];
        const int d = (e.rgbRed - 100) * (e.rgbRed - 100) + (e.rgbGreen - 100) * (e.rgbGreen - 100) +
                      (e.rgbBlue - 100) * (e.rgbBlue - 100);
        if (d < best)
            best = d, nearest = i;
    }
    EXPECT_EQ(theApp.m_nForeIndex, nearest);
}

TEST_F(PaletteGrid, ColourPairSwapsAndChoosesTheActiveSquare)
{
    OpenOne(8);
    // The two picks give the colours different indices, 3 and 9, so the swap can be checked on the
    // indices as well as on the colours.
    QTest::mouseClick(grid, Qt::LeftButton, {}, Cell(3));
    QTest::mouseClick(grid, Qt::RightButton, {}, Cell(9));
    const COLORREF fore = theApp.m_crForeColor;
    const COLORREF back = theApp.m_crBackColor;
    CColorPairWnd* pair = grid->m_colorPair;
    ASSERT_EQ(pair->size(), QSize(44, 44));

    QTest::mouseClick(pair, Qt::LeftButton, {}, QPoint(35, 8)); // the swap icon
    EXPECT_EQ(theApp.m_crForeColor, back);
    EXPECT_EQ(theApp.m_crBackColor, fore);
    EXPECT_EQ(theApp.m_nForeIndex, 9);
    EXPECT_EQ(theApp.m_nBackIndex, 3);

    // A click near the lower right corner makes the background square active, and one near the
    // upper left returns to the foreground. Later tests of edits depend on which square is active,
    // not on the colours, which stay put here.
    QTest::mouseClick(pair, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(pair->m_bForeActive, 0);
    QTest::mouseClick(pair, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(pair->m_bForeActive, 1);

    // The squares show the application's colours.
    const QImage picture = pair->grab().toImage();
    EXPECT_EQ(picture.pixelColor(4, 22), ToQColor(theApp.m_crForeColor));
    EXPECT_EQ(picture.pixelColor(42, 42), ToQColor(theApp.m_crBackColor));
}

// The colour editor's colour field: the area where a drag chooses hue and saturation.
QWidget* ColourField(QDialog& dialog)
{
    // The field's class is private to Qt, so it is found by its meta-object name. Matching the end
    // of the name accepts a namespace in front of it.
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        if (QByteArray(w->metaObject()->className()).endsWith("QColorPicker"))
            return w;
    }
    // Callers must handle null, which is the result when the dialog has no such child widget.
    return nullptr;
}

TEST_F(PaletteGrid, LiveEditRecoloursTheViewAndCancelRestores)
{
    CMirelDoc* doc = OpenOne(8, 400, 300); // blank: every pixel is index 255
    CRasterImage* layer = doc->GetActiveImage();
    CMirelView* view = theApp.m_pCurrentView;
    ASSERT_NE(view, nullptr);
    // A copy, because the live edit overwrites the entry itself.
    const RGBQUAD saved = layer->m_pPalette[255];
    std::vector<COLORREF> entries;
    std::vector<QColor> shown;
    // Runs while the editor is open, standing in for the user, and returns the dialog's result
    // code.
    services.onModal = [&](QDialog& dialog) {
        auto* editor = dynamic_cast<CMyColorDialog*>(&dialog);
        EXPECT_NE(editor, nullptr);
        dialog.show();
        QWidget* field = ColourField(dialog);
        EXPECT_NE(field, nullptr);
        if (!field)
            return IDCANCEL;
        // Records the palette entry and the view's centre pixel at the same moment. The layer is
        // filled with index 255, so the two must agree after each step.
        const auto note = [&] {
            entries.push_back(PaletteEntryColour(layer->m_pPalette[255]));
            shown.push_back(view->viewport()->grab().toImage().pixelColor(view->viewport()->rect().center()));
        };
        QTest::mousePress(field, Qt::LeftButton, {}, QPoint(10, 10));
        note();
        // In a move event the button that caused it is NoButton, and the held button appears in
        // the separate set of buttons. Both are given here so that the field sees a drag.
        QMouseEvent drag(QEvent::MouseMove, QPointF(60, 40), field->mapToGlobal(QPointF(60, 40)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &drag);
        note();
        QTest::mouseRelease(field, Qt::LeftButton, {}, QPoint(60, 40));
        EXPECT_EQ(PaletteEntryColour(layer->m_pPalette[255]), editor->GetColor());
        EXPECT_EQ(theApp.m_crForeColor, editor->GetColor());
        dialog.reject();
        return IDCANCEL;
    };
    // A double click as the window system delivers it: a press, then the double click.
    QTest::mouseClick(grid, Qt::LeftButton, {}, Cell(255));
    QTest::mouseDClick(grid, Qt::LeftButton, {}, Cell(255));
    ASSERT_EQ(services.modalCount, 1);
    // Stops the test before the indexing below if the handler left early without its two notes.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(entries[0], PaletteEntryColour(saved)) << "a press in the field recolours the entry at once";
    EXPECT_NE(entries[1], entries[0]) << "a drag follows the mouse";
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(shown[i], ToQColor(entries[i])) << "the view shows the edit live, step " << i;
    EXPECT_EQ(PaletteEntryColour(layer->m_pPalette[255]), PaletteEntryColour(saved)) << "Cancel restores";
    EXPECT_EQ(theApp.m_nForeIndex, 255);
    EXPECT_EQ(theApp.m_crForeColor, PaletteEntryColour(saved)) << "the drawing colour follows the restored entry";
    // The modified flag is expected to be set even though Cancel put the old colour back.
    EXPECT_EQ(layer->m_bModified, 1);
    EXPECT_EQ(view->m_bPaintWaitCursor, 1) << "the view's wait cursor comes back";
}

TEST_F(PaletteGrid, OkKeepsTheChosenColourAndShiftOffersAPaletteBlock)
{
    CMirelDoc* doc = OpenOne(8);
    CRasterImage* layer = doc->GetActiveImage();
    // Custom colours are static in QColorDialog and shared by its instances. This marker shows at
    // the end whether the user's set was put back after the palette block was lent to the dialog.
    QColorDialog::setCustomColor(0, QColor(1, 2, 3));
    std::vector<QColor> offered;
    services.onModal = [&](QDialog& dialog) {
        auto& editor = static_cast<QColorDialog&>(dialog);
        for (int i = 0; i < 16; ++i)
            offered.push_back(QColorDialog::customColor(i));
        // Shift edits nothing live: a press in the field leaves the entry alone.
        dialog.show();
        const RGBQUAD before = layer->m_pPalette[250];
        if (QWidget* field = ColourField(dialog))
            QTest::mousePress(field, Qt::LeftButton, {}, QPoint(30, 30));
        EXPECT_EQ(PaletteEntryColour(layer->m_pPalette[250]), PaletteEntryColour(before));
        // The chosen colour must not reach the entry. With Shift, OK writes back custom colour 0,
        // which was loaded from entry 250 itself (red 214, green 5, blue 250), so the entry ends
        // unchanged.
        editor.setCurrentColor(QColor(9, 8, 7));
        editor.accept();
        return IDOK;
    };
    QTest::mouseClick(grid, Qt::LeftButton, {}, Cell(250));
    QTest::mouseDClick(grid, Qt::LeftButton, Qt::ShiftModifier, Cell(250));
    ASSERT_EQ(offered.size(), 16u);
    // The block starts at the clicked entry: 250 to 255 fill six of the sixteen places, and the
    // ten past the palette's end are black.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(offered[size_t(i)], ToQColor(PaletteEntryColour(RainbowEntry(250 + i)))) << i;
    for (int i = 6; i < 16; ++i)
        EXPECT_EQ(offered[size_t(i)], QColor(Qt::black)) << i;
    // Entry 250 ends as custom colour 0; the user's own custom colours come back.
    EXPECT_EQ(PaletteEntryColour(layer->m_pPalette[250]), PaletteEntryColour(RainbowEntry(250)));
    EXPECT_EQ(layer->m_bModified, 1);
    EXPECT_EQ(QColorDialog::customColor(0), QColor(1, 2, 3));
}

TEST_F(PaletteGrid, CtrlClickEditsTheClickedEntry)
{
    OpenOne(8);
    QTest::mouseClick(grid, Qt::LeftButton, {}, Cell(3));
    QColor initial;
    services.onModal = [&](QDialog& dialog) {
        // Copied out while the dialog is open, for the check after it has closed.
        initial = static_cast<QColorDialog&>(dialog).currentColor();
        return IDCANCEL;
    };
    QTest::mouseClick(grid, Qt::LeftButton, Qt::ControlModifier, Cell(77));
    EXPECT_EQ(initial, ToQColor(PaletteEntryColour(theHelper.GetActiveImage(nullptr)->m_pPalette[77])));
    // Ctrl opens the editor on entry 77 without picking it, so the foreground index stays at 3.
    EXPECT_EQ(theApp.m_nForeIndex, 3);
}

TEST_F(PaletteGrid, MovingWritesThePosition)
{
    grid->move(grid->pos() + QPoint(7, 0));
    // The position is read back instead of computed, so the test holds even if the move ends
    // somewhere other than 7 pixels to the right. The profile and the status text must both report
    // this actual position.
    const int x = grid->pos().x();
    EXPECT_EQ(ReadProfile("PaletteDlg", "x"), std::to_string(x));
    EXPECT_EQ(ReadProfile("PaletteDlg", "y"), std::to_string(grid->pos().y()));
    EXPECT_EQ(Frame().StatusBar()->GetPaneText(0).toStdString(),
              "(" + std::to_string(x) + "," + std::to_string(grid->pos().y()) + ")");
}

} // namespace
} // namespace corvale
