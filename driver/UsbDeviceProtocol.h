// Wire contract of the printer's USB substitute device (a Unix-domain stream
// socket) and of the transfer plug-in. Shared by the driver and the emulator,
// so it holds only plain declarations and inline helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvale {

// Device I/O control codes (device type 0x22). Code 0 is not a control: the
// request frame carries one data block.
namespace usbctl {
constexpr uint32_t kWriteBlock = 0;
constexpr uint32_t kReadReply = 0x222004;
constexpr uint32_t kSendCommand = 0x222008;
constexpr uint32_t kCloseFirst = 0x22200F; // the six closing controls are 4 apart
constexpr uint32_t kCloseLast = 0x222023;
constexpr uint32_t kStart = 0x222027;
constexpr uint32_t kPendingBytes = 0x222028;
constexpr uint32_t kHealth = 0x22202C;
constexpr uint32_t kPrepareRing = 0x222030;
constexpr uint32_t kBusSpeed = 0x222034;
} // namespace usbctl

// Reply status: done, or (block writes only) no room now, nothing was taken.
constexpr int32_t kUsbStatusDone = 0;
constexpr int32_t kUsbStatusNoRoom = 234;

// A request carries at most one data block of the largest block size and the
// frame header; anything larger is a broken peer.
constexpr uint32_t kUsbMaxFrameBytes = 8 + 1024 * 1024;

struct UsbRequest {
    uint32_t code = 0;
    uint32_t outMax = 0;
    std::vector<uint8_t> input;
};

struct UsbReply {
    int32_t status = 0;
    std::vector<uint8_t> output;
};

inline void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline uint32_t GetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Whole frames, the leading size included.
inline std::vector<uint8_t> EncodeRequest(uint32_t code, uint32_t outMax, const uint8_t* input, size_t length)
{
    std::vector<uint8_t> frame;
    frame.reserve(12 + length);
    PutU32(frame, static_cast<uint32_t>(8 + length));
    PutU32(frame, code);
    PutU32(frame, outMax);
    frame.insert(frame.end(), input, input + length);
    return frame;
}

inline std::vector<uint8_t> EncodeReply(const UsbReply& reply)
{
    std::vector<uint8_t> frame;
    PutU32(frame, static_cast<uint32_t>(4 + reply.output.size()));
    PutU32(frame, static_cast<uint32_t>(reply.status));
    frame.insert(frame.end(), reply.output.begin(), reply.output.end());
    return frame;
}

// Body = the frame without its size field.
inline bool DecodeRequest(const std::vector<uint8_t>& body, UsbRequest& request)
{
    if (body.size() < 8)
        return false;
    request.code = GetU32(body.data());
    request.outMax = GetU32(body.data() + 4);
    request.input.assign(body.begin() + 8, body.end());
    return true;
}

inline bool DecodeReply(const std::vector<uint8_t>& body, uint32_t outMax, UsbReply& reply)
{
    if (body.size() < 4 || body.size() - 4 > outMax)
        return false;
    reply.status = static_cast<int32_t>(GetU32(body.data()));
    reply.output.assign(body.begin() + 4, body.end());
    return true;
}

// Block shared between a driver library and the transfer plug-in; the ring
// address is widened to a pointer, the other fields keep their order.
struct PluginBlock {
    unsigned char* ring;
    int32_t ring_blocks;
    int32_t record_words;
    int32_t blocks_written;
    int32_t blocks_consumed;
    int32_t progress;
};
static_assert(sizeof(void*) != 8 || sizeof(PluginBlock) == 32, "PluginBlock layout is fixed");

// Plug-in operations: start, continue, stop; 0 is success.
enum PluginOperation { kPluginStart = 0, kPluginContinue = 1, kPluginStop = 2 };
using PluginProc = int (*)(int operation, PluginBlock* block);

} // namespace corvale
