/*
 * Runs a grid of one to four live views, of which the slots below m_nRows and m_nCols are in use.
 * CreateFirstView must succeed before anything can be split. A drag, begun on a split box or on a
 * gap between panes, passes through StartTracking, MoveTracking and EndTracking; only the release
 * alters the grid, through TrackRowTo or TrackColumnTo, which split, move a bar or remove panes.
 * Those changes end in LayoutPanes, which turns the counts and bar positions into pane geometry.
 */
#include "app/DynamicSplitter.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>

#include "app/View.h"

namespace corvale {

// The handle at a scroll bar's end that starts a split when dragged.
class CSplitBox : public QWidget {
public:
    CSplitBox(CDynamicSplitter* splitter, Qt::Orientation orientation)
        : m_pSplitter(splitter), m_orientation(orientation)
    {
        // LayoutPanes finds the boxes by these names to show or hide them, so the strings must
        // match there.
        setObjectName(orientation == Qt::Vertical ? QStringLiteral("rowSplitBox") : QStringLiteral("columnSplitBox"));
        setCursor(orientation == Qt::Vertical ? Qt::SplitVCursor : Qt::SplitHCursor);
        if (orientation == Qt::Vertical)
            setFixedHeight(CDynamicSplitter::kBoxLength);
        else
            setFixedWidth(CDynamicSplitter::kBoxLength);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect r = rect();
        painter.fillRect(r, palette().button());
        painter.setPen(palette().light().color());
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        // The dark edges are drawn last and so win the corners they share with the light ones,
        // giving a raised look.
        painter.setPen(palette().dark().color());
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        m_pSplitter->StartTracking(m_orientation == Qt::Vertical ? CDynamicSplitter::Track::Row
                                                                 : CDynamicSplitter::Track::Column);
        // StartTracking shows the band where the last drag left it, so it is moved under the
        // pointer at once. The point goes through screen coordinates because tracking works in
        // those of the splitter, not of the box.
        m_pSplitter->MoveTracking(m_pSplitter->mapFromGlobal(event->globalPosition().toPoint()));
    }
    // Qt keeps sending moves to the pressed box after the pointer leaves it, so the whole drag
    // arrives here.
    void mouseMoveEvent(QMouseEvent* event) override
    {
        m_pSplitter->MoveTracking(m_pSplitter->mapFromGlobal(event->globalPosition().toPoint()));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_pSplitter->EndTracking(m_pSplitter->mapFromGlobal(event->globalPosition().toPoint()));
    }

private:
    CDynamicSplitter* m_pSplitter;
    Qt::Orientation m_orientation;
};

CDynamicSplitter::CDynamicSplitter(QWidget* parent, ViewFactory factory)
    : QWidget(parent), m_factory(std::move(factory))
{
    setObjectName(QStringLiteral("splitter"));
}

// The view becomes a pane only when the caller stores it in m_panes; null means the factory is
// empty or gave no view.
CView* CDynamicSplitter::MakeView()
{
    CView* view = m_factory ? m_factory(this) : nullptr;
    if (view == nullptr)
        return nullptr;
    // The split boxes sit beside the scroll bars, so the bars must stay visible even when there is
    // nothing to scroll.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    AddSplitBoxes(view);
    view->show();
    return view;
}

// The boxes become children of the view's scroll bar area and are deleted along with the view.
void CDynamicSplitter::AddSplitBoxes(CView* view)
{
    view->addScrollBarWidget(new CSplitBox(this, Qt::Vertical), Qt::AlignTop);
    view->addScrollBarWidget(new CSplitBox(this, Qt::Horizontal), Qt::AlignLeft);
}

bool CDynamicSplitter::CreateFirstView()
{
    CView* view = MakeView();
    if (view == nullptr)
        return false;
    m_panes[0][0] = view;
    m_nRows = 1;
    m_nCols = 1;
    LayoutPanes();
    return true;
}

// Before CreateFirstView both counts are 0, so every position answers null.
CView* CDynamicSplitter::GetPane(int row, int col) const
{
    if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols)
        return nullptr;
    return m_panes[row][col];
}

void CDynamicSplitter::CopyScroll(CView* from, CView* to, Qt::Orientation orientation)
{
    if (from == nullptr || to == nullptr)
        return;
    QScrollBar* source = orientation == Qt::Horizontal ? from->horizontalScrollBar() : from->verticalScrollBar();
    QScrollBar* target = orientation == Qt::Horizontal ? to->horizontalScrollBar() : to->verticalScrollBar();
    // The range comes first because setValue clamps to the current range; a new view's range could
    // otherwise cut the position short.
    target->setRange(source->minimum(), source->maximum());
    target->setValue(source->value());
}

// One entry for three outcomes: an unsplit grid is split, a split one has its bar moved, or a row
// too small to keep is removed. With a height of 200, y from 10 to 184 is accepted: at 184 the
// lower row gets 200 - 184 - 6 = 10 pixels, at 185 only 9.
bool CDynamicSplitter::TrackRowTo(int y)
{
    const int total = height();
    if (m_nRows == 1) {
        // Both new panes must reach the minimum, else nothing is split.
        if (y < kMinPane || total - y - kBarWidth < kMinPane)
            return false;
        // One new view is needed for each existing column. m_nRows is raised only after all of
        // them exist, so a failure deletes those already made and leaves the old layout in force.
        for (int c = 0; c < m_nCols; ++c) {
            CView* view = MakeView();
            if (view == nullptr) {
                for (int k = 0; k < c; ++k)
                    delete m_panes[1][k];
                return false;
            }
            m_panes[1][c] = view;
            // The new row shows the same columns as the one above.
            // The new pane starts where the one it splits from is.
            view->OnInitialUpdate();
            // Copied after OnInitialUpdate, so the position of the pane above has the last word.
            CopyScroll(m_panes[0][c], view, Qt::Horizontal);
            CopyScroll(m_panes[0][c], view, Qt::Vertical);
        }
        m_nRows = 2;
        m_nSplitY = y;
        LayoutPanes();
        return true;
    }
    // The bar was dragged to the top edge, so the upper row goes and the lower one takes its
    // place.
    if (y < kMinPane) {
        DeleteRow(0);
        return true;
    }
    if (total - y - kBarWidth < kMinPane) {
        DeleteRow(1);
        return true;
    }
    if (y == m_nSplitY)
        return false;
    m_nSplitY = y;
    LayoutPanes();
    return true;
}

// The same scheme as TrackRowTo across the width: one new view per existing row, and m_nCols
// raised only once all are made.
bool CDynamicSplitter::TrackColumnTo(int x)
{
    const int total = width();
    if (m_nCols == 1) {
        if (x < kMinPane || total - x - kBarWidth < kMinPane)
            return false;
        for (int r = 0; r < m_nRows; ++r) {
            CView* view = MakeView();
            if (view == nullptr) {
                for (int k = 0; k < r; ++k)
                    delete m_panes[k][1];
                return false;
            }
            m_panes[r][1] = view;
            // The new pane starts where the one it splits from is.
            view->OnInitialUpdate();
            CopyScroll(m_panes[r][0], view, Qt::Horizontal);
            CopyScroll(m_panes[r][0], view, Qt::Vertical);
        }
        m_nCols = 2;
        m_nSplitX = x;
        LayoutPanes();
        return true;
    }
    // Near the left edge the first column goes, near the right edge the second.
    if (x < kMinPane) {
        DeleteColumn(0);
        return true;
    }
    if (total - x - kBarWidth < kMinPane) {
        DeleteColumn(1);
        return true;
    }
    if (x == m_nSplitX)
        return false;
    m_nSplitX = x;
    LayoutPanes();
    return true;
}

// Does nothing unless there are two rows, so the last pane can't be deleted this way.
void CDynamicSplitter::DeleteRow(int row)
{
    if (m_nRows < 2 || row < 0 || row > 1)
        return;
    for (int c = 0; c < m_nCols; ++c) {
        delete m_panes[row][c];
        m_panes[row][c] = nullptr;
        // The surviving row must end up in row 0, since with m_nRows at 1 only that row is read.
        // The swap also leaves null in the vacated slot.
        if (row == 0)
            std::swap(m_panes[0][c], m_panes[1][c]);
    }
    m_nRows = 1;
    LayoutPanes();
}

// Mirrors DeleteRow: when column 0 goes, column 1 moves into its slots.
void CDynamicSplitter::DeleteColumn(int col)
{
    if (m_nCols < 2 || col < 0 || col > 1)
        return;
    for (int r = 0; r < m_nRows; ++r) {
        delete m_panes[r][col];
        m_panes[r][col] = nullptr;
        if (col == 0)
            std::swap(m_panes[r][0], m_panes[r][1]);
    }
    m_nCols = 1;
    LayoutPanes();
}

// Focus is tested on the view itself; when no pane has it, the top left pane is the answer, or
// null before the first view exists.
CView* CDynamicSplitter::GetActivePane() const
{
    for (int r = 0; r < m_nRows; ++r)
        for (int c = 0; c < m_nCols; ++c)
            if (m_panes[r][c] != nullptr && m_panes[r][c]->hasFocus())
                return m_panes[r][c];
    return GetPane(0, 0);
}

void CDynamicSplitter::ActivateNext(bool previous)
{
    const int count = m_nRows * m_nCols;
    if (count == 0)
        return;
    int current = 0;
    if (CView* active = GetActivePane())
        for (int i = 0; i < count; ++i)
            if (m_panes[i / m_nCols][i % m_nCols] == active)
                current = i;
    // Stepping back adds count - 1 so the remainder never goes negative. In a 2 by 2 grid, going
    // back from pane 0 gives (0 + 3) % 4 = 3, which is row 1, column 1.
    const int next = (current + (previous ? count - 1 : 1)) % count;
    m_panes[next / m_nCols][next % m_nCols]->setFocus(Qt::OtherFocusReason);
}

void CDynamicSplitter::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutPanes();
}

void CDynamicSplitter::LayoutPanes()
{
    const int w = width();
    const int h = height();
    // A bar keeps its place while the window shrinks, as far as the last pane allows.
    const int splitX = m_nCols > 1 ? std::max(0, std::min(m_nSplitX, w - kBarWidth - kMinPane)) : w;
    // The limit applies to local values only; m_nSplitX and m_nSplitY keep the user's choice, so
    // the bar returns when the window grows again. For a split at 100 and a height of 80, the bar
    // is laid at 80 - 6 - 10 = 64.
    const int splitY = m_nRows > 1 ? std::max(0, std::min(m_nSplitY, h - kBarWidth - kMinPane)) : h;
    const int xs[2] = {0, splitX + kBarWidth};
    const int ws[2] = {splitX, w - splitX - kBarWidth};
    const int ys[2] = {0, splitY + kBarWidth};
    const int hs[2] = {splitY, h - splitY - kBarWidth};
    for (int r = 0; r < m_nRows; ++r)
        for (int c = 0; c < m_nCols; ++c)
            if (CView* view = m_panes[r][c]) {
                // With a width of 300 split at 100, the columns start at 0 and 106 and are 100 and
                // 194 wide, leaving the 6 pixel gap uncovered for the splitter's own mouse events.
                view->setGeometry(xs[c], ys[r], m_nCols > 1 ? ws[c] : w, m_nRows > 1 ? hs[r] : h);
                // A split box shows only while that direction is not split yet.
                if (auto* box = view->findChild<QWidget*>(QStringLiteral("rowSplitBox")))
                    box->setVisible(m_nRows == 1);
                if (auto* box = view->findChild<QWidget*>(QStringLiteral("columnSplitBox")))
                    box->setVisible(m_nCols == 1);
            }
    // Bars dragged from the splitter's own area (the gaps between panes).
    setCursor(m_nRows > 1 && m_nCols > 1 ? Qt::SizeAllCursor
              : m_nRows > 1             ? Qt::SplitVCursor
              : m_nCols > 1             ? Qt::SplitHCursor
                                        : Qt::ArrowCursor);
}

void CDynamicSplitter::StartTracking(Track track)
{
    m_track = track;
    // The band is made on the first drag, reused later and owned by the splitter as its child.
    if (m_pTracker == nullptr)
        m_pTracker = new QRubberBand(QRubberBand::Line, this);
    m_pTracker->show();
}

// Only the band moves during a drag; the panes stay put. Its position is held inside the splitter
// even when the pointer is outside.
void CDynamicSplitter::MoveTracking(const QPoint& pos)
{
    if (m_track == Track::None || m_pTracker == nullptr)
        return;
    if (m_track == Track::Row)
        m_pTracker->setGeometry(0, std::clamp(pos.y(), 0, height()), width(), kBarWidth);
    else
        m_pTracker->setGeometry(std::clamp(pos.x(), 0, width()), 0, kBarWidth, height());
}

// The mode is read and cleared first, so a release without a drag changes nothing. The point is
// passed unclamped: a release beyond an edge counts as too small a pane, which removes that pane
// or refuses the split.
void CDynamicSplitter::EndTracking(const QPoint& pos)
{
    const Track track = m_track;
    m_track = Track::None;
    if (m_pTracker != nullptr)
        m_pTracker->hide();
    if (track == Track::Row)
        TrackRowTo(pos.y());
    else if (track == Track::Column)
        TrackColumnTo(pos.x());
}

void CDynamicSplitter::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Only the gaps between panes reach the splitter itself.
    const QPoint p = event->position().toPoint();
    // The row bar is tested first, so a press where both bars cross drags the row bar.
    if (m_nRows > 1 && p.y() >= m_nSplitY && p.y() < m_nSplitY + kBarWidth)
        StartTracking(Track::Row);
    else if (m_nCols > 1 && p.x() >= m_nSplitX && p.x() < m_nSplitX + kBarWidth)
        StartTracking(Track::Column);
    MoveTracking(p);
}

void CDynamicSplitter::mouseMoveEvent(QMouseEvent* event)
{
    MoveTracking(event->position().toPoint());
}

void CDynamicSplitter::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        EndTracking(event->position().toPoint());
}

} // namespace corvale
