#include "app/CursorArt.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace corvale {

QCursor EyedropperCursor()
{
    QPixmap art(32, 32);
    art.fill(Qt::transparent);
    {
        QPainter p(&art);
        p.setRenderHint(QPainter::Antialiasing);
        // The bulb at the top right, the glass tube down to the tip at the bottom left.
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(1, 30), QPointF(20, 11));
        p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(1, 30), QPointF(20, 11));
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(24, 7), 6, 6);
        p.drawLine(QPointF(16, 9), QPointF(22, 15));
    }
    return QCursor(art, 0, 31);
}

} // namespace corvale
