/*
 * Serves the plug-in's data socket, passing blocks to the firmware and reporting how many have
 * been printed. Control requests are logged in the firmware, and the count of accepted blocks kept
 * here serves the ProgressAhead fault.
 */
#include "emulator/VelpaServer.h"

#include "driver/UsbDeviceProtocol.h"
#include "emulator/VelpaProtocol.h"

namespace corvale::emulator {

bool CVelpaServer::HandleFrame(const std::vector<uint8_t>& body, std::vector<uint8_t>& replyBody)
{
    UsbRequest request;
    if (!DecodeRequest(body, request))
        return false;
    const EmulatorOptions& options = m_firmware.Options();
    UsbReply reply;

    switch (request.code) {
    case velpactl::kWriteBlock:
        // Only an accepted block is counted; a refused one gets the no-room status, on which the
        // client stops and retries later.
        if (m_firmware.AcceptBlock(request.input.data(), request.input.size()))
            ++m_accepted;
        else
            reply.status = kUsbStatusNoRoom;
        break;
    case velpactl::kStart:
        // Logged and reset even when the start is then refused.
        m_firmware.RecordPlugin(0);
        m_accepted = 0;
        reply.status = options.Has(Fault::PluginStartRefused) ? 1 : 0;
        break;
    case velpactl::kContinue:
        m_firmware.RecordPlugin(1);
        reply.status = options.Has(Fault::PluginContinueRefused) ? 1 : 0;
        break;
    case velpactl::kStop:
        m_firmware.RecordPlugin(2);
        break;
    case velpactl::kProgress: {
        int progress = m_firmware.PrintedBlocks(kVelpaBlockBytes);
        // Reports more than was ever accepted: after 3 blocks the answer is 1003.
        if (options.Has(Fault::ProgressAhead))
            progress = m_accepted + 1000;
        if (request.outMax >= 4)
            PutU32(reply.output, static_cast<uint32_t>(progress));
        break;
    }
    default:
        reply.status = 1;
        break;
    }
    std::vector<uint8_t> frame = EncodeReply(reply);
    replyBody.assign(frame.begin() + 4, frame.end());
    return true;
}

} // namespace corvale::emulator
