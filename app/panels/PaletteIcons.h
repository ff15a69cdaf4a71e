// The colour pair's swap icon, drawn for the screen's pixel ratio.
#pragma once

#include <QPixmap>

namespace corvale {

// 16 x 16 device-independent pixels: two bent arrows between the squares.
QPixmap SwapColoursIcon(qreal devicePixelRatio);

} // namespace corvale
