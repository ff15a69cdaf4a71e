/*
 * Runs Qt's colour dialog with an event filter on its colour areas, so that a click or drag
 * changes a palette entry while the dialog is open. The filter lets the widget handle the mouse
 * first, then ApplyPaletteColor writes the resulting colour and refreshes the grid and the current
 * view. m_pImage and m_nIndex are set from outside; until then no entry is written. The view's
 * wait cursor setting is saved on show and put back by done or the destructor.
 */
#include "app/dialogs/MyColorDialog.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QMouseEvent>

#include "app/MirelApp.h"
#include "app/QtColors.h"
#include "app/MirelView.h"
#include "app/panels/PaletteDialog.h"
#include "app/panels/PaletteGridModel.h"
#include "engine/RasterImage.h"

namespace corvale {

namespace {

// The colour field, the lightness bar and the colour wells: the areas where a
// click chooses a colour, as opposed to buttons and edit fields.
bool IsColourArea(QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return false;
    // The parents count too, so a widget nested inside a spin box or button is no colour area.
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QLineEdit*>(w))
            return false;
    }
    return true;
}

} // namespace

CMyColorDialog::CMyColorDialog(COLORREF initial, CPaletteDialog* grid, const std::array<COLORREF, 16>* custom)
    : QColorDialog(ToQColor(initial), grid), m_pGrid(grid), m_bOwnCustomColours(custom == nullptr)
{
    setObjectName(QStringLiteral("MyColorDialog"));
    // The filter needs Qt's own child widgets, which a native dialog would not offer.
    setOption(QColorDialog::DontUseNativeDialog);
    if (custom) {
        for (int i = 0; i < 16; ++i) {
            // Qt keeps the custom colours once for the whole application, so the user's sixteen
            // are saved before being replaced.
            m_savedCustom[i] = QColorDialog::customColor(i);
            QColorDialog::setCustomColor(i, ToQColor((*custom)[i]));
        }
    }
    WatchColourAreas();
}

CMyColorDialog::~CMyColorDialog()
{
    // Covers a dialog destroyed without passing through done; after done it does nothing.
    RestorePaintWait();
    if (!m_bOwnCustomColours) {
        for (int i = 0; i < 16; ++i)
            QColorDialog::setCustomColor(i, m_savedCustom[i]);
    }
}

void CMyColorDialog::WatchColourAreas()
{
    for (QWidget* child : findChildren<QWidget*>()) {
        if (IsColourArea(child))
            child->installEventFilter(this);
    }
}

void CMyColorDialog::showEvent(QShowEvent* event)
{
    QColorDialog::showEvent(event);
    // A second show must not save the 0 set by the first as the user's value.
    if (m_bPaintWaitSaved)
        return;
    // Live repaints show no wait cursor.
    m_nSavedPaintWait = 0;
    if (CMirelView* view = theApp.m_pCurrentView) {
        m_nSavedPaintWait = view->m_bPaintWaitCursor;
        view->m_bPaintWaitCursor = 0;
    }
    m_bPaintWaitSaved = true;
}

void CMyColorDialog::RestorePaintWait()
{
    if (!m_bPaintWaitSaved)
        return;
    if (CMirelView* view = theApp.m_pCurrentView)
        view->m_bPaintWaitCursor = m_nSavedPaintWait;
    m_bPaintWaitSaved = false;
}

COLORREF CMyColorDialog::FieldsColour() const { return ToColorRef(currentColor()); }

// The selected colour is valid only after acceptance; before that the current one stands in.
COLORREF CMyColorDialog::GetColor() const { return ToColorRef(selectedColor().isValid() ? selectedColor() : currentColor()); }

std::array<COLORREF, 16> CMyColorDialog::CustomColours() const
{
    std::array<COLORREF, 16> colours{};
    for (int i = 0; i < 16; ++i)
        colours[i] = ToColorRef(QColorDialog::customColor(i));
    return colours;
}

bool CMyColorDialog::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // m_bDelivering lets events raised during the delivery below pass normally instead of being
    // handled twice.
    if (!m_bOwnCustomColours || m_bDelivering ||
        (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove))
        return QColorDialog::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The dialog's own handling first: it sets the current colour and the fields.
    m_bDelivering = true;
    // Calling event directly goes round this filter, and the colour is up to date when it returns.
    watched->event(event);
    m_bDelivering = false;
    // A press changes only the entry; the foreground colour follows on release or on a move.
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() == Qt::LeftButton)
            ApplyPaletteColor();
    } else if (type == QEvent::MouseButtonRelease) {
        if (mouse->button() == Qt::LeftButton) {
            theApp.m_crForeColor = FieldsColour();
            ApplyPaletteColor();
        }
    } else {
        theApp.m_crForeColor = FieldsColour();
        if (mouse->buttons() & Qt::LeftButton) // a drag: the area holds the mouse
            ApplyPaletteColor();
    }
    // The widget has had the event already, so it must not be delivered again.
    return true;
}

void CMyColorDialog::ApplyPaletteColor()
{
    const COLORREF colour = FieldsColour();
    // Without a valid entry nothing is written, yet the grid and the view are still refreshed.
    if (m_pImage && m_pImage->m_pPalette && m_nIndex >= 0 && m_nIndex < m_pImage->GetPaletteSize()) {
        m_pImage->m_pPalette[m_nIndex] = ColourToPaletteEntry(colour);
        m_pImage->m_bModified = 1;
    }
    if (m_pGrid)
        m_pGrid->OnActiveImageChanged(-1);
    if (theApp.m_nForeIndex >= 0) {
        // repaint draws at once, where update would wait for the event loop and let a drag lag
        // behind.
        if (CMirelView* view = theApp.m_pCurrentView)
            view->viewport()->repaint();
    }
}

void CMyColorDialog::done(int result)
{
    // The base class goes first because it settles the selected colour that GetColor reads.
    QColorDialog::done(result);
    if (result != QDialog::Accepted)
        ApplyPaletteColor();
    // Restored last, so that the repaint above still runs without a wait cursor.
    RestorePaintWait();
}

} // namespace corvale
