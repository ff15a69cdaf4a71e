// The print task: turns the host's one-bit rows into the printer's data
// stream, pass by pass, and paces the host by the printer's progress. One
// per loaded library; every operation runs on the host's thread inside an
// export call and raises the library's error codes.
#pragma once

#include "driver/PassTables.h"
#include "driver/PlaneBuffer.h"
#include "driver/PluginPort.h"
#include "driver/PrintBlock.h"
#include "driver/PrintGeometry.h"
#include "driver/RowPhases.h"
#include "driver/UsbPort.h"

#include <array>
#include <cstdint>
#include <memory>

namespace corvale {

// Largest image width a job takes: far beyond any printable width, and small
// enough that a pass's bytes stay within 32 bits.
constexpr int kMaxJobWidth = 1 << 20;

class CPrintTask {
public:
    CPrintTask() = default;
    // Frees the buffers and closes both ports; no end command.
    ~CPrintTask();
    CPrintTask(const CPrintTask&) = delete;
    CPrintTask& operator=(const CPrintTask&) = delete;

    void Start(int width, int height);
    // 1 the next row may come, 0 not yet, -1 the job is over.
    int Pump();
    // One row of cyan, magenta, yellow and black; null pads the planes full.
    void WriteRow(const unsigned char* const* rows);
    // 1 the job is over and ended, 0 call again.
    int Flush();
    // Ends the job whatever its state: the end command for an announced job,
    // then the port is closed and the buffers freed even when that fails.
    void End();
    // The same after a failed exchange: the end command waits for its reply
    // only a short while, so that the failing call returns soon.
    void EndAfterFailure();
    void FreeBuffers();

    bool IsStarted() const { return m_bStarted != 0; }

private:
    // Sizes, geometry, pass count and memory checked before any port opens.
    void CheckJob(int width, int height) const;
    void EndJob(uint32_t replyLimitMs);
    void CreateBuffers();
    void SendSetup();
    void Setup(uint8_t code, int32_t value);
    bool PlanesFull() const;
    int QueryStatus();
    void ReleasePasses(bool& clamped);
    void PreparePass();
    void AddRow(const unsigned char* const* rows);
    void LogJobEnd(int progress) const;
    int RecordBytesPerBlock() const;

    int m_nReleasedPasses = 0;
    int m_bStarted = 0;
    int m_nTotalPasses = 0;
    int m_nPassCounter = 0;
    int m_nTotalBlocks = 0;
    unsigned char m_reply[6] = {};
    CPrintGeometry m_geometry;
    std::array<std::unique_ptr<CPlaneBuffer>, 4> m_pPlanes;
    std::array<std::unique_ptr<CPlaneBuffer>, 4> m_pWindows;
    std::unique_ptr<CPrintBlock[]> m_pSlots;
    int m_nSlotCount = 0;
    int m_nReadIndex = 0;
    int m_nFullCount = 0;
    int m_nHeight = 0;
    int m_nWidth = 0;
    int m_nColumnsPerPhase = 0;
    int m_nTotalColumns = 0;
    int m_nRowsReceived = 0;
    int m_nBytesPerPass = 0;
    int m_nForward = 1;
    std::unique_ptr<unsigned char[]> m_pBlockMemory;
    uint8_t m_bAnnounced = 0;
    CUsbPort m_usbPort;
    CPluginPort m_pluginPort;
    CPrinterPort* m_pActivePort = nullptr;
    uint8_t m_bOneRecordPerColumn = 1;
    CPassTable m_passTable;

    CRowPhases m_rowPhases;
    int m_nBlockBytes = 0;
    int m_nBlocksWritten = 0;
    int m_nPrinterType = 0;
    int m_nLeadIn = 0;
};

extern CPrintTask thePrintTask;

} // namespace corvale
