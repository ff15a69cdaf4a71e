/*
 * Builds and checks six-byte command packets (code, four value bytes with the lowest first,
 * checksum) and collects the printer's replies to them. The waiting methods do not send the packet
 * themselves; they poll the reader they are given and take the expected code from the packet.
 * Timeouts and bad replies leave as thrown driver errors.
 */
#include "driver/CommandPacket.h"
#include "driver/DriverErrors.h"

#include "platform/Clock.h"

#include <cstring>

namespace corvale {

// Makes all six bytes add up to 0 modulo 256: a sum of 0x123 gives 0xDD, and a sum ending in 00
// gives 0x100, which the cast cuts to 0.
void FillChecksum(unsigned char* packet)
{
    unsigned sum = 0;
    for (int i = 0; i < 5; ++i)
        sum += packet[i];
    packet[5] = static_cast<unsigned char>(0x100 - (sum & 0xFF));
}

bool ChecksumValid(const unsigned char* packet)
{
    unsigned sum = 0;
    for (int i = 0; i < kPacketBytes; ++i)
        sum += packet[i];
    return (sum & 0xFF) == 0;
}

void SetPacket(unsigned char* packet, uint8_t code, int32_t value)
{
    auto v = static_cast<uint32_t>(value);
    packet[0] = code;
    for (int i = 0; i < 4; ++i)
        packet[1 + i] = static_cast<unsigned char>(v >> (8 * i));
    FillChecksum(packet);
}

int32_t PacketValue(const unsigned char* packet)
{
    // Each byte is widened to unsigned first, as shifting a promoted int by 24 could reach the
    // sign bit.
    return static_cast<int32_t>(uint32_t(packet[1]) | uint32_t(packet[2]) << 8 | uint32_t(packet[3]) << 16 |
                                uint32_t(packet[4]) << 24);
}

namespace {

void CheckReply(const unsigned char* reply, unsigned char code)
{
    if (!ChecksumValid(reply) || reply[0] != code)
        throw drivererror::kCommData;
}

bool ArgumentsAre(const unsigned char* reply, unsigned char value)
{
    return reply[1] == value && reply[2] == value && reply[3] == value && reply[4] == value;
}

// Clamps the count to 0..missing, so a negative result counts as no data and the callers' totals
// cannot pass the packet size.
int ReadSome(const ReplyReader& read, unsigned char* into, int missing)
{
    int n = read(into, missing);
    return n < 0 ? 0 : (n > missing ? missing : n);
}

} // namespace

void CReplyWaiter::Transact(const unsigned char* packet, unsigned char* reply, const ReplyReader& read,
                            bool refuseAnnounceFF)
{
    int received = 0;
    const uint64_t start = Clock().NowMilliseconds();
    // Ends at whichever comes first: a full packet, the poll count or the time limit.
    for (int poll = 0; poll < kTransactPolls && received < kPacketBytes &&
                       Clock().NowMilliseconds() - start < kTransactLimitMs;
         ++poll) {
        Clock().Sleep(kPollMs);
        received += ReadSome(read, reply + received, kPacketBytes - received);
    }
    if (received < kPacketBytes)
        throw drivererror::kCommTimeout;
    CheckReply(reply, packet[0]);
    if (reply[0] == kCmdAnnounce && ArgumentsAre(reply, 0x00))
        throw drivererror::kOffsetWidth;
    if (refuseAnnounceFF && reply[0] == kCmdAnnounce && ArgumentsAre(reply, 0xFF))
        throw drivererror::kUnsupportedMode;
}

// The count belongs to the caller and may start with part of a reply. It is zeroed before any
// throw, so the next exchange starts afresh; the packet is overwritten only by a reply that passed
// the check.
void CReplyWaiter::SendAndWait(unsigned char* packet, unsigned char* reply, int& replyBytes,
                               const ReplyReader& read, uint32_t limitMs)
{
    const uint64_t start = Clock().NowMilliseconds();
    while (replyBytes < kPacketBytes) {
        Clock().Sleep(kReplyWaitMs);
        Clock().Sleep(kPollMs);
        replyBytes += ReadSome(read, reply + replyBytes, kPacketBytes - replyBytes);
        // A printer that stays silent, or trickles its reply, must not hang
        // the program, also while a task ends.
        if (replyBytes < kPacketBytes && Clock().NowMilliseconds() - start >= limitMs) {
            replyBytes = 0;
            throw drivererror::kCommTimeout;
        }
    }
    replyBytes = 0;
    CheckReply(reply, packet[0]);
    std::memcpy(packet, reply, kPacketBytes);
}

void CReplyWaiter::DiscardStale(const ReplyReader& read)
{
    unsigned char scrap[64];
    // Bounded to 16 reads, so a source that keeps delivering cannot hold the caller here.
    for (int i = 0; i < 16; ++i) {
        if (ReadSome(read, scrap, sizeof scrap) == 0)
            break;
    }
}

} // namespace corvale
