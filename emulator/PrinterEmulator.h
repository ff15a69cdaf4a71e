// The emulated printer in the test's own process: its USB device, serial
// line and plug-in answer at once, in the time of the process clock, so a
// virtual clock runs whole exchanges without waiting.
#pragma once

#include "driver/DeviceLink.h"
#include "emulator/PrinterFirmware.h"
#include "emulator/UsbDeviceServer.h"
#include "emulator/VelpaClient.h"
#include "emulator/VelpaServer.h"

#include <memory>

namespace corvale::emulator {

class CPrinterEmulator {
public:
    explicit CPrinterEmulator(EmulatorOptions options);
    ~CPrinterEmulator();
    CPrinterEmulator(const CPrinterEmulator&) = delete;
    CPrinterEmulator& operator=(const CPrinterEmulator&) = delete;

    CPrinterFirmware& Firmware() { return m_firmware; }
    const CPrinterFirmware& Firmware() const { return m_firmware; }
    EmulatorOptions& Options() { return m_firmware.Options(); }

    // Null when the device is absent or already in use (it is not shared).
    std::unique_ptr<IUsbDeviceLink> ConnectUsb();
    // Null when the port does not open.
    std::unique_ptr<ISerialLine> OpenSerial();
    // The in-process plug-in's procedure, bound to this printer until it is destroyed.
    PluginProc Plugin();
    // The plug-in calls seen, in order.
    int PluginCalls() const { return m_pluginCalls; }
    // Serial lines currently open.
    int OpenSerialLines() const { return m_serialLines; }

    // Links for the printer ports, all three pointing here.
    PortLinks Links();

private:
    static int PluginEntry(int operation, PluginBlock* block);

    CPrinterFirmware m_firmware;
    CUsbDeviceServer m_usb;
    CVelpaServer m_velpa;
    CVelpaClient m_plugin;
    bool m_usbInUse = false;
    int m_pluginCalls = 0;
    int m_serialLines = 0;
};

} // namespace corvale::emulator
