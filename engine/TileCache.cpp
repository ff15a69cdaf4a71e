#include "engine/TileCache.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "engine/RasterImage.h"
#include "engine/RasterTile.h"
#include "engine/TileRle.h"
#include "platform/MemoryStatus.h"
#include "platform/Profile.h"
#include "platform/ProfileSnapshot.h"
#include "resources/engine/EngineStrings.h"

namespace corvale {

namespace {

constexpr uint64_t kMegabyte = uint64_t(1) << 20;
constexpr char kFirstSwapName[] = "_@browseLumo.tmp";
constexpr char kSecondSwapName[] = "_@rareriZ.tmp";

} // namespace

std::string DefaultSwapFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp ? tmp : "/var/tmp/";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

CTileCache::~CTileCache()
{
    m_pCleaner.reset();
    m_swapFile.Close();
    if (m_staleDrop.joinable())
        m_staleDrop.join();
}

void CTileCache::Init()
{
    const profile::CProfileSnapshot ini(profile::ProfilePath("Corvale.INI"));
    const uint64_t limit = GetMemoryStatus().totalPhysical;
    int64_t reserve = int64_t(ini.GetInt("SystemSetUp", "FreeMem", 25)) * int64_t(kMegabyte);
    if (reserve < int64_t(20 * kMegabyte))
        reserve = 20 * kMegabyte;
    uint64_t budgetReserve = uint64_t(reserve);
    if (budgetReserve > limit / 2)
        budgetReserve = limit / 2;
    // The name is appended to the folder as it stands, without a separator.
    // A value with a NUL byte reads as bad and gives the default.
    const std::string tmpDisk = ini.GetString("SystemSetUp", "TmpDisk", DefaultSwapFolder());

    m_nLimit = limit;
    m_nReserve = budgetReserve;
    OpenSwapFile(tmpDisk + kFirstSwapName, DefaultSwapFolder() + kSecondSwapName);
}

void CTileCache::Init(uint64_t limit, uint64_t reserve, const std::string& swapFolder)
{
    m_nLimit = limit;
    m_nReserve = reserve;
    OpenSwapFile(swapFolder + kFirstSwapName, swapFolder + kSecondSwapName);
}

void CTileCache::OpenSwapFile(const std::string& first, const std::string& second)
{
    m_nPackedBytes = 0;
    m_nRawBytes = 0;
    m_pHead = nullptr;
    m_nResidentCount = 0;
    m_slotTable.clear();
    m_nSwapWrites = 0;
    // No tile exists now, and no job with it.
    m_pCleaner.reset();
    m_scratch.Free();
    m_swapFile.Close();

    // Created or emptied, private to this user and to this process while it runs;
    // a second instance finds the first name locked and takes the second.
    const unsigned flags = CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive |
                           CFile::modeNoFollow | CFile::modePrivate;
    // A folder that is not absolute (such as a drive letter) would depend on the
    // current folder: it counts as a failed first opening.
    if (std::filesystem::path(first).is_absolute()) {
        DropStaleSwapFile(first);
        if (m_swapFile.TryOpen(first, flags) == 0) {
            m_strSwapPath = first;
            return;
        }
    }
    DropStaleSwapFile(second);
    const int cause = m_swapFile.TryOpen(second, flags);
    if (cause != 0)
        throw CFileException(cause, second, -1);
    m_strSwapPath = second;
}

void CTileCache::DropStaleSwapFile(const std::string& path)
{
    // Emptying a large file in place makes start-up wait while the system
    // drops its pages; a file without its name loses them when its last
    // handle closes, which another thread can do. Only a file this process
    // can lock alone, private as a swap file is and never the target of a
    // link, is taken.
    if (m_staleDrop.joinable())
        m_staleDrop.join();
    CFile stale;
    const unsigned flags = CFile::modeReadWrite | CFile::shareExclusive | CFile::modeNoFollow | CFile::modePrivate;
    if (stale.TryOpen(path, flags) != 0)
        return;
    if (stale.GetLength() == 0 || ::unlink(path.c_str()) != 0)
        return;
    try {
        m_staleDrop = std::thread([file = std::move(stale)]() mutable {
            try {
                file.Close();
            } catch (const CFileException&) {
                // The name is gone already; nothing depends on the old bytes.
            }
        });
    } catch (const std::system_error&) {
        // No thread: the handle closes here.
    }
}

void CTileCache::LinkAtHead(CRasterTile* tile)
{
    if (!m_pHead) {
        tile->m_pOlder = tile;
        tile->m_pNewer = tile;
    } else {
        tile->m_pOlder = m_pHead;
        tile->m_pNewer = m_pHead->m_pNewer;
        m_pHead->m_pNewer->m_pOlder = tile;
        m_pHead->m_pNewer = tile;
    }
    m_pHead = tile;
    if (tile->m_nFlags & TILE_PACKED)
        m_nPackedBytes += uint64_t(tile->m_nHeldBytes);
    else
        m_nRawBytes += uint64_t(tile->m_nHeldBytes);
    ++m_nResidentCount;
}

void CTileCache::Unlink(CRasterTile* tile)
{
    if (tile->m_pOlder == tile) {
        m_pHead = nullptr;
    } else {
        tile->m_pOlder->m_pNewer = tile->m_pNewer;
        tile->m_pNewer->m_pOlder = tile->m_pOlder;
        if (m_pHead == tile)
            m_pHead = tile->m_pOlder;
    }
    tile->m_pOlder = nullptr;
    tile->m_pNewer = nullptr;
    if (tile->m_nFlags & TILE_PACKED)
        m_nPackedBytes -= uint64_t(tile->m_nHeldBytes);
    else
        m_nRawBytes -= uint64_t(tile->m_nHeldBytes);
    --m_nResidentCount;
}

void CTileCache::MakeRoom(uint64_t bytes)
{
    if (m_pCleaner)
        CollectCleaned();
    if (!m_pHead || m_pHead->m_pOlder == m_pHead)
        return;
    auto overBudget = [&] {
        uint64_t sum;
        if (__builtin_add_overflow(m_nPackedBytes, m_nRawBytes, &sum) ||
            __builtin_add_overflow(sum, bytes, &sum) || __builtin_add_overflow(sum, m_nReserve, &sum))
            return true;
        return sum >= m_nLimit;
    };
    CRasterTile* candidate = m_pHead->m_pNewer;
    while (overBudget()) {
        CRasterTile* next = candidate->m_pNewer;
        EvictTile(candidate);
        if (next == m_pHead)
            break;
        candidate = next;
    }
    CleanAhead();
}

uint64_t CTileCache::CleanAheadBytes() const
{
    // Small budgets write at eviction: a few tiles ahead would be much of them.
    constexpr uint64_t kLeast = 32 * kMegabyte;
    return m_nLimit < kLeast || m_nLimit == UINT64_MAX ? 0 : std::min<uint64_t>(16 * kMegabyte, m_nLimit / 4);
}

void CTileCache::CleanAhead()
{
    const uint64_t ahead = CleanAheadBytes();
    if (ahead == 0 || !m_pHead || m_nSwapWriteError != 0 || !m_swapFile.IsOpen())
        return;
    uint64_t held;
    if (__builtin_add_overflow(m_nPackedBytes, m_nRawBytes, &held) ||
        __builtin_add_overflow(held, m_nReserve, &held) || __builtin_add_overflow(held, ahead, &held) ||
        held < m_nLimit)
        return;
    // From the oldest on, until that many bytes will need no write to go.
    uint64_t covered = 0;
    for (CRasterTile* tile = m_pHead->m_pNewer; tile != m_pHead && covered < ahead; tile = tile->m_pNewer) {
        covered += uint64_t(tile->m_nHeldBytes);
        if (tile->m_nFlags & (TILE_IN_SOURCE | TILE_IN_SWAP | TILE_CLEANING))
            continue;
        const int bytesHeld = tile->m_nHeldBytes;
        if (tile->m_nFirstSwapSlot >= 0 && m_slotTable[size_t(tile->m_nFirstSwapSlot)].size != bytesHeld)
            FreeSlots(tile);
        if (tile->m_nFirstSwapSlot < 0)
            tile->m_nFirstSwapSlot = AllocSlots(bytesHeld);
        if (!m_pCleaner)
            m_pCleaner = std::make_unique<CSwapCleaner>(m_swapFile);
        CleanJob job;
        job.tile = tile;
        job.bytes = tile->Data();
        job.count = size_t(bytesHeld);
        job.offset = uint64_t(tile->m_nFirstSwapSlot) * kSlotSize;
        job.packed = (tile->m_nFlags & TILE_PACKED) != 0;
        m_pCleaner->Queue(job);
        tile->m_nFlags |= TILE_CLEANING;
    }
}

void CTileCache::CollectCleaned()
{
    for (const CleanJob& job : m_pCleaner->TakeDone()) {
        CRasterTile* tile = job.tile;
        tile->m_nFlags &= ~TILE_CLEANING;
        if (job.failed)
            continue;
        // Unchanged since it was queued: the bytes written are the tile's.
        tile->m_nFlags |= TILE_IN_SWAP | TILE_CLEANED;
        if (job.packed)
            tile->m_nFlags |= TILE_SWAP_PACKED;
        else
            tile->m_nFlags &= ~TILE_SWAP_PACKED;
    }
}

void CTileCache::FinishCleaning(CRasterTile* tile)
{
    m_pCleaner->WaitFor(tile);
    CollectCleaned();
}

void CTileCache::CheckSwapWritable() const
{
    if (m_nSwapWriteError != 0)
        throw CFileException(CFileException::ErrnoToCause(m_nSwapWriteError), m_strSwapPath,
                             m_nSwapWriteError);
    if (!m_swapFile.IsOpen())
        throw CFileException(CFileException::invalidFile, m_strSwapPath, -1);
}

void CTileCache::WriteSwap(uint64_t offset, const void* data, size_t count)
{
    CheckSwapWritable();
    m_swapFile.WriteAt(offset, data, count);
    ++m_nSwapWrites;
}

void CTileCache::EvictTile(CRasterTile* tile)
{
    AwaitCleaning(tile);
    // A write made ahead counts as this eviction's, as if made now.
    if ((tile->m_nFlags & (TILE_CLEANED | TILE_IN_SWAP)) == (TILE_CLEANED | TILE_IN_SWAP))
        ++m_nSwapWrites;
    tile->m_nFlags &= ~TILE_CLEANED;
    if (!(tile->m_nFlags & (TILE_IN_SOURCE | TILE_IN_SWAP))) {
        const int held = tile->m_nHeldBytes;
        // A run of another size would be read back with the wrong length.
        if (tile->m_nFirstSwapSlot >= 0 && m_slotTable[tile->m_nFirstSwapSlot].size != held)
            FreeSlots(tile);
        if (tile->m_nFirstSwapSlot < 0)
            tile->m_nFirstSwapSlot = AllocSlots(held);
        // The write comes first: when it fails the tile stays resident and unchanged.
        WriteSwap(uint64_t(tile->m_nFirstSwapSlot) * kSlotSize, tile->Data(), size_t(held));
        tile->m_nFlags |= TILE_IN_SWAP;
        if (tile->m_nFlags & TILE_PACKED)
            tile->m_nFlags |= TILE_SWAP_PACKED;
        else
            tile->m_nFlags &= ~TILE_SWAP_PACKED;
    }
    Unlink(tile);
    tile->m_data.Free();
    tile->m_nHeldBytes = 0;
    tile->m_nRleSize = 0;
    tile->m_nFlags &= ~(TILE_RESIDENT | TILE_PACKED);
}

void CTileCache::SwapIn(CRasterTile* tile)
{
    const int n = m_slotTable[tile->m_nFirstSwapSlot].size;
    const bool packed = tile->m_nFlags & TILE_SWAP_PACKED;
    if (!StoredCopyFits(*tile, n, packed))
        throw IDS_FILE_BAD_DATA;
    MakeRoom(uint64_t(n));
    m_scratch.Free();
    m_scratch = CTileBuffer(size_t(n));
    try {
        m_swapFile.ReadExactAt(uint64_t(tile->m_nFirstSwapSlot) * kSlotSize, m_scratch.Get(), size_t(n));
    } catch (...) {
        m_scratch.Free();
        throw;
    }
    AdoptStoredCopy(tile, std::move(m_scratch), n, packed);
}

bool CTileCache::StoredCopyFits(const CRasterTile& tile, int n, bool packed)
{
    return packed ? size_t(n) <= RleWorstCase(size_t(tile.m_nRawSize)) : n == tile.m_nRawSize;
}

void CTileCache::AdoptStoredCopy(CRasterTile* tile, CTileBuffer data, int n, bool packed)
{
    tile->m_data = std::move(data);
    tile->m_nHeldBytes = n;
    tile->m_nFlags |= TILE_RESIDENT;
    if (packed) {
        tile->m_nFlags |= TILE_PACKED;
        tile->m_nRleSize = n;
    } else {
        tile->m_nFlags &= ~TILE_PACKED;
        tile->m_nRleSize = 0;
    }
    LinkAtHead(tile);
}

void CTileCache::ExpandTile(CRasterTile* tile)
{
    AwaitCleaning(tile);
    MoveToHead(tile);
    m_scratch.Free();
    const int held = tile->m_nHeldBytes;
    const int raw = tile->m_nRawSize;
    // A packed form may be larger than the raw one: then nothing more is needed.
    MakeRoom(raw > held ? uint64_t(raw - held) : 0);
    m_scratch = CTileBuffer(size_t(raw));
    try {
        RleDecodeTile(*tile, m_scratch.Get());
    } catch (...) {
        m_scratch.Free();
        throw;
    }
    m_nPackedBytes -= uint64_t(held);
    tile->m_data = std::move(m_scratch);
    tile->m_nHeldBytes = raw;
    m_nRawBytes += uint64_t(raw);
    tile->m_nFlags &= ~TILE_PACKED;
}

void CTileCache::CompressTile(CRasterTile* tile)
{
    if (!(tile->m_nFlags & TILE_RESIDENT) || (tile->m_nFlags & TILE_PACKED))
        return;
    AwaitCleaning(tile);
    // A size taken over from a stored packed copy is that copy's length, which
    // need not be this coder's. Its form is the shortest and a multiple of 4, so
    // such a length bounds it; any other length is counted afresh.
    if (tile->m_nRleSize == 0 || tile->m_nRleSize % 4 != 0)
        tile->m_nRleSize = RleEncodeTile(*tile, nullptr);
    if (tile->m_nRleSize >= tile->m_nRawSize / 2)
        return;
    m_scratch.Free();
    m_scratch = CTileBuffer(size_t(tile->m_nRleSize));
    tile->m_nRleSize = RleEncodeTile(*tile, m_scratch.Get());
    m_nRawBytes -= uint64_t(tile->m_nHeldBytes);
    tile->m_data = std::move(m_scratch);
    tile->m_nHeldBytes = tile->m_nRleSize;
    m_nPackedBytes += uint64_t(tile->m_nHeldBytes);
    tile->m_nFlags |= TILE_PACKED;
}

int CTileCache::AllocSlots(int bytes)
{
    const size_t need = bytes > 0 ? (size_t(bytes) + kSlotSize - 1) / kSlotSize : 1;
    size_t start = 0;
    size_t run = 0;
    for (size_t i = 0; run < need; ++i) {
        if (i == m_slotTable.size())
            m_slotTable.push_back(SwapSlot{});
        if (m_slotTable[i].used) {
            run = 0;
            start = i + 1;
        } else {
            ++run;
        }
    }
    for (size_t i = start; i < start + need; ++i)
        m_slotTable[i] = SwapSlot{1, bytes};
    return int(start);
}

void CTileCache::FreeSlots(CRasterTile* tile)
{
    // No background write may land in slots that another tile can take next.
    AwaitCleaning(tile);
    if (tile->m_nFirstSwapSlot >= 0) {
        const size_t first = size_t(tile->m_nFirstSwapSlot);
        const size_t size = size_t(m_slotTable[first].size);
        const size_t count = size > 0 ? (size + kSlotSize - 1) / kSlotSize : 1;
        for (size_t i = first; i < first + count && i < m_slotTable.size(); ++i)
            m_slotTable[i] = SwapSlot{};
        tile->m_nFirstSwapSlot = -1;
    }
    tile->m_nFlags &= ~(TILE_IN_SWAP | TILE_SWAP_PACKED);
}

const uint8_t* CTileCache::BlankBytes(size_t count, uint8_t fill)
{
    CTileBuffer& blank = m_blank[fill ? 1 : 0];
    if (blank.Size() < count) {
        blank.Free();
        blank = CTileBuffer(count);
        std::memset(blank.Get(), fill, count);
    }
    return blank.Get();
}

} // namespace corvale
