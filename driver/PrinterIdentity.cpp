/*
 * Runs one identify exchange on an open port and maps the reply to a printer type through the
 * active model's id table.
 */
#include "driver/PrinterIdentity.h"

#include "driver/CommandPacket.h"
#include "driver/DriverErrors.h"
#include "driver/PrinterPort.h"
#include "driver/models/ModelProfile.h"

namespace corvale {

namespace {
constexpr uint8_t kCmdIdentify = 0x87;
using drivererror::kUnknownMachine;
} // namespace

int IdentifyPrinter(CPrinterPort& port)
{
    unsigned char packet[kPacketBytes];
    unsigned char reply[kPacketBytes] = {};
    SetPacket(packet, kCmdIdentify, 0);
    if (!port.Transact(packet, reply, kPacketBytes))
        throw drivererror::kCommData;
    const CModelProfile& model = ActiveModel();
    for (int i = 0; i < model.machineIdCount; ++i) {
        // Ids are compared from reply byte 1 on, so length must not exceed kPacketBytes - 1. The
        // first match wins, and a zero length would match whatever came back.
        const CMachineId& id = model.machineIds[i];
        bool match = true;
        for (int b = 0; b < id.length; ++b)
            match = match && reply[1 + b] == id.bytes[b];
        if (match)
            return id.printerType;
    }
    throw kUnknownMachine;
}

} // namespace corvale
