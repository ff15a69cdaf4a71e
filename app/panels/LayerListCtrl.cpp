/*
 * Shows a document's layers as rows painted straight from the document and view, and turns mouse
 * gestures into changes of visibility, current layer, ink colour and order. A left press acts by
 * the column it hits, with Shift it shows one layer alone until release, and a right press may
 * grow into a drag that moves the layer or drops it on the trash. Display lists, the active layer
 * and the selected row are all stored as layer indexes, so a change of order must renumber each of
 * them. Solo and drag both grab the mouse and must give it back however they end.
 */
#include "app/panels/LayerListCtrl.h"

#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QStyledItemDelegate>

#include "app/AppServices.h"
#include "app/ChildFrame.h"
#include "app/GlobalHelper.h"
#include "app/MirelDoc.h"
#include "app/MirelView.h"
#include "app/panels/LayerIcons.h"
#include "app/panels/LayersDialog.h"
#include "engine/ErrorReport.h"
#include "engine/RasterImage.h"

namespace corvale {

namespace {

// A layer with this ink colour gets no swatch.
constexpr COLORREF kNoInk = 0xFFFFFFFF;
const QColor kSelectedText(0xFF, 0, 0);

// A COLORREF keeps red in the low byte: 0x0000FF is pure red, 0xFF0000 pure blue.
QColor ToQColor(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

COLORREF ToColorRef(const QColor& c)
{
    return COLORREF(c.red()) | COLORREF(c.green()) << 8 | COLORREF(c.blue()) << 16;
}

// Rows of a fixed height, painted by the list itself.
class CLayerRowDelegate : public QStyledItemDelegate {
public:
    // The list is also the Qt parent, so it deletes the delegate.
    explicit CLayerRowDelegate(CLayerListCtrl* list) : QStyledItemDelegate(list), m_pList(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_pList->DrawItem(*painter, option.rect, index.row());
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(option.rect.width(), kRowHeight);
    }

private:
    CLayerListCtrl* m_pList;
};

} // namespace

CLayerListCtrl::CLayerListCtrl(CLayersDialog* panel)
    : QListWidget(panel), m_bmpVisible(VisibleLayerBitmap()), m_bmpCurrent(CurrentLayerBitmap()), m_pPanel(panel)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setDragEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new CLayerRowDelegate(this));
    // With tracking on, moves arrive with no button down, which is how mouseMoveEvent notices a
    // release it never received.
    viewport()->setMouseTracking(true);
    // Selection changes by mouse, keyboard or code all pass through here; OnItemChanged sorts out
    // those made by a refresh.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { RunGuarded([this] { OnItemChanged(); }); });
}

CLayerListCtrl::~CLayerListCtrl()
{
    if (QWidget::mouseGrabber() == viewport())
        viewport()->releaseMouse();
}

// A row with no layer behind it is left blank, so a paint that comes while rows and layers differ
// in number does not read past the layers.
void CLayerListCtrl::DrawItem(QPainter& painter, const QRect& rect, int index) const
{
    CMirelView* view = m_pPanel->m_pView;
    CMirelDoc* doc = m_pPanel->m_pDocument;
    if (index < 0 || !view || !doc || index >= doc->m_nLayerCount)
        return;
    const CRasterImage& layer = *doc->m_layers[size_t(index)];
    const int x = rect.left();
    const int y = rect.top();
    if (view->ShowsLayer(index))
        painter.drawPixmap(x + kVisibleIconX, y + 1, m_bmpVisible, 1, 1, kIconSize, kIconSize);
    if (index == doc->m_nActiveLayer)
        painter.drawPixmap(x + kCurrentIconX, y + 1, m_bmpCurrent, 1, 1, kIconSize, kIconSize);
    if (layer.m_crInkColor != kNoInk)
        painter.fillRect(QRect(x + kSwatchX, y, kSwatchWidth, kSwatchHeight), ToQColor(layer.m_crInkColor));
    if (layer.m_strName.empty())
        return;
    const bool selected = selectionModel()->isSelected(model()->index(index, 0));
    painter.setPen(selected ? kSelectedText : QColor(Qt::black));
    // The width is held at zero or more for a list narrower than the name column's start.
    painter.drawText(QRect(x + kNameX, y, std::max(0, rect.right() - x - kNameX), kRowHeight),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString::fromStdString(layer.m_strName));
}

void CLayerListCtrl::RedrawRow(int row)
{
    if (row >= 0 && row < count())
        viewport()->update(visualRect(model()->index(row, 0)));
}

void CLayerListCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        RunGuarded([&] { OnLButtonDown(event); });
        return;
    }
    if (event->button() == Qt::RightButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        // A right press only notes its row and place; mouseMoveEvent decides whether it becomes a
        // drag. Minus one means no row is waiting.
        m_nPressedRow = index.isValid() ? index.row() : -1;
        m_ptPressed = event->position().toPoint();
    }
    QListWidget::mousePressEvent(event);
}

// Passing the press to QListWidget is what changes the selection, so each path below chooses
// whether to do so: a solo or a click on the eye leaves the selected row as it was.
void CLayerListCtrl::OnLButtonDown(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    if (!index.isValid()) {
        QListWidget::mousePressEvent(event);
        return;
    }
    CMirelView* view = m_pPanel->m_pView;
    CMirelDoc* doc = m_pPanel->m_pDocument;
    if (!view || !doc)
        return; // swallowed
    const int r = index.row();
    // A second press during a solo must not start another, or the one-layer list would be saved
    // over the real one.
    if ((event->modifiers() & Qt::ShiftModifier) && !m_bSolo) {
        // Shift: this layer alone for as long as the button is held.
        m_savedVisible = view->m_displayList;
        view->m_displayList.assign(1, r);
        // The view is remembered because the panel may point to another one by the time the button
        // comes up.
        m_pSoloView = view;
        m_bSolo = 1;
        // The grab brings the release here even when the pointer has left the list.
        viewport()->grabMouse();
        viewport()->update();
        theHelper.InvalidateView(view);
        return;
    }
    // Measuring from the row's own left edge keeps the columns right when the list is scrolled
    // sideways.
    switch (RowZoneAt(point.x() - visualRect(index).left())) {
    case RowZone::Visibility:
        if (ToggleVisibility(view->m_displayList, r)) {
            RedrawRow(r);
            theHelper.InvalidateView(view);
            doc->m_bGroupChanged = 1;
        }
        return;
    case RowZone::Current: {
        const DisplayList before = view->m_displayList;
        // This needs the old active layer, so it must run before SetCurrentLayerRow replaces it.
        ShowForCurrent(view->m_displayList, r, doc->m_nActiveLayer);
        if (view->m_displayList != before) {
            viewport()->update();
            theHelper.InvalidateView(view);
        }
        SetCurrentLayerRow(r);
        QListWidget::mousePressEvent(event);
        return;
    }
    case RowZone::Select:
        QListWidget::mousePressEvent(event);
        return;
    }
}

void CLayerListCtrl::SetCurrentLayerRow(int row)
{
    CMirelDoc* doc = m_pPanel->m_pDocument;
    if (!doc || row < 0 || row >= doc->m_nLayerCount)
        return;
    const int a = doc->m_nActiveLayer;
    if (row == a)
        return;
    doc->SetActiveLayer(row, true);
    // The brush icon leaves one row and appears in the other, so both are repainted.
    RedrawRow(a);
    RedrawRow(row);
    doc->m_bGroupChanged = 1;
    CMirelView* view = m_pPanel->m_pView;
    if (!view)
        return;
    view->m_nWrapX = 0;
    view->m_nWrapY = 0;
    // The old index may name no layer; the view is then set up afresh, just as when the sizes
    // differ. Going from an 800 x 600 layer to another of that size skips this.
    const bool known = a >= 0 && a < doc->m_nLayerCount;
    const CRasterImage* before = known ? doc->m_layers[size_t(a)] : nullptr;
    const CRasterImage* after = doc->m_layers[size_t(row)];
    if (!before || before->GetWidth() != after->GetWidth() || before->GetHeight() != after->GetHeight())
        view->OnInitialUpdate();
    if (CChildFrame* frame = view->GetParentFrame())
        frame->OnUpdateFrameTitle(true);
    theHelper.InvalidateView(view);
}

void CLayerListCtrl::OnItemChanged()
{
    // While the panel rebuilds the rows, selection changes are not the user's and must not
    // overwrite m_nSelectedRow.
    if (m_pPanel->IsRefreshing())
        return;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (!selected.isEmpty()) {
        m_pPanel->m_nSelectedRow = selected.first().row();
        m_pPanel->ShowSelectedOpacity(m_pPanel->m_nSelectedRow);
    } else if (m_pPanel->m_nSelectedRow != -1) {
        m_pPanel->m_nSelectedRow = -1;
        m_pPanel->m_sliderOpacity->setEnabled(false);
    }
}

void CLayerListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // The press that began the solo never reached QListWidget, so its release is kept back too.
    if (event->button() == Qt::LeftButton && m_bSolo) {
        RunGuarded([this] { EndSolo(); });
        return;
    }
    if (event->button() == Qt::RightButton) {
        m_nPressedRow = -1;
        if (m_bDragging) {
            RunGuarded([&] { OnRButtonUp(event->position().toPoint()); });
            return;
        }
    }
    QListWidget::mouseReleaseEvent(event);
}

// Does nothing without a solo, so callers need not check first. The flag drops before any other
// work, so a nested call returns at once.
void CLayerListCtrl::EndSolo()
{
    if (!m_bSolo)
        return;
    m_bSolo = 0;
    if (CMirelView* view = m_pSoloView) {
        CMirelDoc* doc = view->GetDocument();
        // The present layer count goes in because layers may have come or gone while the button
        // was held.
        view->m_displayList = RestoredSoloList(m_savedVisible, doc ? doc->m_nLayerCount : 0);
        theHelper.InvalidateView(view);
    }
    m_pSoloView = nullptr;
    m_savedVisible.clear();
    viewport()->update();
    if (QWidget::mouseGrabber() == viewport())
        viewport()->releaseMouse();
}

void CLayerListCtrl::LayerDeleted(int index)
{
    // The saved list holds layer indexes, which a deletion shifts; unadjusted, EndSolo would bring
    // back the wrong layers.
    if (m_bSolo)
        RenumberAfterDelete(m_savedVisible, index);
}

void CLayerListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    bool taken = false;
    if (event->button() == Qt::LeftButton)
        RunGuarded([&] { taken = OnLButtonDblClk(event->position().toPoint()); });
    if (!taken)
        QListWidget::mouseDoubleClickEvent(event);
}

// Answers true when the double click was used up, which includes a cancelled colour dialog; false
// lets QListWidget handle it.
bool CLayerListCtrl::OnLButtonDblClk(const QPoint& point)
{
    const QModelIndex index = indexAt(point);
    CMirelDoc* doc = m_pPanel->m_pDocument;
    if (!index.isValid() || !doc || index.row() >= doc->m_nLayerCount)
        return false;
    const int r = index.row();
    CRasterImage& layer = *doc->m_layers[size_t(r)];
    if (!InSwatchZone(point.x() - visualRect(index).left()) || !CanRecolour(layer))
        return false;
    QColorDialog dialog(ToQColor(layer.m_crInkColor));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (Services().DoModal(dialog) != IDOK)
        return true;
    const COLORREF c = ToColorRef(dialog.currentColor());
    layer.m_crInkColor = c;
    // Channels as a palette entry holds them: blue, green, red.
    int hue = 0, l0 = 0, saturation = 0;
    CGlobalHelper::RgbToHls(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF), hue, l0, saturation);
    const PaletteRun run = RecolourRun(layer);
    // Hue and saturation stay those of the chosen colour and only lightness varies along the run.
    // Both bounds matter: first 250, count 10 and end 256 write entries 250 to 255, while the ramp
    // is still spread over 10 steps.
    for (int k = 0; k < run.count && run.first + k < run.end; ++k) {
        int blue = 0, green = 0, red = 0;
        CGlobalHelper::HlsToRgb(hue, RampLightness(k, run.count, l0), saturation, blue, green, red);
        layer.m_pPalette[run.first + k] = RGBQUAD{uint8_t(blue), uint8_t(green), uint8_t(red), 0};
    }
    layer.m_bModified = 1;
    RedrawRow(r);
    m_pPanel->RepaintViewsShowing(r);
    doc->NotifyPaletteChanged();
    return true;
}

void CLayerListCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    bool handled = false;
    RunGuarded([&] {
        // A release that never reached the list (the grab went elsewhere) ends what it held.
        if (m_bSolo && !(event->buttons() & Qt::LeftButton))
            EndSolo();
        if (m_bDragging && !(event->buttons() & Qt::RightButton))
            EndDrag();
        // The distance is the sum of both axes: with a start distance of 10, a move of 6 across
        // and 4 down begins the drag.
        if (!m_bDragging && m_nPressedRow >= 0 && (event->buttons() & Qt::RightButton) &&
            (point - m_ptPressed).manhattanLength() >= QApplication::startDragDistance()) {
            const int row = m_nPressedRow;
            // Cleared before the attempt, so a drag that OnBeginDrag refuses is not tried again at
            // every further move.
            m_nPressedRow = -1;
            OnBeginDrag(row, m_ptPressed);
        }
        if (m_bDragging) {
            // The picture is a child of the panel, so the list's offset is added: pointer (40,
            // 50), grab point (5, 3) and offset (10, 20) put it at (45, 67).
            m_pDragImage->move(point - m_ptGrab + m_ptListOffset);
            const QModelIndex index = indexAt(point);
            // Off the rows the last target stands, so a release below the list's end drops on the
            // row last passed over.
            if (index.isValid())
                m_nDragTarget = index.row();
            handled = true;
        }
        handled = handled || m_bSolo;
    });
    // While a row is dragged or a layer shown alone the selection stays.
    if (!handled)
        QListWidget::mouseMoveEvent(event);
}

void CLayerListCtrl::OnBeginDrag(int row, const QPoint& point)
{
    if (m_bDragging)
        return;
    const QModelIndex index = model()->index(row, 0);
    const QRect item = visualRect(index);
    m_ptListOffset = viewport()->mapTo(m_pPanel, QPoint(0, 0));
    m_nDragSource = row;
    // Starting with the source as target makes a release that passed over no other row change
    // nothing.
    m_nDragTarget = row;
    m_ptListOrigin = QPoint(horizontalOffset(), verticalOffset());
    m_ptGrab = point - item.topLeft();
    m_ptDragCursor = m_ptGrab + m_ptListOrigin;
    // A row cut off at the bottom is not dragged.
    if (item.bottom() > viewport()->rect().bottom())
        return;
    QPixmap picture = viewport()->grab(item);
    if (picture.isNull())
        return;
    // White pixels become transparent, so the panel shows through around the text and icons.
    picture.setMask(picture.createMaskFromColor(Qt::white));
    // Parented to the panel and not the list, so the picture can travel beyond the list as far as
    // the trash.
    m_pDragImage = new QLabel(m_pPanel);
    m_pDragImage->setObjectName(QStringLiteral("dragImage"));
    m_pDragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pDragImage->setPixmap(picture);
    m_pDragImage->resize(picture.size());
    m_pDragImage->move(point - m_ptGrab + m_ptListOffset);
    m_pDragImage->show();
    m_pDragImage->raise();
    viewport()->grabMouse();
    // Set last, so the early returns above leave no half-begun drag.
    m_bDragging = 1;
}

// Takes down the picture and the mouse grab without moving anything; the move itself is
// OnRButtonUp's work.
void CLayerListCtrl::EndDrag()
{
    m_bDragging = 0;
    if (m_pDragImage) {
        m_pDragImage->hide();
        m_pDragImage->deleteLater();
        m_pDragImage = nullptr;
    }
    if (QWidget::mouseGrabber() == viewport())
        viewport()->releaseMouse();
}

void CLayerListCtrl::OnRButtonUp(const QPoint& point)
{
    m_bDragging = 0;
    const int s = m_nDragSource;
    // The trash deletes the dragged layer, with the panel's refusals and question.
    const QPoint inPanel = viewport()->mapTo(m_pPanel, point);
    // Trash and pointer are compared in panel coordinates, as the two belong to different widgets.
    const QRect trash(m_pPanel->m_staticTrash->mapTo(m_pPanel, QPoint(0, 0)), m_pPanel->m_staticTrash->size());
    // The picture and grab must go before DeleteLayer, whose question to the user needs the mouse.
    EndDrag();
    if (trash.contains(inPanel)) {
        m_nDragTarget = s;
        m_pPanel->DeleteLayer(s);
        return;
    }
    if (m_nDragTarget != s)
        MoveRow(s, m_nDragTarget);
}

// Moves the layer first, then renumbers everything that refers to layers by index, and only then
// notifies, since the rebuild of the rows relies on the new numbers.
void CLayerListCtrl::MoveRow(int s, int t)
{
    CMirelDoc* doc = m_pPanel->m_pDocument;
    if (!doc || s < 0 || t < 0 || s >= doc->m_nLayerCount || t >= doc->m_nLayerCount)
        return;
    MoveLayer(doc->m_layers, s, t);
    // Every view of the document has its own display list, so all are renumbered, not just the
    // panel's current one.
    for (CMirelView* view : m_pPanel->DocumentViews())
        if (RenumberAfterMove(view->m_displayList, s, t))
            theHelper.InvalidateView(view);
    // A solo in progress will restore this list later, so it has to follow the move as well.
    if (m_bSolo)
        for (int32_t& index : m_savedVisible)
            index = IndexAfterMove(index, s, t);
    const int a = doc->m_nActiveLayer;
    // The same layer stays active; only its index is different.
    if (a >= 0 && IndexAfterMove(a, s, t) != a)
        doc->SetActiveLayer(IndexAfterMove(a, s, t), true);
    if (m_pPanel->m_nSelectedRow >= 0)
        m_pPanel->m_nSelectedRow = IndexAfterMove(m_pPanel->m_nSelectedRow, s, t);
    doc->m_bGroupChanged = 1;
    // The rows are rebuilt and the selected row selected again.
    doc->NotifyLayersChanged();
}

bool CLayerListCtrl::event(QEvent* event)
{
    // The window lost the mouse: a solo or a drag ends as if the button came up.
    switch (event->type()) {
    case QEvent::WindowDeactivate:
    case QEvent::WindowBlocked:
    case QEvent::Hide:
        // An interrupted drag moves no layer, since only OnRButtonUp calls MoveRow. EndDrag has no
        // check of its own, hence the test of m_bDragging.
        RunGuarded([this] {
            EndSolo();
            if (m_bDragging)
                EndDrag();
        });
        break;
    default:
        break;
    }
    return QListWidget::event(event);
}

} // namespace corvale
