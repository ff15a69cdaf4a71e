// Only in the libraries built for the tests and benchmarks: a host that runs
// the emulated printer in its own process puts the loaded library on its
// clock and its transports with one explicit call after loading. The shipped
// libraries have no such entry and always use the real clock and the
// operating system's ports.
#include "driver/DeviceLink.h"
#include "platform/Clock.h"

extern "C" __attribute__((visibility("default"))) void QelAttachHost(corvale::IClock* clock,
                                                                     const corvale::PortLinks* links)
{
    corvale::SetClock(clock);
    corvale::SetPortLinks(links);
}
