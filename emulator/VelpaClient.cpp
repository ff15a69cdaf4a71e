/*
 * Moves blocks from the driver's ring to the printer over a link that is opened on start and
 * dropped on stop. Operate first sends the matching control code and runs Transfer only when that
 * returned 0. The position is kept in the caller's PluginBlock, so a later call resumes where this
 * one ended.
 */
#include "emulator/VelpaClient.h"

#include "emulator/VelpaProtocol.h"

#include <cstdlib>

namespace corvale::emulator {

namespace {
constexpr int kFailed = -1;
}

std::string VelpaSocketPath()
{
    const char* path = std::getenv("QEL_VELPA_DEVICE");
    return path && *path ? path : "/run/qelvelpa.sock";
}

int CVelpaClient::Control(uint32_t code, int32_t* output)
{
    std::vector<uint8_t> body;
    UsbReply reply;
    // Without a link this returns kFailed, which also keeps Transfer from using a null link after
    // a failed start or a stop.
    if (!m_link || !m_link->Exchange(EncodeRequest(code, output ? 4 : 0, nullptr, 0), body) ||
        !DecodeReply(body, output ? 4 : 0, reply))
        return kFailed;
    if (output) {
        // Tested before the status is returned, so a refusal without the four bytes comes back as
        // kFailed.
        if (reply.output.size() != 4)
            return kFailed;
        *output = static_cast<int32_t>(GetU32(reply.output.data()));
    }
    return reply.status;
}

int CVelpaClient::Transfer(PluginBlock* block)
{
    if (!block->ring || block->ring_blocks <= 0)
        return kFailed;
    while (block->blocks_consumed < block->blocks_written) {
        // The counts keep growing and only the slot wraps: with 4 ring blocks, consumed count 6 is
        // slot 2, at byte 1048576.
        const int slot = block->blocks_consumed % block->ring_blocks;
        const uint8_t* data = block->ring + static_cast<size_t>(slot) * kVelpaBlockBytes;
        std::vector<uint8_t> body;
        UsbReply reply;
        if (!m_link->Exchange(EncodeRequest(velpactl::kWriteBlock, 0, data, kVelpaBlockBytes), body) ||
            !DecodeReply(body, 0, reply))
            return kFailed;
        // A full printer is no error: the count stays put, so the next call sends the same block
        // again.
        if (reply.status == kUsbStatusNoRoom)
            break;
        if (reply.status != kUsbStatusDone)
            return reply.status;
        ++block->blocks_consumed;
    }
    int32_t progress = 0;
    int status = Control(velpactl::kProgress, &progress);
    if (status != 0)
        return status;
    block->progress = progress;
    return 0;
}

int CVelpaClient::Operate(int operation, PluginBlock* block)
{
    if (!block)
        return kFailed;
    switch (operation) {
    case kPluginStart: {
        m_link = m_connect();
        if (!m_link)
            return kFailed;
        int status = Control(velpactl::kStart, nullptr);
        return status != 0 ? status : Transfer(block);
    }
    case kPluginContinue: {
        int status = Control(velpactl::kContinue, nullptr);
        return status != 0 ? status : Transfer(block);
    }
    case kPluginStop: {
        int status = Control(velpactl::kStop, nullptr);
        // The link goes even when the printer refused the stop.
        m_link.reset();
        return status < 0 ? kFailed : status;
    }
    default:
        return kFailed;
    }
}

} // namespace corvale::emulator
