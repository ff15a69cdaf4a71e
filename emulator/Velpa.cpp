// Velpa.so: the transfer plug-in stand-in, reaching the emulated printer over
// its data socket.
#include "driver/FrameSocket.h"
#include "emulator/VelpaClient.h"
#include "emulator/VelpaProtocol.h"

namespace {

corvale::emulator::CVelpaClient& Client()
{
    static corvale::emulator::CVelpaClient client([]() -> std::unique_ptr<corvale::IUsbDeviceLink> {
        int fd = corvale::ConnectSocket(corvale::emulator::VelpaSocketPath());
        if (fd < 0)
            return nullptr;
        return std::make_unique<corvale::CSocketDeviceLink>(fd);
    });
    return client;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int PLUGIN(int operation, corvale::PluginBlock* block)
{
    return Client().Operate(operation, block);
}
