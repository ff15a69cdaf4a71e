// Option bits for the next Print Setup dialog, set by QelDriverSetOption:
// bit 0 hides the print-mode selector, bit 1 the "BiDirection" check box.
// 0 at load, never saved.
#pragma once

#include <cstdint>

namespace corvale {

extern int32_t theSetupOptions;

} // namespace corvale
