/*
 * Draws a curved double-headed arrow from upper left to lower right on a transparent pixmap sized
 * for the given pixel ratio.
 */
#include "app/panels/PaletteIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace corvale {

QPixmap SwapColoursIcon(qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(16, 16) * devicePixelRatio);
    // Lets the painter work in 16 x 16 units whatever the real size: at a ratio of 2 the pixmap
    // has 32 x 32 pixels.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(32, 32, 32), 1.4);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    // A quarter arc from the left to the bottom, with a head at each end.
    QPainterPath arc;
    arc.moveTo(3.5, 4.5);
    arc.cubicTo(9.0, 4.5, 11.5, 7.0, 11.5, 12.5);
    painter.drawPath(arc);
    painter.setBrush(QColor(32, 32, 32));
    painter.drawPolygon(QPolygonF({QPointF(1.0, 4.5), QPointF(4.5, 2.0), QPointF(4.5, 7.0)}));
    painter.drawPolygon(QPolygonF({QPointF(11.5, 15.0), QPointF(9.0, 11.5), QPointF(14.0, 11.5)}));
    return pixmap;
}

} // namespace corvale
