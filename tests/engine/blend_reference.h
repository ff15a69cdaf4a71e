// The blend formulas written out one channel at a time, the oracle of the
// blend tables and of the compositor.
#pragma once

#include <algorithm>

namespace blend_reference {

inline int NaiveBlend(int code, int s, int d, int op)
{
    op = std::clamp(op, 0, 100);
    switch (std::min(code, 4)) {
    case 0:
        return s;
    case 1:
        return 255 - (255 - s) * op / 100;
    case 2:
        return std::max(0, d - (255 - s) * op / 100);
    case 3:
        return std::max(0, s - (255 - d) * op / 100);
    default:
        return (s * op + d * (100 - op)) / 100;
    }
}

} // namespace blend_reference
