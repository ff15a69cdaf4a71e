/*
 * Connects the driver's three ways to a printer, USB, serial line and plug-in, to a single
 * emulated firmware object held in the same process. Links hands out callbacks that open each way
 * on demand. USB requests go through a device server, plug-in calls through a client and its
 * server, and serial bytes straight to the firmware. The link objects keep references into the
 * emulator, so it must outlive them.
 */
#include "emulator/PrinterEmulator.h"

#include <algorithm>
#include <cstring>

namespace corvale::emulator {

namespace {

// PluginEntry is static and receives no printer, so it finds its target here. One printer is bound
// at a time: the latest to call Plugin.
CPrinterEmulator* g_pluginPrinter = nullptr;

class CUsbLink : public IUsbDeviceLink {
public:
    // The flag belongs to the emulator and stays set for the life of the link, which makes
    // ConnectUsb refuse a second one.
    CUsbLink(CUsbDeviceServer& server, bool& inUse) : m_server(server), m_inUse(inUse) { m_inUse = true; }
    ~CUsbLink() override { m_inUse = false; }

    bool Exchange(const std::vector<uint8_t>& request, std::vector<uint8_t>& replyBody) override
    {
        // The first four bytes must give the length of the rest: a request of 10 bytes has to
        // announce 6.
        if (m_broken || request.size() < 4 || GetU32(request.data()) != request.size() - 4)
            return false;
        std::vector<uint8_t> body(request.begin() + 4, request.end());
        // A device that drops the connection stays gone, as a socket would.
        m_broken = !m_server.HandleFrame(body, replyBody);
        return !m_broken;
    }

private:
    CUsbDeviceServer& m_server;
    bool& m_inUse;
    bool m_broken = false;
};

// Unlike CUsbLink, it remembers no failure, so a later request still reaches the server.
class CVelpaLink : public IUsbDeviceLink {
public:
    explicit CVelpaLink(CVelpaServer& server) : m_server(server) {}
    bool Exchange(const std::vector<uint8_t>& request, std::vector<uint8_t>& replyBody) override
    {
        if (request.size() < 4 || GetU32(request.data()) != request.size() - 4)
            return false;
        return m_server.HandleFrame(std::vector<uint8_t>(request.begin() + 4, request.end()), replyBody);
    }

private:
    CVelpaServer& m_server;
};

class CSerialLine : public ISerialLine {
public:
    CSerialLine(CPrinterFirmware& firmware, int& open) : m_firmware(firmware), m_open(open) { ++m_open; }
    ~CSerialLine() override { --m_open; }

    int Waiting() override
    {
        // A constant positive count means that reading never empties the line.
        if (m_firmware.Options().Has(Fault::ChatteringLine))
            return 64;
        return static_cast<int>(m_firmware.ReplyBytesWaiting());
    }

    int Read(uint8_t* buffer, int count) override
    {
        if (count <= 0)
            return 0;
        if (m_firmware.Options().Has(Fault::ChatteringLine)) {
            std::memset(buffer, 0x55, static_cast<size_t>(count));
            return count;
        }
        // May yield fewer bytes than asked for; the return value tells how many were placed in the
        // buffer.
        std::vector<uint8_t> bytes = m_firmware.ReadReply(static_cast<size_t>(count));
        std::copy(bytes.begin(), bytes.end(), buffer);
        return static_cast<int>(bytes.size());
    }

    int Write(const uint8_t* buffer, int count) override
    {
        // Drops the last byte and reports the shorter count: a write of 6 delivers 5 and returns
        // 5. A single byte still passes whole.
        if (count > 1 && m_firmware.Options().Has(Fault::ShortSerialWrite))
            count -= 1;
        // A negative count would become a huge size_t, so it is raised to 0 first.
        m_firmware.ReceiveBytes(buffer, static_cast<size_t>(std::max(count, 0)));
        return count;
    }

private:
    CPrinterFirmware& m_firmware;
    int& m_open;
};

} // namespace

CPrinterEmulator::CPrinterEmulator(EmulatorOptions options)
    : m_firmware(std::move(options)), m_usb(m_firmware), m_velpa(m_firmware),
      m_plugin([this]() -> std::unique_ptr<IUsbDeviceLink> { return std::make_unique<CVelpaLink>(m_velpa); })
{
}

CPrinterEmulator::~CPrinterEmulator()
{
    // Unbinds only itself; a printer bound later keeps its plug-in.
    if (g_pluginPrinter == this)
        g_pluginPrinter = nullptr;
}

std::unique_ptr<IUsbDeviceLink> CPrinterEmulator::ConnectUsb()
{
    if (m_firmware.Options().Has(Fault::NoDevice) || m_usbInUse)
        return nullptr;
    return std::make_unique<CUsbLink>(m_usb, m_usbInUse);
}

std::unique_ptr<ISerialLine> CPrinterEmulator::OpenSerial()
{
    if (m_firmware.Options().Has(Fault::NoSerial))
        return nullptr;
    return std::make_unique<CSerialLine>(m_firmware, m_serialLines);
}

int CPrinterEmulator::PluginEntry(int operation, PluginBlock* block)
{
    if (!g_pluginPrinter)
        return -1;
    ++g_pluginPrinter->m_pluginCalls;
    return g_pluginPrinter->m_plugin.Operate(operation, block);
}

PluginProc CPrinterEmulator::Plugin()
{
    g_pluginPrinter = this;
    return &CPrinterEmulator::PluginEntry;
}

PortLinks CPrinterEmulator::Links()
{
    PortLinks links;
    // The callbacks hold a plain pointer to this emulator and must not be called after it is
    // destroyed. The serial callback ignores the port name.
    links.openUsbDevice = [this] { return ConnectUsb(); };
    links.openSerial = [this](const std::string&) { return OpenSerial(); };
    links.loadPlugin = [this] { return Plugin(); };
    return links;
}

} // namespace corvale::emulator
