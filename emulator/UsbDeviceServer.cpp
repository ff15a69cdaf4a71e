/*
 * Answers request frames for the emulated USB device, one call per frame. HandleFrame decodes the
 * body, has the firmware log the control code, carries the request out through the firmware and
 * encodes a reply. Faults in the firmware's options turn a normal answer into an error status,
 * another value or a dropped connection. Ring size, pending bytes and replies live in the
 * firmware, so nothing is kept here between frames.
 */
#include "emulator/UsbDeviceServer.h"

#include "driver/UsbDeviceProtocol.h"

namespace corvale::emulator {

namespace {

// Windows error codes a failing device call would give.
constexpr int32_t kInvalidFunction = 1;
constexpr int32_t kGenFailure = 31;

// With outMax below 4 the output stays empty and the status is left alone.
void PutInt(UsbReply& reply, uint32_t outMax, int32_t value)
{
    if (outMax >= 4)
        PutU32(reply.output, static_cast<uint32_t>(value));
}

} // namespace

bool CUsbDeviceServer::HandleFrame(const std::vector<uint8_t>& body, std::vector<uint8_t>& replyBody)
{
    UsbRequest request;
    if (!DecodeRequest(body, request))
        return false;
    const EmulatorOptions& options = m_firmware.Options();
    UsbReply reply;

    // Logged before the switch, so requests that are then refused are on record too.
    if (request.code != usbctl::kWriteBlock)
        m_firmware.RecordControl(request.code, request.input);

    switch (request.code) {
    case usbctl::kWriteBlock:
        if (options.Has(Fault::PartialWrite)) {
            // Half the block, rounded down, arrives before the connection drops: 262144 of 524288
            // bytes.
            m_firmware.AcceptBlock(request.input.data(), request.input.size() / 2);
            return false;
        }
        if (options.Has(Fault::WriteFails))
            reply.status = kGenFailure;
        else if (!m_firmware.AcceptBlock(request.input.data(), request.input.size()))
            reply.status = kUsbStatusNoRoom;
        break;
    case usbctl::kStart:
        if (options.Has(Fault::OpenControlFails))
            reply.status = kGenFailure;
        break;
    case usbctl::kBusSpeed:
        PutInt(reply, request.outMax, options.Has(Fault::SlowBus) ? 1 : 2);
        break;
    case usbctl::kPrepareRing:
        // The size test also protects GetU32 below, which needs four bytes.
        if (options.Has(Fault::RingFails) || request.input.size() != 4)
            reply.status = kGenFailure;
        else
            m_firmware.SetRingBytes(static_cast<int32_t>(GetU32(request.input.data())));
        break;
    case usbctl::kHealth:
        if (options.Has(Fault::StatusFails))
            reply.status = kGenFailure;
        else
            PutInt(reply, request.outMax, options.Has(Fault::HealthFails) ? 1 : 0);
        break;
    case usbctl::kPendingBytes:
        PutInt(reply, request.outMax, static_cast<int32_t>(m_firmware.PendingBytes()));
        break;
    case usbctl::kReadReply:
        reply.output = m_firmware.ReadReply(request.outMax);
        break;
    case usbctl::kSendCommand:
        // Checked ahead of the fault, so a wrong length gives kInvalidFunction even under
        // CommandNotSent.
        if (request.input.size() != 6) {
            reply.status = kInvalidFunction;
            break;
        }
        if (options.Has(Fault::CommandNotSent)) {
            reply.status = kGenFailure;
            break;
        }
        m_firmware.ReceivePacket({request.input[0], request.input[1], request.input[2], request.input[3],
                                  request.input[4], request.input[5]});
        break;
    default:
        // Close codes lie four apart: kCloseFirst + 2 is refused, while a code on the grid
        // succeeds without further action.
        if (request.code >= usbctl::kCloseFirst && request.code <= usbctl::kCloseLast &&
            (request.code - usbctl::kCloseFirst) % 4 == 0)
            break;
        reply.status = kInvalidFunction;
        break;
    }
    std::vector<uint8_t> frame = EncodeReply(reply);
    // The caller wants the body alone, so the frame's first four bytes are dropped.
    replyBody.assign(frame.begin() + 4, frame.end());
    return true;
}

} // namespace corvale::emulator
