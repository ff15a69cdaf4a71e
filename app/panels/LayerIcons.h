// The Layers panel's bitmaps: the visibility eye (136) and the current-layer
// brush (135), 16 x 16, whose 14 x 14 inside from (1, 1) a row shows; the
// menu button's arrow (151, 11 x 13) and the trash can (154, 19 x 18).
#pragma once

#include <QPixmap>

namespace corvale {

QPixmap VisibleLayerBitmap();
QPixmap CurrentLayerBitmap();
QPixmap LayerMenuBitmap();
QPixmap TrashBitmap();

} // namespace corvale
