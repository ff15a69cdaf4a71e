// Printer side of the stand-in plug-in's data path.
#pragma once

#include "emulator/PrinterFirmware.h"

#include <cstdint>
#include <vector>

namespace corvale::emulator {

class CVelpaServer {
public:
    explicit CVelpaServer(CPrinterFirmware& firmware) : m_firmware(firmware) {}
    bool HandleFrame(const std::vector<uint8_t>& body, std::vector<uint8_t>& replyBody);

private:
    CPrinterFirmware& m_firmware;
    int m_accepted = 0;
};

} // namespace corvale::emulator
