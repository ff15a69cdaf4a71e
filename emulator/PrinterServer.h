// The emulated printer on the machine's own transports: the USB device
// socket, the plug-in's data socket and a pseudo-terminal as the serial
// port, in real time. One client per socket at a time.
#pragma once

#include "emulator/PrinterFirmware.h"
#include "emulator/UsbDeviceServer.h"
#include "emulator/VelpaServer.h"

#include <atomic>
#include <string>

namespace corvale::emulator {

struct ServerPaths {
    std::string usbSocket;   // empty: no USB device
    std::string velpaSocket; // empty: no plug-in data path
    bool serial = true;      // serve a pseudo-terminal
};

class CPrinterServer {
public:
    CPrinterServer(CPrinterFirmware& firmware, ServerPaths paths);
    ~CPrinterServer();
    CPrinterServer(const CPrinterServer&) = delete;
    CPrinterServer& operator=(const CPrinterServer&) = delete;

    // Creates the sockets and the terminal; false with a reason.
    bool Listen(std::string& error);
    // The terminal's slave side, which the driver opens as its serial port.
    const std::string& SerialPath() const { return m_slavePath; }
    // Serves until stop is set (checked at least every 20 ms).
    void Run(const std::atomic<bool>& stop);

private:
    struct Endpoint {
        int listener = -1;
        int client = -1;
    };
    int Listen(const std::string& path, std::string& error);
    void Accept(Endpoint& endpoint);
    template <class Server> void Serve(Endpoint& endpoint, Server& server);
    void ServeTerminal();
    void CloseAll();

    CPrinterFirmware& m_firmware;
    CUsbDeviceServer m_usb;
    CVelpaServer m_velpa;
    ServerPaths m_paths;
    Endpoint m_usbEnd;
    Endpoint m_velpaEnd;
    int m_master = -1;
    int m_slaveHold = -1;
    std::string m_slavePath;
    bool m_serialActive = false;
};

} // namespace corvale::emulator
