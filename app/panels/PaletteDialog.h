// The palette grid on the palette tool bar: 64 x 4 cells of the active
// layer's palette (or of the default colours), the colour pair beside it;
// clicks pick the drawing colours, a double click edits an entry.
#pragma once

#include <QPoint>
#include <QWidget>

#include "app/DocumentObserver.h"
#include "app/panels/PaletteGridModel.h"

namespace corvale {

class CColorPairWnd;

class CPaletteDialog : public QWidget, public IDocumentObserver {
    Q_OBJECT
public:
    explicit CPaletteDialog(QWidget* parent = nullptr);
    ~CPaletteDialog() override;

    // The active layer or its palette changed: re-match the drawing colours
    // and repaint. -1 without an active layer, else 0. The colour editor sends
    // -1 as its argument, the other senders 0; the value is not used.
    int OnActiveImageChanged(int wParam = 0);
    void ShowSeparationStatus();
    void FillDefaultColours();
    void OnPaletteChanged(CMirelDoc&) override { OnActiveImageChanged(0); }
    // The grid shows the default colours again once the document is gone.
    void OnDocumentClosing(CMirelDoc&) override;

    PaletteColours m_defaultColors{};
    int m_nColumns = kPaletteColumns;
    int m_nRows = kPaletteRows;
    CColorPairWnd* m_colorPair = nullptr;
    QPoint m_ptGridOrigin;
    int m_bSavePosition = 0;
    int m_nNeededWidth = 10;
    int m_nNeededHeight = 10;
    int m_nCaptionOffset = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void OnInitDialog();
    void Pick(int cell, const QPoint& at, bool background);
    void EditEntry(int cell, bool fromCtrlClick);
    void EditDefaultColour(int cell, bool shift);
    QColor ScreenColourAt(const QPoint& at);
};

} // namespace corvale
