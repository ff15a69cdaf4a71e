// The palette tool bar: one wide place holding the palette grid.
#pragma once

#include <QToolBar>

namespace corvale {

class CPaletteDialog;

class CPaletteBar : public QToolBar {
    Q_OBJECT
public:
    explicit CPaletteBar(QWidget* parent = nullptr);

    CPaletteDialog* m_paletteDialog; // owned through the bar
};

} // namespace corvale
