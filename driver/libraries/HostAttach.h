// The entry of the libraries built for in-process tests (HostAttach.cpp):
// null restores the real clock and the operating system's ports.
#pragma once

#include "driver/DeviceLink.h"
#include "platform/Clock.h"

extern "C" {
using QelAttachHostProc = void (*)(corvale::IClock* clock, const corvale::PortLinks* links);
}

namespace corvale {
inline constexpr const char* kAttachHostName = "QelAttachHost";
} // namespace corvale
