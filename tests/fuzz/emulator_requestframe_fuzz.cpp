// The emulated printer serves sockets and a terminal that any program may
// write to: request frames of the USB device and of the plug-in's data path,
// and raw bytes on the serial line. Whatever arrives, it must answer within
// the frame contract and keep its own state sound.
#include "driver/UsbDeviceProtocol.h"
#include "emulator/PrinterFirmware.h"
#include "emulator/UsbDeviceServer.h"
#include "emulator/VelpaServer.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace corvale;
using namespace corvale::emulator;

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

class CFuzzClock : public IClock {
public:
    void Sleep(uint32_t milliseconds) override { m_now += milliseconds; }
    uint64_t NowMilliseconds() override { return m_now; }

private:
    uint64_t m_now = 0;
};

// Checks a reply body against the request it answers: status first, and no
// more output than the caller's buffer holds.
void CheckReply(const std::vector<uint8_t>& request, const std::vector<uint8_t>& reply)
{
    Require(reply.size() >= 4);
    const uint32_t outMax = request.size() >= 8 ? GetU32(request.data() + 4) : 0;
    Require(reply.size() - 4 <= outMax);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzClock clock;
    SetClock(&clock);
    if (size < 2)
        return 0;
    EmulatorOptions options = EmulatorOptions::ForModel(
        data[0] & 1 ? PrinterModel::FourHead : PrinterModel::TwelveHead, data[0] >> 1);
    options.queueBytes = 4096;
    options.bytesPerSecond = 100000;
    CPrinterFirmware firmware(options);
    CUsbDeviceServer usb(firmware);
    CVelpaServer velpa(firmware);

    // Each piece: a selector byte, a 16-bit length, then the piece itself.
    size_t at = 1;
    while (at + 3 <= size) {
        const uint8_t selector = data[at];
        const size_t length =
            std::min<size_t>(size_t(data[at + 1]) | size_t(data[at + 2]) << 8, size - at - 3);
        const std::vector<uint8_t> piece(data + at + 3, data + at + 3 + length);
        at += 3 + length;
        clock.Sleep(selector >> 2);
        std::vector<uint8_t> reply;
        switch (selector & 3) {
        case 0:
            if (usb.HandleFrame(piece, reply))
                CheckReply(piece, reply);
            break;
        case 1:
            if (velpa.HandleFrame(piece, reply))
                CheckReply(piece, reply);
            break;
        case 2:
            firmware.ReceiveBytes(piece.data(), piece.size());
            break;
        default: {
            const size_t waiting = firmware.ReplyBytesWaiting();
            const std::vector<uint8_t> bytes = firmware.ReadReply(length);
            Require(bytes.size() <= length && bytes.size() <= waiting);
            break;
        }
        }
        Require(firmware.Job().stream.size() % size_t(std::max(firmware.Job().recordBytes, 1)) == 0 ||
                firmware.Job().recordBytes <= 0);
        firmware.JobEnded();
    }
    return 0;
}
