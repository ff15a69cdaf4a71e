// The plug-in port: data through the outside transfer plug-in (Velpa),
// commands through the serial command channel.
#pragma once

#include "driver/PrinterPort.h"
#include "driver/SerialChannel.h"
#include "driver/UsbDeviceProtocol.h"
#include "platform/SharedLibrary.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace corvale {

class CPluginPort : public CPrinterPort {
public:
    CPluginPort() = default;
    ~CPluginPort() override { Close(); }
    CPluginPort(const CPluginPort&) = delete;
    CPluginPort& operator=(const CPluginPort&) = delete;

    // COM1 when ComPORT is 0, else COM2; raises 3 when it does not open.
    void OpenCommandChannel();
    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return m_pProcedure != nullptr; }
    void SendAndWait(unsigned char* packet, uint32_t limitMs = CReplyWaiter::kReplyLimitMs) override
    {
        m_channel.SendAndWait(packet, limitMs);
    }
    bool Transact(unsigned char* packet, unsigned char* reply, int length) override
    {
        return m_channel.Transact(packet, reply, length);
    }
    void PrepareRing(int blockCount, int nominalBlockSize) override;
    bool WriteBlock(const unsigned char* block) override;
    int QueryStatus(int* progress) override;
    int GetBlockCount() override { return m_nHandedOver; }
    void SetRecordSize(int bytes) override { m_block.record_words = bytes / 4; }

    const PluginBlock& Block() const { return m_block; }

    // $QEL_PLUGIN, else Velpa.so in the folder of the library holding this code.
    static std::filesystem::path PluginPath();

private:
    void FreeRing();
    int Call(int operation);

    int32_t m_bStarted = 0;
    CSharedLibrary m_module;
    PluginProc m_pProcedure = nullptr;
    PluginBlock m_block = {};
    CSerialChannel m_channel;
    int32_t m_nRingBlocks = 24;
    unsigned char* m_pWritePosition = nullptr;
    int32_t m_nHandedOver = 0;
    std::unique_ptr<unsigned char[]> m_ring;
};

} // namespace corvale
