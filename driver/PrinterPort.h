// A printer port: 6-byte commands and replies, and bulk data in transfer
// blocks. The operations keep their slot order.
#pragma once

#include "driver/CommandPacket.h"

#include <cstdint>

namespace corvale {

class CPrinterPort {
public:
    virtual ~CPrinterPort() = default;
    virtual bool Open() = 0;
    // Harmless when closed.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Sends a command and waits for its reply without the 1000 ms limit of
    // Transact, up to limitMs from the request; the reply replaces the packet.
    virtual void SendAndWait(unsigned char* packet, uint32_t limitMs = CReplyWaiter::kReplyLimitMs) = 0;
    // Sends a command and reads its reply within 1000 ms; raises on failure.
    virtual bool Transact(unsigned char* packet, unsigned char* reply, int length) = 0;
    virtual void PrepareRing(int blockCount, int nominalBlockSize) = 0;
    // One block of the engine's block size; false when the port has no room now.
    virtual bool WriteBlock(const unsigned char* block) = 0;
    // 0 busy, -1 the printer reports the end of the job, -2 the query failed;
    // progress receives the printer's progress in blocks.
    virtual int QueryStatus(int* progress) = 0;
    // Blocks handed over to the printer side so far.
    virtual int GetBlockCount() = 0;
    // Twelve-head build only.
    virtual void SetRecordSize(int bytes) = 0;
};

} // namespace corvale
