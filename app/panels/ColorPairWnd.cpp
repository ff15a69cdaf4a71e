/*
 * Paints two overlapping colour squares and turns left clicks into a choice of the active one or
 * an exchange of the two colours. The colours and palette indexes belong to theApp: each paint
 * copies the colours from it, so a value given to SetForeColor or SetBackColor lasts only until
 * the next paint. Squares, swap icon and hit test are all worked out from the current width and
 * height, so nothing needs updating on a resize.
 */
#include "app/panels/ColorPairWnd.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/GlobalHelper.h"
#include "app/MirelApp.h"
#include "app/QtColors.h"
#include "app/panels/PaletteGridModel.h"
#include "app/panels/PaletteIcons.h"
#include "engine/RasterImage.h"

namespace corvale {

namespace {

// The right and bottom edges are exclusive: left 10 and right 30 give a width of 20, whose last
// column is 29.
QRect ToQRect(const ColorPairLayout& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// A rectangle as the screen draws one: a one-pixel black outline around a fill.
void DrawFramed(QPainter& painter, const QRect& r, const QBrush& fill)
{
    painter.fillRect(r, Qt::black);
    painter.fillRect(r.adjusted(1, 1, -1, -1), fill);
}

// One square of the pair; the active one is drawn inset inside an empty frame.
// Answers the rectangle its colour fills.
QRect DrawSquare(QPainter& painter, const QRect& square, COLORREF colour, bool active, const QBrush& background)
{
    if (!active) {
        DrawFramed(painter, square, ToQColor(colour));
        return square;
    }
    // The frame, a one-pixel gap and the inner square nest: a 30-pixel square holds a 26-pixel
    // inner one, itself outlined.
    DrawFramed(painter, square, background);
    const QRect inner = square.adjusted(2, 2, -2, -2);
    DrawFramed(painter, inner, ToQColor(colour));
    return inner;
}

void DrawLabel(QPainter& painter, const QRect& square, int baseline, int index, bool hasPalette, COLORREF colour)
{
    // Without a palette an index means nothing, so the label reads -1.
    const QString text = hasPalette ? QString::number(index) : QStringLiteral("-1");
    painter.setPen(LabelIsWhite(colour) ? Qt::white : Qt::black);
    painter.setBackground(ToQColor(colour));
    painter.setBackgroundMode(Qt::OpaqueMode);
    const int width = painter.fontMetrics().horizontalAdvance(text);
    painter.drawText(square.left() + (square.width() - width) / 2, baseline, text);
}

} // namespace

CColorPairWnd::CColorPairWnd(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("ctl1155")); }

void CColorPairWnd::paintEvent(QPaintEvent*)
{
    m_crFore = theApp.m_crForeColor;
    m_crBack = theApp.m_crBackColor;
    const CRasterImage* layer = theHelper.GetActiveImage(nullptr);
    const bool hasPalette = layer && layer->GetBitsPerPixel() != 24;

    QPainter painter(this);
    const QBrush background = palette().window();
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), background);

    // The back square goes first because the fore square overlaps it. The label is placed in the
    // rectangle DrawSquare answers, so it follows the smaller inner square when this one is
    // active.
    const QRect back = DrawSquare(painter, ToQRect(ColorPairBackSquare(w, h)), m_crBack, !m_bForeActive, background);
    DrawLabel(painter, back, back.bottom() + 1 - back.height() / 5, theApp.m_nBackIndex, hasPalette, m_crBack);

    const QRect fore = DrawSquare(painter, ToQRect(ColorPairForeSquare(w, h)), m_crFore, m_bForeActive, background);
    DrawLabel(painter, fore, (fore.top() + fore.bottom() + 1) * 2 / 3, theApp.m_nForeIndex, hasPalette, m_crFore);

    // DrawLabel leaves the painter in opaque mode.
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.drawPixmap(3 * w / 5 + 3, 2, SwapColoursIcon(devicePixelRatioF()));
}

void CColorPairWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    switch (ColorPairHitTest(width(), height(), p.x(), p.y())) {
    case ColorPairHit::Fore:
        SetForeActive(1);
        break;
    case ColorPairHit::Back:
        SetForeActive(0);
        break;
    case ColorPairHit::Swap:
        // Colour and index are exchanged together, or the labels would no longer match the
        // squares. Which square is active does not change.
        std::swap(theApp.m_crForeColor, theApp.m_crBackColor);
        std::swap(theApp.m_nForeIndex, theApp.m_nBackIndex);
        break;
    case ColorPairHit::None:
        return;
    }
    update();
}

// The second press of a double click does nothing (Qt would pass it on as a press).
void CColorPairWnd::mouseDoubleClickEvent(QMouseEvent*) {}

} // namespace corvale
