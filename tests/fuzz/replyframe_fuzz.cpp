// What the printer side sends back is outside input: the reply frames of the
// USB device socket and the reply bytes of the serial line. The ports must
// never read past them, never hand a caller more than it asked for, and pass
// on only replies that survived their checks; every failure is an error code.
#include "driver/CommandPacket.h"
#include "driver/DeviceLink.h"
#include "driver/FrameSocket.h"
#include "driver/SerialChannel.h"
#include "driver/UsbPort.h"
#include "driver/models/ModelProfile.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace corvale;

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// Waits only move the time on, and nothing is recorded.
class CFuzzClock : public IClock {
public:
    void Sleep(uint32_t milliseconds) override { m_now += milliseconds; }
    uint64_t NowMilliseconds() override { return m_now; }

private:
    uint64_t m_now = 0;
};

// The fuzz input, taken from the front by every answer of the printer side.
struct CInput {
    const uint8_t* data = nullptr;
    size_t size = 0;

    bool Empty() const { return size == 0; }
    uint8_t Byte()
    {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
    size_t Take(size_t wanted, const uint8_t*& from)
    {
        const size_t n = std::min(wanted, size);
        from = data;
        data += n;
        size -= n;
        return n;
    }
};

CInput g_input;

// Each exchange checks the request it was given and answers with a reply
// body of the input's choosing: a 16-bit length, then that many bytes.
class CScriptedDevice : public IUsbDeviceLink {
public:
    bool Exchange(const std::vector<uint8_t>& request, std::vector<uint8_t>& replyBody) override
    {
        Require(request.size() >= 12 && GetU32(request.data()) == request.size() - 4);
        if (g_input.Empty())
            return false;
        const size_t length = size_t(g_input.Byte()) | size_t(g_input.Byte()) << 8;
        const uint8_t* bytes = nullptr;
        const size_t n = g_input.Take(length, bytes);
        replyBody.assign(bytes, bytes + n);
        return true;
    }
};

// The line says how many bytes wait, as the input decides, and hands them out.
class CScriptedLine : public ISerialLine {
public:
    int Waiting() override
    {
        if (g_input.Empty())
            return 0;
        const uint8_t b = g_input.Byte();
        return b == 0xFF ? -1 : std::min<int>(b % 16, static_cast<int>(g_input.size));
    }
    int Read(uint8_t* buffer, int count) override
    {
        Require(count > 0);
        const uint8_t* bytes = nullptr;
        const size_t n = g_input.Take(static_cast<size_t>(count), bytes);
        std::memcpy(buffer, bytes, n);
        return static_cast<int>(n);
    }
    int Write(const uint8_t*, int count) override { return count; }
};

void CheckedReply(const unsigned char* reply, uint8_t code)
{
    Require(ChecksumValid(reply) && reply[0] == code);
    if (code == kCmdAnnounce)
        Require(!(reply[1] == 0 && reply[2] == 0 && reply[3] == 0 && reply[4] == 0));
}

template <class F> void Guarded(F&& call)
{
    try {
        call();
    } catch (int code) {
        Require(code > 0 && code < 20);
    }
}

void Transact(CPrinterPort* usb, CSerialChannel* serial, uint8_t code, int32_t value)
{
    Guarded([&] {
        unsigned char packet[kPacketBytes];
        unsigned char reply[kPacketBytes];
        SetPacket(packet, code, value);
        if (usb)
            usb->Transact(packet, reply, kPacketBytes);
        else
            serial->Transact(packet, reply, kPacketBytes);
        CheckedReply(reply, code);
    });
}

void SendAndWait(CPrinterPort* usb, CSerialChannel* serial, uint8_t code, int32_t value)
{
    Guarded([&] {
        unsigned char packet[kPacketBytes];
        SetPacket(packet, code, value);
        if (usb)
            usb->SendAndWait(packet);
        else
            serial->SendAndWait(packet);
        CheckedReply(packet, code);
    });
}

void RunUsb()
{
    static const std::vector<unsigned char> block(524288, 0x5A);
    CUsbPort port;
    if (!port.Open())
        return;
    int speed = 0;
    // An unreadable speed stays at its preset, USB 1.1.
    Require(port.QuerySpeed(&speed) || speed == 1);
    Transact(&port, nullptr, 0x87, 0);
    Transact(&port, nullptr, kCmdAnnounce, 12);
    SendAndWait(&port, nullptr, 0x59, 3);
    Guarded([&] { port.PrepareRing(10, 524288); });
    for (int i = 0; i < 3; ++i) {
        Guarded([&] {
            const int before = port.GetBlockCount();
            const bool taken = port.WriteBlock(block.data());
            Require(port.GetBlockCount() == before + (taken ? 1 : 0));
        });
    }
    Guarded([&] {
        int progress = 0;
        const int status = port.QueryStatus(&progress);
        Require(status == 0 || status == -1 || status == -2);
    });
    port.Close();
}

void RunSerial()
{
    CSerialChannel channel;
    if (channel.Open("COM1") != 1)
        return;
    Transact(nullptr, &channel, 0x87, 0);
    Transact(nullptr, &channel, kCmdAnnounce, 12);
    SendAndWait(nullptr, &channel, 0x89, 0);
    unsigned char buffer[8];
    const int n = channel.Read(buffer, sizeof buffer);
    Require(n >= 0 && n <= static_cast<int>(sizeof buffer));
}

// The raw frames as the socket delivers them, sizes and all.
void RunFrames(const uint8_t* data, size_t size)
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return;
    const size_t n = std::min<size_t>(size, 64 * 1024);
    if (SendAll(fds[0], data, n)) {
        ::shutdown(fds[0], SHUT_WR);
        std::vector<uint8_t> body;
        for (int frames = 0; frames < 1024 && ReceiveFrame(fds[1], body, 4); ++frames) {
            Require(body.size() >= 4 && body.size() <= kUsbMaxFrameBytes);
            const uint32_t outMax = body.size() % 9;
            UsbReply reply;
            if (DecodeReply(body, outMax, reply))
                Require(reply.output.size() <= outMax && reply.output.size() + 4 == body.size());
        }
    }
    ::close(fds[0]);
    ::close(fds[1]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzClock clock;
    static const PortLinks links = [] {
        PortLinks l;
        l.openUsbDevice = [] { return std::unique_ptr<IUsbDeviceLink>(new CScriptedDevice); };
        l.openSerial = [](const std::string&) { return std::unique_ptr<ISerialLine>(new CScriptedLine); };
        return l;
    }();
    SetClock(&clock);
    SetPortLinks(&links);
    if (size == 0)
        return 0;

    RunFrames(data + 1, size - 1);
    SelectModel(data[0] & 1 ? kQXR580 : kR920A);
    g_input = {data + 1, size - 1};
    if (data[0] & 2)
        RunSerial();
    else
        RunUsb();
    return 0;
}
