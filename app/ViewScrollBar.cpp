#include "app/ViewScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

namespace corvale {

CViewScrollBar::CViewScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

QRect CViewScrollBar::ThumbRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

void CViewScrollBar::sliderChange(SliderChange change)
{
    // A new position whose thumb lands on the same pixels, away from both ends (whose arrows a style
    // may draw disabled), changes nothing on the screen.
    if (change == SliderValueChange && !isSliderDown() && ThumbRect() == m_painted &&
        (value() == minimum()) == m_bPaintedAtMinimum && (value() == maximum()) == m_bPaintedAtMaximum)
        return;
    QScrollBar::sliderChange(change);
}

void CViewScrollBar::paintEvent(QPaintEvent* event)
{
    m_painted = ThumbRect();
    m_bPaintedAtMinimum = value() == minimum();
    m_bPaintedAtMaximum = value() == maximum();
    QScrollBar::paintEvent(event);
}

} // namespace corvale
