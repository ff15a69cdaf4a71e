/*
 * Draws the panel's small pictures with QPainter on transparent pixmaps. Every call builds a new
 * pixmap, so a caller that paints often should keep the result, and as with any QPixmap the Qt
 * application must exist first.
 */
#include "app/panels/LayerIcons.h"

#include <QPainter>
#include <QPolygon>

namespace corvale {

namespace {

const QColor kInk(24, 24, 24);

QPixmap Blank(int width, int height)
{
    // A new QPixmap holds undefined pixels until it is filled.
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QPixmap VisibleLayerBitmap()
{
    // An open eye: lids, iris and pupil.
    QPixmap pixmap = Blank(16, 16);
    QPainter painter(&pixmap);
    painter.setPen(kInk);
    painter.drawPolyline(QPolygon({QPoint(1, 8), QPoint(4, 5), QPoint(7, 4), QPoint(9, 4), QPoint(12, 5), QPoint(15, 8)}));
    // Both lids share the end points (1, 8) and (15, 8), which closes the eye.
    painter.drawPolyline(QPolygon({QPoint(1, 8), QPoint(4, 11), QPoint(7, 12), QPoint(9, 12), QPoint(12, 11), QPoint(15, 8)}));
    painter.setBrush(QColor(40, 90, 170));
    painter.drawEllipse(QPoint(8, 8), 3, 3);
    // Drawn after the iris, since the pupil lies on top of it.
    painter.fillRect(QRect(7, 7, 2, 2), kInk);
    return pixmap;
}

QPixmap CurrentLayerBitmap()
{
    // A brush: handle, ferrule and tip.
    QPixmap pixmap = Blank(16, 16);
    QPainter painter(&pixmap);
    painter.setPen(QPen(QColor(150, 90, 30), 2));
    painter.drawLine(QPoint(13, 2), QPoint(8, 7));
    painter.setPen(QPen(QColor(140, 140, 150), 2));
    painter.drawLine(QPoint(8, 7), QPoint(6, 9));
    painter.setPen(kInk);
    painter.setBrush(kInk);
    painter.drawPolygon(QPolygon({QPoint(5, 9), QPoint(7, 11), QPoint(3, 14), QPoint(2, 13)}));
    return pixmap;
}

QPixmap LayerMenuBitmap()
{
    // An arrow pointing right, towards the menu that opens.
    QPixmap pixmap = Blank(11, 13);
    QPainter painter(&pixmap);
    painter.setPen(kInk);
    painter.setBrush(kInk);
    // The tip at y 6 is midway between the corners at 2 and 10.
    painter.drawPolygon(QPolygon({QPoint(3, 2), QPoint(8, 6), QPoint(3, 10)}));
    return pixmap;
}

QPixmap TrashBitmap()
{
    // A can with its lid and grooves.
    QPixmap pixmap = Blank(19, 18);
    QPainter painter(&pixmap);
    painter.setPen(kInk);
    painter.drawLine(QPoint(3, 3), QPoint(15, 3));
    // An outline covers one pixel more than its size: this handle spans columns 7 to 11 and rows 1
    // to 3, so its foot meets the lid line.
    painter.drawRect(QRect(7, 1, 4, 2));
    painter.setBrush(QColor(200, 200, 205));
    painter.drawPolygon(QPolygon({QPoint(4, 5), QPoint(14, 5), QPoint(13, 16), QPoint(5, 16)}));
    for (int x : {7, 9, 11})
        painter.drawLine(QPoint(x, 7), QPoint(x, 14));
    return pixmap;
}

} // namespace corvale
