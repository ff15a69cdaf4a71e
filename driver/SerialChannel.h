// The serial command channel on COM1 or COM2: the 6-byte command exchanges
// when the USB device is not there.
#pragma once

#include "driver/CommandPacket.h"
#include "driver/DeviceLink.h"

#include <cstdint>
#include <memory>
#include <string>

namespace corvale {

class CSerialChannel {
public:
    CSerialChannel() = default;
    virtual ~CSerialChannel() { Close(); }
    CSerialChannel(const CSerialChannel&) = delete;
    CSerialChannel& operator=(const CSerialChannel&) = delete;

    // "COM1" or "COM2": 1 opened, 0 failed.
    int Open(const std::string& portName);
    void Close();
    bool IsOpen() const { return m_port != nullptr; }
    // Never more than are already waiting; 0 when none are.
    int Read(unsigned char* buffer, int count);
    int Write(const unsigned char* buffer, int count);
    bool Transact(unsigned char* packet, unsigned char* reply, int length);
    void SendAndWait(unsigned char* packet, uint32_t limitMs = CReplyWaiter::kReplyLimitMs);

    // Reads at Open that drop what a line sends before the first command.
    static constexpr int kMaxDrainReads = 50;

private:
    void SendCommand(unsigned char* packet);

    std::unique_ptr<ISerialLine> m_port;
    unsigned char m_lastCommand[kPacketBytes] = {};
    int32_t m_nReplyBytes = 0;
    unsigned char m_reply[kPacketBytes] = {};
};

// The device path of a port name: $QEL_COM1 / $QEL_COM2, else /dev/ttyS0 / /dev/ttyS1;
// empty for any other name.
std::string SerialDevicePath(const std::string& portName);

} // namespace corvale
