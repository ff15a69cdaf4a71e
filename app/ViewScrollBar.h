// A view's scroll bar: repainted when its thumb moves on the screen, not at every position, so that
// scrolling a long design by one line costs little more than the strip it uncovers.
#pragma once

#include <QRect>
#include <QScrollBar>

namespace corvale {

class CViewScrollBar : public QScrollBar {
    Q_OBJECT
public:
    CViewScrollBar(Qt::Orientation orientation, QWidget* parent);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect ThumbRect() const;

    QRect m_painted; // the thumb as last painted
    bool m_bPaintedAtMinimum = false;
    bool m_bPaintedAtMaximum = false;
};

} // namespace corvale
