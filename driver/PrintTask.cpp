/*
 * Runs a print job from raster rows to transfer blocks. Start checks the job, opens a port, builds
 * the buffers and sends the setup commands; then the host alternates Pump and WriteRow, and calls
 * Flush after the last row until it answers 1. Rows collect in four colour planes, PreparePass
 * shifts them into windows, theColumnBuilder turns the windows into records in a ring of slots,
 * and Pump writes full slots to the port and releases passes to the printer. End and
 * EndAfterFailure close the port and free the buffers.
 */
#include "driver/PrintTask.h"

#include "driver/ColumnBuilder.h"
#include "driver/CommandPacket.h"
#include "driver/DriverErrors.h"
#include "driver/DriverSettings.h"
#include "driver/PrinterIdentity.h"
#include "driver/ReleaseCount.h"
#include "driver/models/ModelProfile.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/MemoryStatus.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace corvale {

CPrintTask thePrintTask;

namespace {

constexpr uint8_t kCmdColumns = 0x5A; // 'Z'
constexpr uint8_t kCmdOrigin = 0x40;  // '@'
constexpr uint8_t kCmdFeed = 0x18;
constexpr uint8_t kCmdBidirection = 0x0A;
constexpr uint8_t kCmdEnd = 0x09;
constexpr uint8_t kCmdRelease = 0x59; // 'Y'
constexpr uint32_t kStatusPauseMs = 100;
constexpr int kPlaneMode = 6; // the one mode that sends only the columns of each pass's phase

// The 0x18 packets carry a selector in byte 1 and a 24-bit number after it.
int32_t FeedArgument(int selector, int value)
{
    // Works on unsigned values so that negative feeds can be shifted: selector 4 with value 258
    // gives 0x00010204, and value -1 gives 0xFFFFFF04.
    return int32_t(uint32_t(selector) | (uint32_t(value) & 0xFFFFFFu) << 8);
}

bool ColourUsed(int colour)
{
    const CDriverSettings& s = theDriverSettings;
    const int used[4] = {s.m_nCOLORCUSED, s.m_nCOLORMUSED, s.m_nCOLORYUSED, s.m_nCOLORKUSED};
    return used[colour] != 0;
}

} // namespace

CPrintTask::~CPrintTask()
{
    FreeBuffers();
    m_pluginPort.Close();
    m_usbPort.Close();
}

int CPrintTask::RecordBytesPerBlock() const
{
    const CModelProfile& model = ActiveModel();
    return model.recordsPerBlock * model.recordBytes;
}

void CPrintTask::CheckJob(int width, int height) const
{
    // An empty image would start a job that prints blank passes.
    if (width <= 0 || width > kMaxJobWidth || height <= 0)
        throw drivererror::kSystem;
    const CModelProfile& model = ActiveModel();
    const CDriverSettings& s = theDriverSettings;
    // Works on local copies, so a check that fails changes no member.
    CPrintGeometry geometry;
    geometry.ComputeGeometry(s);
    CPassTable table;
    int leadIn = 0;
    table.SetPassTable(s.HeadsPerColour(), s.m_nPrintMODE, &leadIn);
    const bool oneRecordPerColumn = s.m_nPrintMODE != kPlaneMode;
    // A head geometry whose passes would leave pixels unprinted is refused here.
    CRowPhases rowPhases;
    rowPhases.Plan(geometry, table, oneRecordPerColumn);
    const int64_t passes = table.CountPasses(height, geometry.m_nMaxY);
    const int64_t totalColumns = geometry.TotalColumns(width);
    const int64_t bytesPerPass =
        (oneRecordPerColumn ? totalColumns : geometry.ColumnsPerPhase(width)) * int64_t(model.recordBytes);
    if (bytesPerPass > INT_MAX || passes <= 0 ||
        corvale::TotalBlocks(passes, bytesPerPass, RecordBytesPerBlock()) > INT_MAX)
        throw drivererror::kSystem;

    // What the job's buffers take, against the memory there is: planes of the
    // deepest colour, the windows, the slots and the plug-in's ring of the
    // largest block size.
    const int64_t stride = (totalColumns + 31) / 32 * 4;
    // The colour with the smallest offset needs the deepest plane; this is the capacity
    // CreateBuffers gives it.
    const int minYOffset = *std::min_element(geometry.m_nYOffset.begin(), geometry.m_nYOffset.end());
    const int64_t planeRows =
        int64_t(geometry.m_nMaxY) - minYOffset + int64_t(geometry.m_nWindowRows - 1) * geometry.m_nYi + 1;
    const int64_t blockBytes = std::max(model.usbBlockBytes, model.pluginBlockBytes);
    // k is the index of the last block a pass reaches: 10000 bytes in blocks of 4096 give k = 2
    // and a ring of 16.
    const int64_t k = (bytesPerPass - 1) / blockBytes;
    const int64_t slots = std::max<int64_t>(model.minSlots, model.slotsPerBlockSpan * k + model.slotsExtra);
    const int64_t ring = std::max<int64_t>(10, 4 * k + 8);
    // Four planes and four windows share the stride. Computing in double keeps the products from
    // overflowing.
    const double needed = 4.0 * double(stride) * double(planeRows + geometry.m_nWindowRows) +
                          double(slots + ring) * double(blockBytes);
    if (needed > double(GetMemoryStatus().availablePhysical))
        throw CMemoryException();
}

void CPrintTask::Start(int width, int height)
{
    const CModelProfile& model = ActiveModel();
    CDriverSettings& s = theDriverSettings;
    if (s.m_nPrintMODE < 0 || s.m_nPrintMODE >= kModeCount)
        throw drivererror::kUnsupportedMode;
    // Comes before End, so a bad size does not end a job that is still running.
    CheckJob(width, height);

    // Whatever an earlier job left open is ended first, with its end command
    // when it was announced: the printer must not see a new job inside it.
    End();
    m_nReleasedPasses = 0;

    if (m_usbPort.Open()) {
        if (model.checksUsbSpeed) {
            int speed = 0;
            // m_pActivePort is still null here, so End would not close this port; it is closed by
            // hand.
            if (!m_usbPort.QuerySpeed(&speed) || speed == 1) {
                m_usbPort.Close();
                throw drivererror::kUsbSpeedOrStatus;
            }
        }
        m_pActivePort = &m_usbPort;
        m_nBlockBytes = model.usbBlockBytes;
    }
    m_geometry.ComputeGeometry(s);

    m_nHeight = height;
    m_nWidth = width;
    m_nRowsReceived = 0;
    m_nPassCounter = 0;
    m_nColumnsPerPhase = m_geometry.ColumnsPerPhase(width);
    m_nTotalColumns = m_geometry.TotalColumns(width);
    m_nForward = 1;

    if (m_pActivePort == nullptr) {
        if (!m_pluginPort.Open())
            throw drivererror::kNoPort;
        m_pActivePort = &m_pluginPort;
        m_nBlockBytes = model.pluginBlockBytes;
    }
    m_bOneRecordPerColumn = s.m_nPrintMODE != kPlaneMode ? 1 : 0;
    if (model.identifiesBeforeBuffers) {
        m_nPrinterType = IdentifyPrinter(*m_pActivePort);
        // Comes after Open, which resets the plug-in's record size to its default.
        if (model.tellsRecordSize)
            m_pActivePort->SetRecordSize(model.recordBytes);
    }
    CreateBuffers();
    if (!model.identifiesBeforeBuffers)
        m_nPrinterType = IdentifyPrinter(*m_pActivePort);
    // Needs the pass table CreateBuffers filled, and sets the m_nTotalPasses used for the block
    // total below.
    SendSetup();
    m_nTotalBlocks =
        static_cast<int>(corvale::TotalBlocks(m_nTotalPasses, m_nBytesPerPass, RecordBytesPerBlock()));
    // Set last, so Pump and WriteRow refuse a job whose start broke off.
    m_bStarted = 1;
}

void CPrintTask::CreateBuffers()
{
    const CModelProfile& model = ActiveModel();
    const CDriverSettings& s = theDriverSettings;
    m_passTable.SetPassTable(s.HeadsPerColour(), s.m_nPrintMODE, &m_nLeadIn);
    const int windowRows = m_geometry.m_nWindowRows;
    for (int c = 0; c < 4; ++c) {
        // A plane starts with blank rows that stand for its height offset and the lead-in, so a
        // colour with a smaller offset begins with more of them.
        const int rowsFilled = m_geometry.m_nMaxY - m_geometry.m_nYOffset[c] + m_nLeadIn;
        // Room for the deepest nozzle row of a pass below the rows above the image.
        const int capacity = rowsFilled - m_nLeadIn + (windowRows - 1) * m_geometry.m_nYi + 1;
        m_pPlanes[c] = std::make_unique<CPlaneBuffer>(m_nTotalColumns);
        m_pPlanes[c]->Allocate(capacity);
        m_pPlanes[c]->m_nRowsFilled = rowsFilled;
        m_pWindows[c] = std::make_unique<CPlaneBuffer>(m_nTotalColumns);
        m_pWindows[c]->Allocate(windowRows);
    }

    m_rowPhases.Plan(m_geometry, m_passTable, m_bOneRecordPerColumn != 0);

    theColumnBuilder.BeginJob(m_geometry.m_nXi, m_nTotalColumns, m_bOneRecordPerColumn != 0);
    theColumnBuilder.SetColumnSources(m_pWindows[0].get(), m_pWindows[1].get(), m_pWindows[2].get(),
                                      m_pWindows[3].get());

    m_nBytesPerPass = (m_bOneRecordPerColumn ? m_nTotalColumns : m_nColumnsPerPhase) * model.recordBytes;
    const int k = (m_nBytesPerPass - 1) / m_nBlockBytes;
    m_pActivePort->PrepareRing(std::max(10, 4 * k + 8), model.ringBlockBytes);
    m_nSlotCount = std::max(model.minSlots, model.slotsPerBlockSpan * k + model.slotsExtra);
    m_pSlots = std::make_unique<CPrintBlock[]>(size_t(m_nSlotCount));
    // make_unique zeroes the memory, and Pump clears a slot again once it is written.
    m_pBlockMemory = std::make_unique<unsigned char[]>(size_t(m_nSlotCount) * size_t(m_nBlockBytes));
    for (int i = 0; i < m_nSlotCount; ++i)
        m_pSlots[i].m_pData = m_pBlockMemory.get() + size_t(i) * size_t(m_nBlockBytes);
    m_nReadIndex = 0;
    m_nFullCount = 0;
    m_nBlocksWritten = 0;
}

// The printer's answer lands in m_reply; a failed exchange stops the start with kCommData.
void CPrintTask::Setup(uint8_t code, int32_t value)
{
    unsigned char packet[kPacketBytes];
    SetPacket(packet, code, value);
    if (!m_pActivePort->Transact(packet, m_reply, kPacketBytes))
        throw drivererror::kCommData;
}

void CPrintTask::SendSetup()
{
    const CDriverSettings& s = theDriverSettings;
    const int mode = s.m_nPrintMODE;
    // Must match the records a pass really carries: mode 6 sends one phase, the other modes the
    // full column count.
    Setup(kCmdColumns, mode == kPlaneMode ? m_nColumnsPerPhase : m_nTotalColumns);
    Setup(kCmdOrigin, 0);
    const int n = m_passTable.m_nPasses;
    // Selector 0 carries the number of steps; the steps follow under 4, 8, 12 and so on.
    Setup(kCmdFeed, FeedArgument(0, n));
    const int compensation = s.XComp(mode, s.m_nMediaNow);
    const double base = FeedBase(m_nPrinterType, s.HeadsPerColour());
    for (int k = 0; k < n; ++k)
        Setup(kCmdFeed, FeedArgument(4 * (k + 1), m_passTable.FeedValue(k, compensation, base)));
    Setup(kCmdBidirection, s.m_nBIDIRECTION);
    m_nTotalPasses = m_passTable.CountPasses(m_nHeight, m_geometry.m_nMaxY);
    Setup(kCmdAnnounce, m_nTotalPasses);
    // From here EndJob owes the printer an end command. A failed announcement throws before this
    // line and leaves none due.
    m_bAnnounced = 1;
}

bool CPrintTask::PlanesFull() const
{
    // Plane 0 speaks for the four: they differ in depth and in initial blank rows by the same
    // amount, and rows are added and dropped together.
    const CPlaneBuffer& plane = *m_pPlanes[0];
    return plane.m_nRowsFilled >= plane.m_nRows;
}

// Moves the job one step and answers 1 when the host should write a row, 0 when it should call
// again and -1 when the job is over. A call fills at most one slot, writes at most one block and
// prepares at most one pass.
int CPrintTask::Pump()
{
    if (!m_bStarted)
        throw drivererror::kNotStarted;
    const CModelProfile& model = ActiveModel();

    if (m_nFullCount < m_nSlotCount) {
        // The first slot behind the full ones: 10 slots, read index 7 and 4 full give slot 1.
        const int fill = (m_nReadIndex + m_nFullCount) % m_nSlotCount;
        CPrintBlock& slot = m_pSlots[fill];
        slot.BuildColumns();
        if (slot.m_nRecordsFilled >= model.recordsPerBlock) {
            ++m_nFullCount;
            // The next slot may still hold the count from its last round, and filling must start
            // at record 0.
            m_pSlots[(fill + 1) % m_nSlotCount].m_nRecordsFilled = 0;
        }
    }

    bool status = true;
    if (m_nFullCount > 0) {
        CPrintBlock& slot = m_pSlots[m_nReadIndex];
        // A refused block stays at the read index and is offered again on the next call.
        if (m_pActivePort->WriteBlock(slot.m_pData)) {
            std::memset(slot.m_pData, 0, size_t(m_nBlockBytes));
            ++m_nBlocksWritten;
            m_nReadIndex = (m_nReadIndex + 1) % m_nSlotCount;
            --m_nFullCount;
            bool clamped = false;
            ReleasePasses(clamped);
            // A written block skips the status query and its pause, unless ReleasePasses had to
            // clamp.
            status = clamped;
        }
    }
    if (status && QueryStatus() < 0)
        return -1;

    // Both conditions matter: PreparePass overwrites the windows the builder reads, and copies
    // rows down to the bottom of the planes.
    if (theColumnBuilder.PassFinished() && PlanesFull())
        PreparePass();
    return PlanesFull() ? 0 : 1;
}

void CPrintTask::ReleasePasses(bool& clamped)
{
    const int64_t handed = m_pActivePort->GetBlockCount();
    int64_t k = ReleasablePasses(handed, RecordBytesPerBlock(), m_nBytesPerPass, m_nReleasedPasses);
    // With 10 passes in total and 8 released, k = 5 becomes 2; after that a further surplus gives
    // 0 and no packet goes out.
    if (k > m_nTotalPasses - m_nReleasedPasses) {
        k = m_nTotalPasses - m_nReleasedPasses;
        clamped = true;
    }
    if (k <= 0)
        return;
    m_nReleasedPasses += static_cast<int>(k);
    unsigned char packet[kPacketBytes];
    // The packet carries the running total, not the increase.
    SetPacket(packet, kCmdRelease, m_nReleasedPasses);
    m_pActivePort->SendAndWait(packet);
}

// -1 the job is over; 0 it goes on.
int CPrintTask::QueryStatus()
{
    int progress = 0;
    const int state = m_pActivePort->QueryStatus(&progress);
    if (state == -2)
        throw ActiveModel().statusQueryError;
    // The printer has ended the job itself, so no end command is due. That is success if the
    // passes were released in full, otherwise a cancel.
    if (state == -1) {
        m_bAnnounced = 0;
        LogJobEnd(progress);
        if (m_nReleasedPasses >= m_nTotalPasses)
            return -1;
        throw drivererror::kCancelTask;
    }
    // Against the blocks written, not those counted as handed over (the plug-in
    // may already print the three blocks it has not been told of), and before
    // the completion test: progress past the data is no finished job.
    if (progress > m_nBlocksWritten + 2)
        throw drivererror::kUnderflow;
    if (progress >= m_nTotalBlocks) {
        m_bAnnounced = 0;
        return -1;
    }
    // Spaces out the status requests of a caller that polls in a loop.
    Clock().Sleep(kStatusPauseMs);
    return 0;
}

void CPrintTask::LogJobEnd(int progress) const
{
    // Only where the user asked for it: there is no fixed place for it here.
    const char* path = std::getenv("QEL_JOB_LOG");
    if (path == nullptr || *path == '\0')
        return;
    if (std::FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%d\t Total%d\n", progress, m_nTotalBlocks);
        std::fclose(file);
    }
}

void CPrintTask::PreparePass()
{
    const bool forward = m_nForward != 0;
    const int rows = m_geometry.m_nWindowRows;
    const int n = m_passTable.m_nPasses;
    const int sub = m_nPassCounter % n;
    const bool perRow = m_rowPhases.PerRow();
    for (int c = 0; c < 4; ++c) {
        CPlaneBuffer& window = *m_pWindows[c];
        const CPlaneBuffer& plane = *m_pPlanes[c];
        for (int j = 0; j < rows; ++j) {
            // Window row j takes plane row j * yi, placed at a bit offset that depends on the head
            // and the direction.
            window.PutBits(j, plane.Row(m_geometry.SourceRow(j)), m_geometry.WindowOffset(c, j, forward),
                           m_nWidth);
            if (perRow)
                window.KeepPhase(j, m_rowPhases.Phase(sub, j));
        }
    }
    // Done after the windows are copied: the feed rows leave the planes, and PlanesFull then asks
    // for as many new ones.
    for (auto& plane : m_pPlanes)
        plane->DropRows(m_passTable.m_nFeed[sub]);
    ++m_nPassCounter;
    theColumnBuilder.BeginPass(m_passTable.m_nPhase[sub], forward, perRow);
    // Without bidirectional printing the direction stays forward, as Start set it.
    if (theDriverSettings.m_nBIDIRECTION)
        m_nForward = forward ? 0 : 1;
}

void CPrintTask::AddRow(const unsigned char* const* rows)
{
    const int bytes = (m_nWidth + 7) / 8;
    for (int c = 0; c < 4; ++c) {
        CPlaneBuffer& plane = *m_pPlanes[c];
        const unsigned char* source = rows != nullptr && ColourUsed(c) ? rows[c] : nullptr;
        uint8_t* row = plane.Row(plane.m_nRowsFilled);
        if (source != nullptr) {
            std::memcpy(row, source, size_t(bytes));
            std::memset(row + bytes, 0, size_t(plane.m_nStride - bytes));
        } else {
            std::memset(row, 0, size_t(plane.m_nStride));
        }
        ++plane.m_nRowsFilled;
    }
    ++m_nRowsReceived;
}

void CPrintTask::WriteRow(const unsigned char* const* rows)
{
    if (!m_bStarted)
        throw drivererror::kNotStarted;
    if (rows != nullptr && m_nRowsReceived < m_nHeight) {
        // The host writes only after Pump answered 1; a row without room is refused.
        if (PlanesFull())
            throw drivererror::kSystem;
        AddRow(rows);
        // The last image row falls through, so the planes are filled up at once for the next pass.
        if (m_nRowsReceived < m_nHeight)
            return;
    }
    // After the image, and for a pad: blank rows until the planes are full.
    while (!PlanesFull())
        AddRow(nullptr);
}

// Called repeatedly after the last row: 1 means the job is over and closed, 0 means call again.
int CPrintTask::Flush()
{
    const int answer = Pump();
    if (answer == -1) {
        End();
        return 1;
    }
    if (answer == 1)
        WriteRow(nullptr);
    return 0;
}

void CPrintTask::End()
{
    EndJob(CReplyWaiter::kReplyLimitMs);
}

void CPrintTask::EndAfterFailure()
{
    EndJob(CReplyWaiter::kEndAfterFailureLimitMs);
}

void CPrintTask::EndJob(uint32_t replyLimitMs)
{
    // Whatever the end command does, the port is closed and the buffers go.
    struct CloseOnExit {
        CPrintTask& task;
        // Runs when the function is left, also by an exception from SendAndWait. The port is
        // closed before its pointer is dropped.
        ~CloseOnExit()
        {
            if (task.m_pActivePort != nullptr)
                task.m_pActivePort->Close();
            task.m_pActivePort = nullptr;
            task.FreeBuffers();
            task.m_bStarted = 0;
        }
    } close{*this};
    if (m_bAnnounced && m_pActivePort != nullptr) {
        // Cleared first: a failing end command must not be sent again.
        m_bAnnounced = 0;
        unsigned char packet[kPacketBytes];
        SetPacket(packet, kCmdEnd, 0);
        m_pActivePort->SendAndWait(packet, replyLimitMs);
    }
    m_bAnnounced = 0;
}

void CPrintTask::FreeBuffers()
{
    // Taken back first, because the builder holds plain pointers to the windows freed below.
    theColumnBuilder.SetColumnSources(nullptr, nullptr, nullptr, nullptr);
    for (auto& p : m_pPlanes)
        p.reset();
    for (auto& w : m_pWindows)
        w.reset();
    m_pSlots.reset();
    m_nSlotCount = 0;
    m_nReadIndex = 0;
    m_nFullCount = 0;
    m_pBlockMemory.reset();
}

} // namespace corvale
