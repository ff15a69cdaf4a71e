// A dynamic splitter of up to two rows and two columns of views of one
// document. The user splits with the split boxes at the ends of a view's scroll
// bars, moves the split bars, and removes a pane by dragging its bar to within
// the minimum pane size of an edge. Every pane is a view with its own scroll
// bars and position.
#pragma once

#include <QWidget>
#include <functional>

class QRubberBand;

namespace corvale {

class CView;

class CDynamicSplitter : public QWidget {
    Q_OBJECT
public:
    using ViewFactory = std::function<CView*(QWidget* parent)>;

    static constexpr int kMaxRows = 2;
    static constexpr int kMaxCols = 2;
    static constexpr int kMinPane = 10;   // pixels, both ways
    static constexpr int kBarWidth = 6;   // the split bar between panes
    static constexpr int kBoxLength = 8;  // the split box at a scroll bar's end

    CDynamicSplitter(QWidget* parent, ViewFactory factory);

    // Makes the first pane's view; false when the factory failed.
    bool CreateFirstView();
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    CView* GetPane(int row, int col) const;
    // Where the bar starts (the first pane's height or width); -1 unsplit.
    int GetSplitY() const { return m_nRows > 1 ? m_nSplitY : -1; }
    int GetSplitX() const { return m_nCols > 1 ? m_nSplitX : -1; }

    // Split into two rows at y (the first row's height), or move the bar there.
    // A pane that would be smaller than the minimum is removed instead (or the
    // split does not happen). Answers whether the layout changed.
    bool TrackRowTo(int y);
    bool TrackColumnTo(int x);
    void DeleteRow(int row);
    void DeleteColumn(int col);
    // Focus to the next (or previous) pane, row by row, wrapping round.
    void ActivateNext(bool previous);
    // The pane holding the focus, else the first.
    CView* GetActivePane() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class CSplitBox;
    enum class Track { None, Row, Column };

    CView* MakeView();
    void AddSplitBoxes(CView* view);
    void LayoutPanes();
    void StartTracking(Track track);
    void MoveTracking(const QPoint& pos);
    void EndTracking(const QPoint& pos);
    // Copies the scroll position of one view to a new one that shares its row or column.
    static void CopyScroll(CView* from, CView* to, Qt::Orientation orientation);

    ViewFactory m_factory;
    CView* m_panes[kMaxRows][kMaxCols] = {};
    int m_nRows = 0;
    int m_nCols = 0;
    int m_nSplitY = 0;
    int m_nSplitX = 0;
    Track m_track = Track::None;
    QRubberBand* m_pTracker = nullptr;
};

} // namespace corvale
