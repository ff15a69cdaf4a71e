// The printer's USB device: commands and data through device I/O controls
// and block writes.
#pragma once

#include "driver/CommandPacket.h"
#include "driver/DeviceLink.h"
#include "driver/PrinterPort.h"

#include <cstdint>
#include <memory>

namespace corvale {

// A printer port that counts as open for exactly as long as it holds a device link, since IsOpen
// only tests the pointer. Copying is deleted, so a link never ends up with two ports that would
// both close it.
class CUsbPort : public CPrinterPort {
public:
    CUsbPort() = default;
    // A virtual call made from a destructor stays in this class, so a class derived from this one
    // must release its own resources in its own destructor.
    ~CUsbPort() override { Close(); }
    CUsbPort(const CUsbPort&) = delete;
    CUsbPort& operator=(const CUsbPort&) = delete;

    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return m_device != nullptr; }
    // Default arguments follow the static type: a call through CPrinterPort takes the default
    // declared there, not this one.
    void SendAndWait(unsigned char* packet, uint32_t limitMs = CReplyWaiter::kReplyLimitMs) override;
    bool Transact(unsigned char* packet, unsigned char* reply, int length) override;
    void PrepareRing(int blockCount, int nominalBlockSize) override;
    bool WriteBlock(const unsigned char* block) override;
    int QueryStatus(int* progress) override;
    int GetBlockCount() override { return m_nBlocksWritten; }
    void SetRecordSize(int bytes) override;

    // Bus speed, 1 = USB 1.1; true when it could be read.
    bool QuerySpeed(int* speed);

private:
    bool Control(uint32_t code, const void* input, uint32_t inputBytes, void* output, uint32_t outMax);
    int ReadReply(unsigned char* into, int missing);
    void SendCommand(unsigned char* packet);

    std::unique_ptr<IUsbDeviceLink> m_device;
    int32_t m_nBlocksWritten = 0;
    uint32_t m_nBytesReturned = 0;
    unsigned char m_lastCommand[kPacketBytes] = {};
    int32_t m_nReplyBytes = 0;
    unsigned char m_reply[kPacketBytes] = {};
};

} // namespace corvale
