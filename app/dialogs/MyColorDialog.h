// The colour dialog that edits one palette entry of a layer live: clicks and
// drags in its colour areas write the entry and repaint the current view at
// once. Given a block of custom colours (Shift), it edits nothing live.
#pragma once

#include <QColorDialog>

#include <array>

#include "engine/BitmapInfo.h"

namespace corvale {

class CRasterImage;
class CPaletteDialog;

class CMyColorDialog : public QColorDialog {
    Q_OBJECT
public:
    // custom: the 16 custom colours to offer instead of the user's own, which
    // come back when the dialog goes.
    CMyColorDialog(COLORREF initial, CPaletteDialog* grid, const std::array<COLORREF, 16>* custom = nullptr);
    ~CMyColorDialog() override;

    // Writes the colour of the edit fields into the edited entry and shows it.
    void ApplyPaletteColor();
    COLORREF GetColor() const;
    std::array<COLORREF, 16> CustomColours() const;

    CRasterImage* m_pImage = nullptr; // borrowed
    int m_nIndex = -1;
    int m_nSavedPaintWait = 0;

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void WatchColourAreas();
    void RestorePaintWait();
    COLORREF FieldsColour() const;

    CPaletteDialog* m_pGrid;
    // The user's custom colours while a block of ours is offered; live editing
    // only happens with the user's own.
    bool m_bOwnCustomColours;
    std::array<QColor, 16> m_savedCustom{};
    bool m_bDelivering = false;
    bool m_bPaintWaitSaved = false;
};

} // namespace corvale
