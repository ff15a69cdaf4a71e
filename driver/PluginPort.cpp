/*
 * Carries a print job over two paths: data blocks go into a ring in memory that a separately
 * loaded plug-in reads, and command packets go over a serial channel. Open must come first, then
 * the record size and PrepareRing, because Open resets the shared m_block and drops the ring.
 * WriteBlock fills the ring and calls the plug-in on, while QueryStatus fetches its progress and
 * asks the printer whether the job has ended.
 */
#include "driver/PluginPort.h"
#include "driver/DriverErrors.h"

#include "driver/DeviceLink.h"
#include "driver/DriverSettings.h"
#include "driver/models/ModelProfile.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace corvale {

namespace {

// The plug-in starts once this many blocks are in the ring, and is always
// told about the blocks written minus these.
constexpr int kStartBlocks = 3;

// Holds until SetRecordSize replaces it; 32 words are 128 bytes.
constexpr int kDefaultRecordWords = 32;

} // namespace

std::filesystem::path CPluginPort::PluginPath()
{
    const char* path = std::getenv("QEL_PLUGIN");
    if (path && *path)
        return path;
    // dladdr looks up the address of this very function, which gives the library the code was
    // loaded from; the plug-in is expected beside it.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&CPluginPort::PluginPath), &info) == 0 || !info.dli_fname)
        return {};
    return std::filesystem::absolute(info.dli_fname).parent_path() / "Velpa.so";
}

void CPluginPort::OpenCommandChannel()
{
    if (!m_channel.Open(theDriverSettings.m_nComPORT == 0 ? "COM1" : "COM2"))
        throw drivererror::kCommPortFailed;
}

bool CPluginPort::Open()
{
    Close();
    OpenCommandChannel();
    const PortLinks* links = ActivePortLinks();
    // A loader in the active links takes precedence over the file, and then m_module stays
    // unloaded.
    if (links && links->loadPlugin) {
        m_pProcedure = links->loadPlugin();
    } else if (m_module.Load(PluginPath())) {
        m_pProcedure = reinterpret_cast<PluginProc>(m_module.Resolve("PLUGIN"));
    }
    if (!m_pProcedure) {
        // Leave nothing open behind a failed Open: a later head exchange
        // opens the channel itself.
        m_module.Free();
        m_channel.Close();
        return false;
    }
    FreeRing();
    m_block = {};
    m_block.record_words = kDefaultRecordWords;
    m_nHandedOver = 0;
    m_bStarted = 0;
    return true;
}

void CPluginPort::Close()
{
    // Stop comes before the module and the ring are released, since the call runs code in one and
    // is handed a block pointing into the other.
    if (m_bStarted && m_pProcedure)
        m_pProcedure(kPluginStop, &m_block);
    m_bStarted = 0;
    m_pProcedure = nullptr;
    m_module.Free();
    FreeRing();
    m_channel.Close();
}

void CPluginPort::FreeRing()
{
    m_ring.reset();
    m_block.ring = nullptr;
    m_pWritePosition = nullptr;
}

void CPluginPort::PrepareRing(int blockCount, int nominalBlockSize)
{
    (void)nominalBlockSize; // the plug-in's blocks have the engine's block size
    FreeRing();
    // A count of zero or less gives an empty ring, and WriteBlock then refuses blocks.
    const size_t bytes = size_t(blockCount > 0 ? blockCount : 0) * size_t(ActiveModel().pluginBlockBytes);
    m_ring = std::make_unique<unsigned char[]>(bytes); // zeroed
    m_block.ring = m_ring.get();
    m_block.ring_blocks = blockCount;
    m_nRingBlocks = blockCount;
    m_pWritePosition = m_ring.get();
}

int CPluginPort::Call(int operation)
{
    return m_pProcedure ? m_pProcedure(operation, &m_block) : -1;
}

bool CPluginPort::WriteBlock(const unsigned char* block)
{
    if (!m_pWritePosition || m_block.blocks_written - m_block.blocks_consumed >= m_nRingBlocks)
        return false;
    const size_t blockBytes = size_t(ActiveModel().pluginBlockBytes);
    std::memcpy(m_pWritePosition, block, blockBytes);
    m_pWritePosition += blockBytes;
    if (m_pWritePosition == m_ring.get() + size_t(m_nRingBlocks) * blockBytes)
        m_pWritePosition = m_ring.get();
    ++m_block.blocks_written;

    if (!m_bStarted && m_block.blocks_written >= kStartBlocks) {
        if (Call(kPluginStart) != 0)
            throw drivererror::kStartDevice;
        m_bStarted = 1;
        m_nHandedOver = m_block.blocks_written - kStartBlocks;
    }
    // With a ring of 24 the threshold is 8: the start at block 3 hands over 0, the next call comes
    // at block 11 and hands over 8.
    if (m_bStarted && m_block.blocks_written - m_nHandedOver - kStartBlocks >= m_nRingBlocks / 3) {
        if (Call(kPluginContinue) != 0)
            throw drivererror::kUnderflow;
        m_nHandedOver = m_block.blocks_written - kStartBlocks;
    }
    return true;
}

int CPluginPort::QueryStatus(int* progress)
{
    if (m_bStarted) {
        // The plug-in gets m_block by pointer, so progress is read after this call, not before.
        if (Call(kPluginContinue) != 0)
            throw drivererror::kUnderflow;
        m_nHandedOver = m_block.blocks_written - kStartBlocks;
        *progress = m_block.progress;
    } else {
        *progress = 0;
    }
    unsigned char packet[kPacketBytes];
    SetPacket(packet, kCmdStatus, 0);
    m_channel.SendAndWait(packet);
    return PacketValue(packet) == kStatusJobEnded ? -1 : 0;
}

} // namespace corvale
