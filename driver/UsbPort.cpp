/*
 * Drives the printer over a device link that answers each framed request with one framed reply.
 * Control handles every request except data blocks; WriteBlock uses the link itself because it
 * must tell a lack of room from a failure. Open has to succeed first and resets m_nBlocksWritten,
 * from which QueryStatus subtracts the blocks still pending to get the progress. Command packets
 * go out through SendCommand, and CReplyWaiter gathers their replies through ReadReply.
 */
#include "driver/UsbPort.h"
#include "driver/DriverErrors.h"

#include "driver/FrameSocket.h"
#include "driver/models/ModelProfile.h"
#include "platform/Clock.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace corvale {

namespace {

constexpr uint32_t kStatusWaitMs = 100;

std::unique_ptr<IUsbDeviceLink> ConnectDevice()
{
    const PortLinks* links = ActivePortLinks();
    if (links && links->openUsbDevice)
        return links->openUsbDevice();
    const char* path = std::getenv("QELUSB_DEVICE");
    int fd = ConnectSocket(path && *path ? path : "/run/qelusb.sock");
    if (fd < 0)
        return nullptr;
    return std::make_unique<CSocketDeviceLink>(fd);
}

} // namespace

bool CUsbPort::Open()
{
    Close();
    m_device = ConnectDevice();
    if (!m_device)
        return false;
    // The link alone is not enough: the device must also accept the start control, or the port
    // counts as not opened.
    if (!Control(usbctl::kStart, nullptr, 0, nullptr, 0)) {
        Close();
        return false;
    }
    m_nBlocksWritten = 0;
    m_nReplyBytes = 0;
    return true;
}

void CUsbPort::Close()
{
    if (!m_device)
        return;
    // Sends the six closing controls from 0x22200F to 0x222023 in ascending order. Their results
    // are ignored so that the link is dropped even when the device no longer answers; it must go
    // last, since Control needs it.
    for (uint32_t code = usbctl::kCloseFirst; code <= usbctl::kCloseLast; code += 4)
        Control(code, nullptr, 0, nullptr, 0);
    m_device.reset();
}

bool CUsbPort::Control(uint32_t code, const void* input, uint32_t inputBytes, void* output, uint32_t outMax)
{
    m_nBytesReturned = 0;
    if (!m_device)
        return false;
    std::vector<uint8_t> body;
    UsbReply reply;
    if (!m_device->Exchange(EncodeRequest(code, outMax, static_cast<const uint8_t*>(input), inputBytes),
                            body) ||
        !DecodeReply(body, outMax, reply) || reply.status != kUsbStatusDone)
        return false;
    // DecodeReply has refused output longer than outMax, so this copy fits the caller's buffer,
    // and a null output with outMax 0 is not touched.
    if (!reply.output.empty())
        std::memcpy(output, reply.output.data(), reply.output.size());
    m_nBytesReturned = static_cast<uint32_t>(reply.output.size());
    return true;
}

bool CUsbPort::QuerySpeed(int* speed)
{
    *speed = 1;
    int32_t value = 1;
    // The size check matters because Control also succeeds on a shorter reply, which would fill
    // only part of value. On failure *speed stays 1.
    if (!Control(usbctl::kBusSpeed, nullptr, 0, &value, sizeof value) || m_nBytesReturned != sizeof value)
        return false;
    *speed = value;
    return true;
}

int CUsbPort::ReadReply(unsigned char* into, int missing)
{
    // A failed control looks the same as no bytes yet: both give 0.
    if (missing <= 0 || !Control(usbctl::kReadReply, nullptr, 0, into, static_cast<uint32_t>(missing)))
        return 0;
    return static_cast<int>(m_nBytesReturned);
}

void CUsbPort::SendCommand(unsigned char* packet)
{
    FillChecksum(packet);
    // Bytes of an abandoned exchange would be taken for this command's reply.
    CReplyWaiter::DiscardStale([this](unsigned char* into, int n) { return ReadReply(into, n); });
    // A command that did not go out cannot be answered correctly.
    if (!Control(usbctl::kSendCommand, packet, kPacketBytes, nullptr, 0))
        throw drivererror::kCommData;
}

void CUsbPort::SendAndWait(unsigned char* packet, uint32_t limitMs)
{
    SendCommand(packet);
    std::memcpy(m_lastCommand, packet, kPacketBytes);
    m_nReplyBytes = 0;
    CReplyWaiter::SendAndWait(m_lastCommand, m_reply, m_nReplyBytes,
                              [this](unsigned char* into, int n) { return ReadReply(into, n); }, limitMs);
    std::memcpy(packet, m_lastCommand, kPacketBytes);
}

bool CUsbPort::Transact(unsigned char* packet, unsigned char* reply, int length)
{
    (void)length; // always one packet
    SendCommand(packet);
    CReplyWaiter::Transact(
        packet, reply, [this](unsigned char* into, int n) { return ReadReply(into, n); }, false);
    return true;
}

void CUsbPort::PrepareRing(int blockCount, int nominalBlockSize)
{
    // The device takes the ring size as an int32: a ring that does not fit cannot be prepared.
    const int64_t total = int64_t(blockCount) * nominalBlockSize;
    // Example: 2047 blocks of 1 MiB fit, while 2048 make 2^31 and are refused. The product is
    // formed in 64 bits so that it cannot wrap before this test.
    if (total <= 0 || total > INT32_MAX)
        throw drivererror::kNoPort;
    const auto bytes = static_cast<int32_t>(total);
    if (!Control(usbctl::kPrepareRing, &bytes, sizeof bytes, nullptr, 0))
        throw drivererror::kNoPort;
}

bool CUsbPort::WriteBlock(const unsigned char* block)
{
    if (!m_device)
        throw drivererror::kCancelTask;
    // The caller's block must hold this many bytes; no length is passed in.
    const auto size = static_cast<uint32_t>(ActiveModel().usbBlockBytes);
    std::vector<uint8_t> body;
    UsbReply reply;
    // All or nothing: a block that broke off is a failure, never resent.
    if (!m_device->Exchange(EncodeRequest(usbctl::kWriteBlock, 0, block, size), body) ||
        !DecodeReply(body, 0, reply))
        throw drivererror::kCancelTask;
    // Nothing was taken and the count is unchanged, so the caller can offer the same block again
    // later.
    if (reply.status == kUsbStatusNoRoom)
        return false;
    if (reply.status != kUsbStatusDone)
        throw drivererror::kCancelTask;
    ++m_nBlocksWritten;
    return true;
}

int CUsbPort::QueryStatus(int* progress)
{
    int32_t health = -1;
    // Both controls must succeed before the status command is sent; on -2 *progress is left as it
    // was.
    if (!Control(usbctl::kHealth, nullptr, 0, &health, sizeof health) || m_nBytesReturned != sizeof health ||
        health != 0)
        return -2;
    int32_t pending = 0;
    if (!Control(usbctl::kPendingBytes, nullptr, 0, &pending, sizeof pending) ||
        m_nBytesReturned != sizeof pending || pending < 0)
        return -2;
    // Pending bytes are rounded up to whole blocks, so a partly consumed block does not count as
    // progress. With 1000-byte blocks, 10 written and 2001 bytes pending give 10 - 3 = 7.
    const int blockBytes = ActiveModel().usbBlockBytes;
    *progress = m_nBlocksWritten - static_cast<int>((int64_t(pending) + blockBytes - 1) / blockBytes);

    unsigned char packet[kPacketBytes];
    SetPacket(packet, kCmdStatus, 0);
    SendAndWait(packet);
    if (ActiveModel().waitsAfterStatusReply)
        Clock().Sleep(kStatusWaitMs);
    // SendAndWait has put the reply into packet, so this reads the printer's answer; *progress is
    // already set in both cases.
    return PacketValue(packet) == kStatusJobEnded ? -1 : 0;
}

void CUsbPort::SetRecordSize(int bytes)
{
    unsigned char packet[kPacketBytes];
    unsigned char reply[kPacketBytes];
    SetPacket(packet, kCmdRecordSize, bytes);
    // The reply's content is not used; a command that cannot be sent raises from within Transact.
    Transact(packet, reply, kPacketBytes);
}

} // namespace corvale
