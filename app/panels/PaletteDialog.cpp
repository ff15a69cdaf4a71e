/*
 * Paints the palette grid and turns mouse input into changes of the application's drawing colours
 * or of palette entries. Each handler maps the point to a cell with PaletteCellAt and looks up the
 * active layer again; a cell without a palette entry falls back to the default colours kept in
 * this widget. The foreground and background colours and their indexes live in theApp, and the
 * colour pair is told after a pick. OnActiveImageChanged brings them back in line whenever the
 * layer or its palette changes.
 */
#include "app/panels/PaletteDialog.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <cstdio>

#include "app/AppServices.h"
#include "app/GlobalHelper.h"
#include "app/MirelDoc.h"
#include "app/MirelApp.h"
#include "app/QtColors.h"
#include "app/dialogs/MyColorDialog.h"
#include "app/panels/ColorPairWnd.h"
#include "engine/RasterImage.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"
#include "resources/app/AppStrings.h"

namespace corvale {

namespace {

// Where the colour pair and the grid sit in the bar.
constexpr QPoint kPairOrigin(4, 3);
constexpr QPoint kGridOrigin(56, 3);
// The pair is as high as the four rows: 11 * 4 = 44 pixels, ending at x 48, 8 pixels before the
// grid.
constexpr int kPairSide = kPaletteCellPitch * kPaletteRows;

// The active layer when it has a palette (1 or 8 bits), else null.
CRasterImage* PaletteLayer()
{
    CRasterImage* layer = theHelper.GetActiveImage(nullptr);
    return layer && layer->GetBitsPerPixel() != 24 && layer->m_pPalette ? layer : nullptr;
}

std::array<COLORREF, 16> PaletteShiftColours(const CRasterImage& layer, int c)
{
    // The palette may hold at most kPaletteCells entries, the size of this array.
    std::array<COLORREF, kPaletteCells> colours{};
    const int n = layer.GetPaletteSize();
    for (int i = 0; i < n; ++i)
        colours[i] = PaletteEntryColour(layer.m_pPalette[i]);
    return ShiftCustomColours(colours.data(), n, c);
}

} // namespace

CPaletteDialog::CPaletteDialog(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dlg227"));
    // Without tracking, Qt sends moves only while a button is down, and the index under the
    // pointer would not show.
    setMouseTracking(true);
    // A right click picks the background colour; it opens no menu of the bars.
    setContextMenuPolicy(Qt::PreventContextMenu);
    FillDefaultColours();
    // Sets the needed size, which the tool bar reads right after construction.
    OnInitDialog();
    // Registered last, since the notifications use the colour pair made in OnInitDialog.
    CMirelDoc::AddObserver(this);
}

CPaletteDialog::~CPaletteDialog()
{
    CMirelDoc::RemoveObserver(this);
    // Cleared only if it points here, so that another dialog's registration survives.
    if (theApp.m_pPaletteDialog == this)
        theApp.m_pPaletteDialog = nullptr;
}

void CPaletteDialog::FillDefaultColours() { m_defaultColors = DefaultPaletteColours(); }

void CPaletteDialog::OnInitDialog()
{
    m_colorPair = new CColorPairWnd(this);
    m_colorPair->SetForeColor(theApp.m_crForeColor);
    m_colorPair->SetBackColor(theApp.m_crBackColor);
    m_colorPair->SetForeActive(1);
    m_colorPair->setGeometry(kPairOrigin.x(), kPairOrigin.y(), kPairSide, kPairSide);
    m_ptGridOrigin = kGridOrigin;
    // The extra pixel is the closing border of the last cells: 56 + 11 * 64 + 1 = 761 wide and 3 +
    // 11 * 4 + 1 = 48 high.
    m_nNeededWidth = kGridOrigin.x() + kPaletteCellPitch * m_nColumns + 1;
    m_nNeededHeight = kGridOrigin.y() + kPaletteCellPitch * m_nRows + 1;
    m_nCaptionOffset = 0; // a child without a caption
}

int CPaletteDialog::OnActiveImageChanged(int)
{
    CRasterImage* layer = theHelper.GetActiveImage(nullptr);
    if (!layer)
        return -1;
    if (layer->GetBitsPerPixel() == 24) {
        // A 24-bit layer has no entries to name. The colours stay, and -1 makes the next palette
        // layer look for the nearest entry.
        theApp.m_nForeIndex = -1;
        theApp.m_nBackIndex = -1;
    } else if (layer->m_pPalette) {
        const int n = layer->GetPaletteSize();
        // DrawingColour holds references, so both calls below write straight into theApp.
        for (DrawingColour drawing : {DrawingColour{theApp.m_crForeColor, theApp.m_nForeIndex},
                                      DrawingColour{theApp.m_crBackColor, theApp.m_nBackIndex}}) {
            MatchDrawingColour(layer->m_pPalette, n, drawing);
            // An index beyond the new palette wraps into it now rather than while painting.
            ReduceDrawingColour(layer->m_pPalette, n, drawing);
        }
    }
    ShowSeparationStatus();
    update();
    m_colorPair->update();
    return 0;
}

void CPaletteDialog::OnDocumentClosing(CMirelDoc&)
{
    // Painted after the document has gone, with whatever layer is active then.
    update();
    m_colorPair->update();
}

void CPaletteDialog::ShowSeparationStatus()
{
    const CRasterImage* layer = theHelper.GetActiveImage(nullptr);
    if (!layer || layer->GetBitsPerPixel() == 24)
        return;
    theHelper.SetStatusText(SeparationStatusText(*layer));
}

void CPaletteDialog::paintEvent(QPaintEvent*)
{
    // Painting only draws: the drawing colours follow the palette when the
    // active layer or its palette changes.
    QPainter painter(this);
    const CRasterImage* layer = PaletteLayer();
    // A layer with a short palette gets just its own cells; the rest of the grid is left
    // unpainted.
    const int count = layer ? layer->GetPaletteSize() : kPaletteCells;
    const RGBQUAD* palette = layer ? layer->m_pPalette : nullptr;
    for (int i = 0; i < count; ++i) {
        // Each cell is one pixel larger than the pitch, so neighbours overlap on their border.
        // Cell 65 is column 1, row 1 and starts at (67, 14); its 12 pixels hold 10 of colour
        // inside the black edge.
        const QRect cell(m_ptGridOrigin.x() + kPaletteCellPitch * (i % m_nColumns),
                         m_ptGridOrigin.y() + kPaletteCellPitch * (i / m_nColumns), kPaletteCellPitch + 1,
                         kPaletteCellPitch + 1);
        painter.fillRect(cell, Qt::black);
        painter.fillRect(cell.adjusted(1, 1, -1, -1),
                         ToQColor(palette ? PaletteEntryColour(palette[i]) : m_defaultColors[i]));
    }
}

QColor CPaletteDialog::ScreenColourAt(const QPoint& at)
{
    // Renders this one pixel through the widget's own painting, so the answer is what the grid
    // shows there, border included.
    return grab(QRect(at, QSize(1, 1))).toImage().pixelColor(0, 0);
}

void CPaletteDialog::Pick(int cell, const QPoint& at, bool background)
{
    // References into theApp, so the assignments below take effect at once.
    COLORREF& colour = background ? theApp.m_crBackColor : theApp.m_crForeColor;
    int& index = background ? theApp.m_nBackIndex : theApp.m_nForeIndex;
    const CRasterImage* layer = PaletteLayer();
    if (layer && cell < layer->GetPaletteSize()) {
        index = cell;
        colour = PaletteEntryColour(layer->m_pPalette[cell]);
        for (int beeps = background ? 2 : 1; beeps > 0; --beeps)
            Services().Beep();
    } else {
        // No palette entry stands behind the cell, so the colour comes from the painted pixel:
        // black on a border, the default colour inside a cell of the default grid.
        index = -1;
        colour = ToColorRef(ScreenColourAt(at));
    }
    if (background)
        m_colorPair->SetBackColor(colour);
    else
        m_colorPair->SetForeColor(colour);
    m_colorPair->update();
}

void CPaletteDialog::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int cell = PaletteCellAt(at.x(), at.y(), m_ptGridOrigin.x(), m_ptGridOrigin.y());
    // Tested before the pick, so Ctrl+click edits an entry and leaves the drawing colours as they
    // were.
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
        if (cell >= 0)
            EditEntry(cell, true);
        return;
    }
    if (cell < 0 || (event->button() != Qt::LeftButton && event->button() != Qt::RightButton))
        return;
    Pick(cell, at, event->button() == Qt::RightButton);
}

void CPaletteDialog::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    const int cell = PaletteCellAt(at.x(), at.y(), m_ptGridOrigin.x(), m_ptGridOrigin.y());
    // Qt sends a plain press before the double click, so the cell is already the foreground
    // colour, from which EditEntry starts.
    if (cell >= 0)
        EditEntry(cell, false);
}

void CPaletteDialog::EditEntry(int cell, bool fromCtrlClick)
{
    const bool shift = QApplication::keyboardModifiers() & Qt::ShiftModifier;
    CRasterImage* layer = PaletteLayer();
    if (!layer || cell >= layer->GetPaletteSize()) {
        EditDefaultColour(cell, shift);
        return;
    }
    // Kept for a cancel, because the editor works on the layer itself through the pointer and
    // index given below.
    const RGBQUAD saved = layer->m_pPalette[cell];
    // A Ctrl+click has not picked the cell first: start from the entry itself.
    const COLORREF initial = fromCtrlClick ? PaletteEntryColour(saved) : theApp.m_crForeColor;
    std::array<COLORREF, 16> custom{};
    if (shift)
        custom = PaletteShiftColours(*layer, cell);
    CMyColorDialog dialog(initial, this, shift ? &custom : nullptr);
    dialog.m_pImage = layer;
    dialog.m_nIndex = cell;
    if (Services().DoModal(dialog) == IDOK) {
        const std::array<COLORREF, 16> chosenCustom = dialog.CustomColours();
        CommitPaletteEdit(*layer, cell, dialog.GetColor(), shift ? &chosenCustom : nullptr);
    } else {
        // The entry must be back before the re-match, which reads the palette.
        layer->m_pPalette[cell] = saved;
        // The editor re-matched the drawing colours to the cancelled colour.
        OnActiveImageChanged(0);
    }
    update();
    theHelper.InvalidateView(theApp.m_pCurrentView, false);
    m_colorPair->update();
}

void CPaletteDialog::EditDefaultColour(int cell, bool shift)
{
    std::array<COLORREF, 16> custom{};
    if (shift)
        custom = ShiftCustomColours(m_defaultColors.data(), kPaletteCells, cell);
    CMyColorDialog dialog(m_defaultColors[cell], nullptr, shift ? &custom : nullptr);
    if (Services().DoModal(dialog) != IDOK)
        return;
    m_defaultColors[cell] = dialog.GetColor();
    if (shift) {
        const std::array<COLORREF, 16> chosen = dialog.CustomColours();
        // Stops at the table's end: from cell 250, six custom colours are stored and the other ten
        // dropped.
        for (int i = 0; i < 16 && cell + i < kPaletteCells; ++i)
            m_defaultColors[cell + i] = chosen[i];
    }
    update();
}

void CPaletteDialog::mouseMoveEvent(QMouseEvent* event)
{
    const CRasterImage* active = theHelper.GetActiveImage(nullptr);
    if (!active)
        return;
    const QPoint at = event->position().toPoint();
    const int cell = PaletteCellAt(at.x(), at.y(), m_ptGridOrigin.x(), m_ptGridOrigin.y());
    const CRasterImage* layer = PaletteLayer();
    if (layer && cell >= 0 && cell < layer->GetPaletteSize()) {
        char text[64];
        std::snprintf(text, sizeof text, LoadString(IDS_PALETTE_INDEX).c_str(), cell);
        theHelper.SetStatusText(text);
    } else {
        // Off the palette's cells, the separation text replaces the last index shown.
        ShowSeparationStatus();
    }
}

void CPaletteDialog::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Moves are recorded only once the owner has set the flag, as the tool bar does after
    // construction.
    if (!m_bSavePosition)
        return;
    const QPoint at = pos();
    char text[48];
    std::snprintf(text, sizeof text, "(%d,%d)", at.x(), at.y());
    theHelper.SetStatusText(text);
    const auto file = profile::ProfilePath("Corvale.INI");
    profile::WriteInt(file, "PaletteDlg", "x", at.x());
    profile::WriteInt(file, "PaletteDlg", "y", at.y() - m_nCaptionOffset);
}

} // namespace corvale
