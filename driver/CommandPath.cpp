/*
 * Settles on one port at construction, the USB device first, then sends setup commands through it
 * as checksummed packets, turning a failed exchange into a thrown error code.
 */
#include "driver/CommandPath.h"

#include "driver/CommandPacket.h"
#include "driver/DriverErrors.h"

namespace corvale {

CCommandPath::CCommandPath()
{
    if (!m_usb.Open()) {
        m_plugin.OpenCommandChannel();
        m_pPort = &m_plugin;
    }
}

void TransactCommand(CPrinterPort& port, uint8_t code, int32_t arguments, unsigned char* reply)
{
    unsigned char packet[kPacketBytes];
    SetPacket(packet, code, arguments);
    if (!port.Transact(packet, reply, kPacketBytes))
        throw drivererror::kCommData;
}

} // namespace corvale
