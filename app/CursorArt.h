// The program's own mouse cursors, drawn at run time.
#pragma once

#include <QCursor>

namespace corvale {

// The eyedropper of the pick modes: 32 x 32, its hot spot at the tip, the bottom-left pixel.
QCursor EyedropperCursor();

} // namespace corvale
