// The 6-byte command packet of the printer protocol: code, four argument
// bytes, and a checksum that makes all six bytes add up to 0 modulo 256.
// A reply has the same form and must repeat the command's code.
#pragma once

#include <cstdint>
#include <functional>

namespace corvale {

constexpr int kPacketBytes = 6;

constexpr uint8_t kCmdAnnounce = 0x08;
constexpr uint8_t kCmdStatus = 0x89;
constexpr uint8_t kCmdRecordSize = 0x20;
constexpr int32_t kStatusJobEnded = 19;

void FillChecksum(unsigned char* packet);
bool ChecksumValid(const unsigned char* packet);
// Byte 0 = code, bytes 1 to 4 = value little-endian, byte 5 the checksum.
void SetPacket(unsigned char* packet, uint8_t code, int32_t value);
int32_t PacketValue(const unsigned char* packet);

// Reads up to `missing` reply bytes into `into` without waiting; the count read.
using ReplyReader = std::function<int(unsigned char* into, int missing)>;

// The reply side of both packet exchanges, shared by the USB port and the
// serial channel; every wait goes through the clock.
class CReplyWaiter {
public:
    // Transact after the packet went out: 50 polls of 20 ms, and never past
    // 1000 ms from the request, then 5; the checks raise 6, an empty announce
    // reply 15, and with refuseAnnounceFF a reply of four 0xFF bytes 12.
    static void Transact(const unsigned char* packet, unsigned char* reply, const ReplyReader& read,
                         bool refuseAnnounceFF);
    // SendAndWait after the packet went out: 500 ms before each poll, 20 ms
    // more before each read; gives up with 5 once limitMs have passed since
    // the request, however many bytes trickled in. The checked reply replaces
    // the packet.
    static void SendAndWait(unsigned char* packet, unsigned char* reply, int& replyBytes,
                            const ReplyReader& read, uint32_t limitMs = kReplyLimitMs);
    // Discards what an earlier, abandoned exchange left waiting (bounded).
    static void DiscardStale(const ReplyReader& read);

    static constexpr uint32_t kPollMs = 20;
    static constexpr int kTransactPolls = 50;
    static constexpr uint32_t kTransactLimitMs = kPollMs * kTransactPolls;
    static constexpr uint32_t kReplyWaitMs = 500;
    // One deadline per reply: no exchange holds the program much longer.
    static constexpr uint32_t kReplyLimitMs = 10000;
    // The end command after a failed exchange: the printer that failed is
    // given only a short while more.
    static constexpr uint32_t kEndAfterFailureLimitMs = 1000;
};

} // namespace corvale
