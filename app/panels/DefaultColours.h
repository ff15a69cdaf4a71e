// The palette bar's default colour table, which also colours a new 8-bit document: 123 named
// colours, black up to 127, a grey ramp (2k, 2k, 2k) from 128, white at 255.
#pragma once

#include <array>

#include "engine/BitmapInfo.h"

namespace corvale {

inline constexpr int kDefaultNamedColours = 123;

const std::array<COLORREF, 256>& DefaultColourTable();

} // namespace corvale
