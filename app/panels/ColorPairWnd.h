// The foreground/background indicator beside the palette grid: two
// overlapping squares with their palette indexes and a swap icon.
#pragma once

#include <QWidget>

#include "engine/BitmapInfo.h"

namespace corvale {

class CColorPairWnd : public QWidget {
    Q_OBJECT
public:
    explicit CColorPairWnd(QWidget* parent = nullptr);

    void SetForeColor(COLORREF colour) { m_crFore = colour; }
    void SetBackColor(COLORREF colour) { m_crBack = colour; }
    void SetForeActive(int active) { m_bForeActive = active != 0; }

    COLORREF m_crFore = 0xFFFFFF;
    COLORREF m_crBack = 0;
    int m_bForeActive = 1;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace corvale
