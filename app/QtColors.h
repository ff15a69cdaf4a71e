// COLORREF (red in the low byte) to and from Qt's colours.
#pragma once

#include <QColor>

#include "engine/BitmapInfo.h"

namespace corvale {

inline QColor ToQColor(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

inline COLORREF ToColorRef(const QColor& c)
{
    return COLORREF(c.red()) | COLORREF(c.green()) << 8 | COLORREF(c.blue()) << 16;
}

} // namespace corvale
