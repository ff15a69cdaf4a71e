// A command path of the setup exchanges' own: the USB device when it opens,
// otherwise the serial command channel alone. Closed when it goes.
#pragma once

#include "driver/PluginPort.h"
#include "driver/UsbPort.h"

#include <cstdint>

namespace corvale {

class CCommandPath {
public:
    // Raises 3 when neither opens.
    CCommandPath();
    CPrinterPort& Port() { return *m_pPort; }

private:
    CUsbPort m_usb;
    CPluginPort m_plugin;
    CPrinterPort* m_pPort = &m_usb;
};

// One command whose reply must come back into `reply` (6 bytes); raises 6
// when it does not.
void TransactCommand(CPrinterPort& port, uint8_t code, int32_t arguments, unsigned char* reply);

} // namespace corvale
