#include "driver/SetupOptions.h"

namespace corvale {

int32_t theSetupOptions = 0;

} // namespace corvale
