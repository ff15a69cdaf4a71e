// The Navigator: the active layer's thumbnail with the part the current view shows framed on it
// (a cross through its centre in repeat); a click or a drag brings the point under the mouse to the
// view's centre; "+" and "-" zoom the view, other characters go to it.
#pragma once

#include <QDialog>
#include <QRect>
#include <cstdint>

#include "app/DocumentObserver.h"

namespace corvale {

class CRasterImage;

// The image point a click at (x, y) of a client area of cw x ch asks for: trunc(W x x / cw + 0.5),
// the point first held inside the client area. An empty client area gives 0.
int64_t NavigatorPointToImage(int64_t point, int64_t client, int64_t imageSize);

class CNavigatorDialog : public QDialog, public IDocumentObserver {
    Q_OBJECT
public:
    explicit CNavigatorDialog(QWidget* parent);
    ~CNavigatorDialog() override;

    // The client area becomes the image's thumbnail; nothing without an image.
    void FitToImage(const CRasterImage* image);
    void DrawViewportFrame(QPainter& painter);

    void OnActiveLayerChanged(CMirelDoc& document) override;
    void OnDocumentClosing(CMirelDoc& document) override;

    QRect m_rcClient; // the client area as last measured

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ScrollViewTo(const QPoint& point);

    bool m_bTracking = false; // the mouse is captured by a press
};

} // namespace corvale
