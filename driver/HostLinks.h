// A host that runs the emulated printer in its own process (the tests, the
// benchmarks) puts a loaded library on its clock and its transports by
// defining, exported from its executable:
//     extern "C" corvale::CHostLinks QelHostLinks;
// A library takes it up when it is first used after loading. A host without
// it leaves the library on the real clock and the operating system's ports.
#pragma once

#include "driver/DeviceLink.h"
#include "platform/Clock.h"

namespace corvale {

struct CHostLinks {
    IClock* clock;          // null: the real clock
    const PortLinks* links; // null: the operating system's transports
};

// The host's links, or null.
const CHostLinks* FindHostLinks();

} // namespace corvale
