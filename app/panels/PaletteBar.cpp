/*
 * Creates the palette grid, switches on its position saving and fixes it at its needed size inside
 * the tool bar.
 */
#include "app/panels/PaletteBar.h"

#include "app/panels/PaletteDialog.h"

namespace corvale {

CPaletteBar::CPaletteBar(QWidget* parent) : QToolBar(parent), m_paletteDialog(new CPaletteDialog)
{
    
    m_paletteDialog->m_bSavePosition = 1;
    m_paletteDialog->setFixedSize(m_paletteDialog->m_nNeededWidth, m_paletteDialog->m_nNeededHeight);
    addWidget(m_paletteDialog);
}

} // namespace corvale
