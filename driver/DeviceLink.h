// Transports under the printer ports. By default the ports reach the
// operating system (the device socket, the serial terminal, the plug-in
// library); tests and the emulator supply in-process transports instead.
#pragma once

#include "driver/UsbDeviceProtocol.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvale {

class IUsbDeviceLink {
public:
    virtual ~IUsbDeviceLink() = default;
    // Sends one whole request frame and receives the body of its reply frame
    // (the frame without its size field); false when the transport failed.
    virtual bool Exchange(const std::vector<uint8_t>& request, std::vector<uint8_t>& replyBody) = 0;
};

class ISerialLine {
public:
    virtual ~ISerialLine() = default;
    // Bytes waiting to be read; negative when the line failed.
    virtual int Waiting() = 0;
    // Reads at most count bytes without waiting; the count read.
    virtual int Read(uint8_t* buffer, int count) = 0;
    // The count written, which may be short.
    virtual int Write(const uint8_t* buffer, int count) = 0;
};

// Replacements for the operating system's transports; an empty function
// keeps the default.
struct PortLinks {
    std::function<std::unique_ptr<IUsbDeviceLink>()> openUsbDevice;
    std::function<std::unique_ptr<ISerialLine>(const std::string& portName)> openSerial;
    // The plug-in's procedure; null when the plug-in is not found.
    std::function<PluginProc()> loadPlugin;
};

// Null restores the defaults. The links must outlive every port opened with them.
void SetPortLinks(const PortLinks* links);
const PortLinks* ActivePortLinks();

} // namespace corvale
