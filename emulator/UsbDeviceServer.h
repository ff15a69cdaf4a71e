// Server side of the USB device socket: one request frame in, one reply out.
#pragma once

#include "emulator/PrinterFirmware.h"

#include <cstdint>
#include <vector>

namespace corvale::emulator {

class CUsbDeviceServer {
public:
    explicit CUsbDeviceServer(CPrinterFirmware& firmware) : m_firmware(firmware) {}
    // The body of a request frame in, the body of its reply out; false when the
    // device drops the connection instead of answering.
    bool HandleFrame(const std::vector<uint8_t>& body, std::vector<uint8_t>& replyBody);

private:
    CPrinterFirmware& m_firmware;
};

} // namespace corvale::emulator
