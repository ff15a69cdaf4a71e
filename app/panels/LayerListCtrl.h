// The rows of the Layers panel, one per layer of the panel's document: the
// visibility mark of the panel's view, the current-layer mark, the ink swatch
// and the name. Clicks switch visibility and the current layer, Shift shows one
// layer alone while the button is held, a double click on the swatch recolours
// a separated layer, and a right-button drag moves a layer or, dropped on the
// panel's trash, deletes it.
#pragma once

#include <QListWidget>
#include <QPixmap>
#include <QPoint>
#include <QPointer>

#include "app/panels/LayerListModel.h"

class QLabel;

namespace corvale {

class CLayersDialog;
class CMirelView;

class CLayerListCtrl : public QListWidget {
    Q_OBJECT
public:
    explicit CLayerListCtrl(CLayersDialog* panel);
    ~CLayerListCtrl() override;

    // Paints row index into rect; selected rows have red names.
    void DrawItem(QPainter& painter, const QRect& rect, int index) const;
    // Makes a row the active layer and updates what depends on it.
    void SetCurrentLayerRow(int row);
    // The saved list of a solo in progress follows a deleted layer.
    void LayerDeleted(int index);
    bool IsSolo() const { return m_bSolo != 0; }
    bool IsDragging() const { return m_bDragging != 0; }
    // The image following the cursor while a row is dragged; null otherwise.
    QLabel* DragImage() const { return m_pDragImage; }

    DisplayList m_savedVisible;
    int m_bSolo = 0;
    QPixmap m_bmpVisible;
    QPixmap m_bmpCurrent;
    int m_bDragging = 0;
    int m_nDragSource = -1;
    int m_nDragTarget = -1;
    QPoint m_ptDragCursor;
    QPoint m_ptListOrigin;
    QPoint m_ptGrab;
    QLabel* m_pDragImage = nullptr; // owned by the panel while a drag lasts
    QPoint m_ptListOffset;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void OnLButtonDown(QMouseEvent* event);
    void OnItemChanged();
    bool OnLButtonDblClk(const QPoint& point);
    void OnBeginDrag(int row, const QPoint& point);
    void OnRButtonUp(const QPoint& point);
    // The left button came up, or the grab went elsewhere: the saved list is back.
    void EndSolo();
    void EndDrag();
    void MoveRow(int s, int t);
    void RedrawRow(int row);

    CLayersDialog* m_pPanel;
    QPointer<CMirelView> m_pSoloView; // whose list the solo replaced
    // A right press on a row that a move of the drag distance turns into a drag.
    int m_nPressedRow = -1;
    QPoint m_ptPressed;
};

} // namespace corvale
