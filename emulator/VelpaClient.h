// The stand-in transfer plug-in: takes blocks out of the driver's ring in
// order, hands them to the printer while it has room, advances the consumed
// count and reports the printer's progress. Works only inside PLUGIN calls.
#pragma once

#include "driver/DeviceLink.h"
#include "driver/UsbDeviceProtocol.h"

#include <functional>
#include <memory>

namespace corvale::emulator {

class CVelpaClient {
public:
    using Connector = std::function<std::unique_ptr<IUsbDeviceLink>()>;
    explicit CVelpaClient(Connector connect) : m_connect(std::move(connect)) {}

    // PLUGIN(operation, block): 0 success.
    int Operate(int operation, PluginBlock* block);

private:
    int Control(uint32_t code, int32_t* output);
    int Transfer(PluginBlock* block);

    Connector m_connect;
    std::unique_ptr<IUsbDeviceLink> m_link;
};

} // namespace corvale::emulator
