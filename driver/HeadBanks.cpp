/*
 * Turns one bank or sensor operation into a series of single-byte exchanges with the printer.
 * HeadBankCommand guards the buffer and turns whatever Run throws into a report and -2; Run checks
 * the arguments, opens the command path, identifies the printer and then loops over the bytes or
 * sensors.
 */
#include "driver/HeadBanks.h"

#include "driver/CommandPacket.h"
#include "driver/CommandPath.h"
#include "driver/DriverReport.h"
#include "driver/PrinterIdentity.h"
#include "driver/models/ModelProfile.h"

#include <cstdint>

namespace corvale {

namespace {

constexpr uint8_t kCmdReadBank = 0xE0;
constexpr uint8_t kCmdWriteBank = 0x60;
constexpr uint8_t kCmdReadSensor = 0xE1;
constexpr int kReplyValueByte = 3;

int32_t Arguments(int a, int b, int c)
{
    // The first argument takes the low byte: address 2, index 5 and value 0x40 give 0x400502.
    return int32_t(uint32_t(a & 0xFF) | uint32_t(b & 0xFF) << 8 | uint32_t(c & 0xFF) << 16);
}

// One command whose reply must come back; the reply's value byte.
uint8_t Exchange(CPrinterPort& port, uint8_t code, int32_t arguments)
{
    unsigned char reply[kPacketBytes] = {};
    TransactCommand(port, code, arguments, reply);
    return reply[kReplyValueByte];
}

// The buffer must hold bankBytes bytes, or headCount + 1 for the sensors. An exchange that throws
// part-way leaves the buffer partly filled or the bank partly written.
int Run(int op, int bank, unsigned char* buffer)
{
    const CModelProfile& model = ActiveModel();
    // The arguments first: a call that would send nothing answers the same
    // whether a port opens or not.
    if (op < kWriteBank || op > kReadTemperatures)
        return -1;
    // The sensor operation covers every head and ignores its bank argument.
    if (op != kReadTemperatures && (bank < 0 || bank >= model.headCount))
        return -2;
    CCommandPath path;
    CPrinterPort* port = &path.Port();
    IdentifyPrinter(*port);
    const int address = model.bankAddressFactor * bank;
    switch (op) {
    case kReadBank:
        for (int i = 0; i < model.bankBytes; ++i)
            buffer[i] = Exchange(*port, kCmdReadBank, Arguments(address, i, 0));
        break;
    case kWriteBank:
        for (int i = 0; i < model.bankBytes; ++i)
            Exchange(*port, kCmdWriteBank, Arguments(address, i, buffer[i]));
        break;
    default:
        for (int sensor = 0; sensor < model.headCount; ++sensor)
            buffer[sensor + 1] =
                Exchange(*port, kCmdReadSensor, Arguments(model.bankAddressFactor * sensor, 0, 0));
        buffer[0] = static_cast<unsigned char>(model.headCount);
        break;
    }
    return 0;
}

} // namespace

int HeadBankCommand(int op, int bank, unsigned char* buffer)
{
    if (buffer == nullptr)
        return -2;
    try {
        return Run(op, bank, buffer);
    } catch (int code) {
        // Unwinding has already destroyed Run's command path when the error is reported.
        DriverReportError(code);
    } catch (...) {
        DriverReportSystemError();
    }
    return -2;
}

} // namespace corvale
