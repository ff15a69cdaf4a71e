/*
 * Shows a CBrowseList as a grid of thumbnails in a QListView and reports the row picked. The model
 * supplies only the number of rows; the delegate paints each cell from the list through
 * DrawBrowseItem. Row numbers are therefore indexes into m_items, and the list must not change
 * while the dialog exists. A double click and Enter both go through accept(), which ends in
 * done(), where the result is recorded.
 */
#include "app/dialogs/BrowseDialog.h"

#include <QAbstractListModel>
#include <QImage>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/dialogs/FileDialogState.h"
#include "resources/app/AppStrings.h"

namespace corvale {

namespace {

// One row per item and no data of its own: the delegate draws from the list.
class CBrowseModel : public QAbstractListModel {
public:
    explicit CBrowseModel(int count, QObject* parent) : QAbstractListModel(parent), m_nCount(count) {}
    // A flat list: a valid parent is an item, and items have no children.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_nCount; }
    QVariant data(const QModelIndex&, int) const override { return {}; }

private:
    int m_nCount;
};

class CBrowseDelegate : public QStyledItemDelegate {
public:
    CBrowseDelegate(const CBrowseList& list, QSize cell, QObject* parent)
        : QStyledItemDelegate(parent), m_list(list), m_cell(cell)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // DrawBrowseItem changes the pen and does not put it back, so the painter's state is saved
        // around it.
        painter->save();
        // The white ground covers the whole cell, selected or not; selection shows only in the red
        // text.
        painter->fillRect(option.rect, Qt::white);
        DrawBrowseItem(*painter, option.rect.topLeft(), m_list, index.row(),
                       (option.state & QStyle::State_Selected) != 0);
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return m_cell; }

private:
    const CBrowseList& m_list;
    QSize m_cell;
};

} // namespace

void DrawBrowseItem(QPainter& painter, const QPoint& origin, const CBrowseList& list, int index, bool selected)
{
    if (index < 0 || index >= static_cast<int>(list.m_items.size())) {
        return;
    }
    const BrowseItem& item = list.m_items[static_cast<size_t>(index)];
    const FileThumbnail& t = *item.thumbnail;
    // The image wraps the thumbnail's pixels without copying them, so the item's shared pointer
    // must hold them until the drawing is done. The row length is passed because QImage would
    // otherwise assume rows aligned to 32 bits.
    const QImage image(t.Pixels(), t.nThumbWidth, t.nThumbHeight, t.RowBytes(), QImage::Format_BGR888);
    // Centred in the cell's picture area, then moved in by 5: a thumbnail 60 wide in a width of
    // 100 starts at 20 + 5 = 25.
    painter.drawImage(QPoint(origin.x() + (list.m_nCellWidth - t.nThumbWidth) / 2 + 5,
                             origin.y() + (list.m_nCellHeight - t.nThumbHeight) / 2 + 5),
                      image);
    painter.setPen(selected ? QColor(255, 0, 0) : QColor(0, 0, 0));
    const QFontMetrics metrics = painter.fontMetrics();
    // The lines' tops, as the text is placed by its top.
    painter.drawText(QPoint(origin.x() + 2, origin.y() + list.m_nCellHeight + 10 + metrics.ascent()),
                     QString::fromStdString(item.infoText));
    painter.drawText(QPoint(origin.x() + 2, origin.y() + list.m_nCellHeight + 25 + metrics.ascent()),
                     QString::fromStdString(ShortenBrowseName(item.fileName)));
}

CBrowseDialog::CBrowseDialog(const CBrowseList& list, QWidget* parent) : QDialog(parent), m_list(list)
{
    setObjectName(QStringLiteral("dlg133"));
    setWindowTitle(QString::fromUtf8(Localized("Browse ", "浏览")));
    m_pList = new QListView(this);
    m_pList->setObjectName(QStringLiteral("ctl1116"));
    // A view does not take ownership of its model or delegate; making both children of the view
    // frees them with it.
    m_pList->setModel(new CBrowseModel(static_cast<int>(list.m_items.size()), m_pList));
    m_pList->setItemDelegate(new CBrowseDelegate(list, CellSize(), m_pList));
    // Columns filled from the top, scrolled sideways, as a multi-column list.
    m_pList->setFlow(QListView::TopToBottom);
    m_pList->setWrapping(true);
    m_pList->setResizeMode(QListView::Adjust);
    // Holds because the delegate gives every row the same size, and spares the view measuring each
    // item.
    m_pList->setUniformItemSizes(true);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList);
    resize(640, 440);
    if (list.m_nSelected >= 0) {
        const QModelIndex selected = m_pList->model()->index(list.m_nSelected, 0);
        m_pList->setCurrentIndex(selected);
        m_pList->scrollTo(selected);
    }
    connect(m_pList, &QListView::doubleClicked, this, [this] { OnDoubleClick(); });
}

QSize CBrowseDialog::CellSize() const
{
    // The extra height has to hold both text lines, whose tops lie 10 and 25 below the picture
    // area.
    return QSize(m_list.m_nCellWidth + 20, m_list.m_nCellHeight + 50);
}

void CBrowseDialog::OnDoubleClick()
{
    const QModelIndex current = m_pList->currentIndex();
    if (current.isValid()) {
        accept();
    }
}

void CBrowseDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Accept and reject both arrive here. The row is stored before QDialog::done, so that m_nSelected
// is already set when the dialog's finished signal goes out.
void CBrowseDialog::done(int result)
{
    const QModelIndex current = m_pList->currentIndex();
    m_nSelected = result == QDialog::Accepted && current.isValid() ? current.row() : -1;
    QDialog::done(result);
}

} // namespace corvale
