// The tile memory manager: the budget of resident tile bytes, the ring of
// resident tiles in order of use and the swap file cut into 128 KB slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/RasterTile.h"
#include "engine/SwapCleaner.h"
#include "engine/TileBuffer.h"
#include "platform/File.h"

namespace corvale {

struct SwapSlot {
    int used = 0;
    int size = 0; // byte size of the run the slot belongs to
};

// The swap folder without a stored one: $TMPDIR, else /var/tmp/, ending with its separator.
std::string DefaultSwapFolder();

class CTileCache {
public:
    static constexpr uint64_t kSlotSize = 0x20000;

    // No budget until Init: nothing is evicted before it.
    CTileCache() = default;
    // Closes the swap file (it stays on disk). Every image, and so every tile,
    // must be gone before: tiles unlink themselves from the cache.
    ~CTileCache();
    CTileCache(const CTileCache&) = delete;
    CTileCache& operator=(const CTileCache&) = delete;

    // From the profile: limit = physical memory, reserve = SystemSetUp/FreeMem MB
    // (at least 20 MB, at most half the limit), swap file in SystemSetUp/TmpDisk.
    // Raises the CFileException of the last opening when no swap file opens.
    void Init();
    // The same with an explicit budget and swap folder (ending with its separator);
    // both swap file names are tried in that folder. Either Init starts afresh:
    // no tile may exist when it is called.
    void Init(uint64_t limit, uint64_t reserve, const std::string& swapFolder);

    // Evicts least recently used tiles until bytes fit the budget or only the
    // head is left. Near the budget, the oldest tiles without a stored copy are
    // then written to the swap file in the background while they stay
    // resident (TILE_CLEANING until done), so that their eviction is free.
    void MakeRoom(uint64_t bytes);
    // Before the bytes of a resident tile change or go: waits until a
    // background write of them is done.
    void AwaitCleaning(CRasterTile* tile)
    {
        if (tile->m_nFlags & TILE_CLEANING)
            FinishCleaning(tile);
    }
    void EvictTile(CRasterTile* tile);
    void SwapIn(CRasterTile* tile);
    void ExpandTile(CRasterTile* tile);
    void CompressTile(CRasterTile* tile);

    int AllocSlots(int bytes);
    void FreeSlots(CRasterTile* tile);

    // Whether a stored copy of n bytes can be the tile's: a raw copy is exactly
    // the raw size, a packed one at most the code's worst case; anything else
    // is damaged and must not reach the tile.
    static bool StoredCopyFits(const CRasterTile& tile, int n, bool packed);
    // Makes a stored copy of n bytes, read into data, the tile's resident
    // content and links the tile at the head.
    void AdoptStoredCopy(CRasterTile* tile, CTileBuffer data, int n, bool packed);

    // Ring primitives, constant time.
    void LinkAtHead(CRasterTile* tile);
    void Unlink(CRasterTile* tile);
    // Inline: every tile of every row span comes through here.
    void MoveToHead(CRasterTile* tile);

    // Read-only bytes of a never-stored tile: count bytes of fill. Valid until
    // the next call.
    const uint8_t* BlankBytes(size_t count, uint8_t fill);

    // The reserve may change at any time (System Setup); the next MakeRoom uses it.
    uint64_t GetReserve() const { return m_nReserve; }
    void SetReserve(uint64_t reserve) { m_nReserve = reserve; }
    uint64_t GetLimit() const { return m_nLimit; }
    uint64_t GetPackedBytes() const { return m_nPackedBytes; }
    uint64_t GetRawBytes() const { return m_nRawBytes; }
    CRasterTile* GetHead() const { return m_pHead; }
    int GetResidentCount() const { return m_nResidentCount; }
    const std::vector<SwapSlot>& GetSlotTable() const { return m_slotTable; }
    std::vector<SwapSlot>& SlotTable() { return m_slotTable; } // tests set up runs
    const std::string& GetSwapPath() const { return m_strSwapPath; }
    // Swap writes made so far.
    uint64_t GetSwapWrites() const { return m_nSwapWrites; }

    // Test seam: a non-zero errno makes every swap write fail with it (0 ends it).
    void SetSwapWriteError(int err) { m_nSwapWriteError = err; }

private:
    void OpenSwapFile(const std::string& first, const std::string& second);
    void CheckSwapWritable() const;
    // Resident bytes near the budget's end that are kept written ahead.
    uint64_t CleanAheadBytes() const;
    void CleanAhead();
    void FinishCleaning(CRasterTile* tile);
    // Takes back the finished background writes: a written tile has a valid
    // swap copy; after a failed one it stays as it was, and its eviction writes.
    void CollectCleaned();
    // Takes the name of a swap file left by an earlier run, when no other
    // process holds it, and lets its bytes go on a thread of their own.
    void DropStaleSwapFile(const std::string& path);
    void WriteSwap(uint64_t offset, const void* data, size_t count);

    uint64_t m_nLimit = UINT64_MAX;
    uint64_t m_nPackedBytes = 0;
    uint64_t m_nRawBytes = 0;
    CRasterTile* m_pHead = nullptr;
    int m_nResidentCount = 0;
    uint64_t m_nReserve = 0;
    std::vector<SwapSlot> m_slotTable;
    std::string m_strSwapPath;
    CFile m_swapFile;
    CTileBuffer m_scratch;
    CTileBuffer m_blank[2]; // fill 0x00 and 0xFF
    uint64_t m_nSwapWrites = 0;
    int m_nSwapWriteError = 0;
    std::thread m_staleDrop; // closes the last handle of a stale swap file
    // Last: it writes from m_swapFile's tiles and must go first.
    std::unique_ptr<CSwapCleaner> m_pCleaner;
};

// The program's one tile cache. Destroyed at exit after every image: the
// documents close their layers before the globals go, so tiles never outlive it.
extern CTileCache theTileCache;

// Relinks a resident tile at the head; its held bytes stay in their count.
inline void CTileCache::MoveToHead(CRasterTile* tile)
{
    if (m_pHead == tile)
        return;
    tile->m_pOlder->m_pNewer = tile->m_pNewer;
    tile->m_pNewer->m_pOlder = tile->m_pOlder;
    tile->m_pOlder = m_pHead;
    tile->m_pNewer = m_pHead->m_pNewer;
    m_pHead->m_pNewer->m_pOlder = tile;
    m_pHead->m_pNewer = tile;
    m_pHead = tile;
}

} // namespace corvale
