/*
 * Cuts aligned memory chunks into equal slots, one slot size per chunk, and tracks them in bit
 * masks. Take prefers a kept slot whose pages are still there, then a free slot of an open chunk,
 * and maps a new chunk last. Give finds the chunk from the address and unmaps it when its last
 * taken slot comes back. Both hold the one mutex throughout, and MapChunk, Open, Close and Forget
 * rely on that. The time a fresh huge page takes to map decides whether the next chunks ask for
 * huge pages.
 */
#include "engine/TileArena.h"

#include <sys/mman.h>

#include <bit>

namespace corvale {

namespace {

constexpr size_t kPage = 4096;
constexpr uint32_t kMaxSlots = 64; // one bit each in the chunk's masks
constexpr size_t kMaxHugePages = 8;
// Slow first huge pages in a row that turn to small pages, and the chunks
// mapped with small pages then before huge pages are tried again. One slow
// page alone is common where most are fast: the first of a run often is.
constexpr int kSlowFaultsInARow = 2;
constexpr size_t kSmallPageChunksAfterSlowFaults = 64;

#ifndef MADV_POPULATE_WRITE
constexpr int MADV_POPULATE_WRITE = 23;
#endif

uint64_t AllSlots(uint32_t slots)
{
    // 10 slots give 0x3FF. 64 slots need their own case, since shifting a 64-bit value by 64 is
    // undefined.
    return slots == kMaxSlots ? ~uint64_t(0) : (uint64_t(1) << slots) - 1;
}

// Maps the pages now, in one call, rather than one fault per page later; a
// kernel without the call faults them as they are written.
void Populate(void* bytes, size_t size)
{
    (void)madvise(bytes, size, MADV_POPULATE_WRITE);
}

} // namespace

CTileArena::~CTileArena()
{
    for (const auto& [base, chunk] : m_chunks)
        munmap(reinterpret_cast<void*>(base), chunk.bytes);
}

size_t CTileArena::SlotSize(size_t size)
{
    return (size + kPage - 1) / kPage * kPage;
}

// Tries chunks of 1 to 8 huge pages and takes the first that wastes at most 1/64. For 192 KB, one
// page holds 10 slots and leaves 128 KB, over the 32 KB allowed; two pages hold 21 and leave 64
// KB, just within the limit.
size_t CTileArena::ChunkSizeFor(size_t size)
{
    if (size == 0)
        return 0;
    const size_t slot = SlotSize(size);
    for (size_t pages = 1; pages <= kMaxHugePages; ++pages) {
        const size_t bytes = pages * kHugePage;
        const size_t slots = bytes / slot;
        // More pages only mean more slots, so no larger chunk can fit the masks either.
        if (slots > kMaxSlots)
            break;
        if (slots * slot >= bytes - bytes / 64)
            return bytes;
    }
    return 0;
}

uintptr_t CTileArena::MapChunk(size_t slotSize)
{
    const size_t bytes = ChunkSizeFor(slotSize);
    // A huge page more than the chunk, then trimmed to the aligned chunk
    // inside: huge pages need aligned ranges.
    const size_t mapped = bytes + kHugePage;
    void* area = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        return 0;
    const uintptr_t start = reinterpret_cast<uintptr_t>(area);
    // For a 4 MB chunk, 6 MB are mapped. If they start at 5 MB, base becomes 6 MB, and the 1 MB
    // before it and the 1 MB after 10 MB are unmapped.
    const uintptr_t base = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (base > start)
        munmap(area, base - start);
    if (start + mapped > base + bytes)
        munmap(reinterpret_cast<void*>(base + bytes), start + mapped - (base + bytes));
    const bool huge = m_nSmallPageChunks == 0;
    if (huge)
        (void)madvise(reinterpret_cast<void*>(base), bytes, MADV_HUGEPAGE);
    else
        --m_nSmallPageChunks;
    Chunk& chunk = m_chunks[base];
    chunk.huge = huge;
    chunk.bytes = bytes;
    chunk.slotSize = slotSize;
    chunk.slots = uint32_t(bytes / slotSize);
    return base;
}

void CTileArena::Open(uintptr_t base, Chunk& chunk)
{
    std::vector<uintptr_t>& open = m_open[chunk.slotSize];
    chunk.openIndex = open.size();
    open.push_back(base);
}

void CTileArena::Close(Chunk& chunk)
{
    std::vector<uintptr_t>& open = m_open[chunk.slotSize];
    const uintptr_t last = open.back();
    // The last chunk fills the gap and learns its new place, so removal needs no search. This also
    // works when the chunk is itself the last.
    open[chunk.openIndex] = last;
    m_chunks[last].openIndex = chunk.openIndex;
    open.pop_back();
}

// Drops the entry only; the caller corrects m_nKeptBytes.
void CTileArena::Forget(uintptr_t base, uint32_t slot)
{
    for (size_t i = 0; i < m_kept.size(); ++i) {
        if (m_kept[i].base == base && m_kept[i].slot == slot) {
            m_kept[i] = m_kept.back();
            m_kept.pop_back();
            return;
        }
    }
}

void* CTileArena::Take(size_t size)
{
    const size_t slotSize = SlotSize(size);
    const std::lock_guard<std::mutex> lock(m_mutex);
    uintptr_t base = 0;
    uint32_t slot = 0;
    bool populated = false;
    bool fresh = false;
    for (size_t i = 0; i < m_kept.size(); ++i) {
        if (m_kept[i].slotSize == slotSize) {
            base = m_kept[i].base;
            slot = m_kept[i].slot;
            m_kept[i] = m_kept.back();
            m_kept.pop_back();
            m_nKeptBytes -= slotSize;
            populated = true;
            break;
        }
    }
    if (!base) {
        const auto open = m_open.find(slotSize);
        if (open != m_open.end() && !open->second.empty()) {
            base = open->second.back();
            const Chunk& chunk = m_chunks[base];
            // Lowest free slot: with used 1011 of four slots this is slot 2. A listed chunk has a
            // free slot, so a bit is always found.
            slot = uint32_t(std::countr_zero(~chunk.used & AllSlots(chunk.slots)));
        }
    }
    if (!base) {
        base = MapChunk(slotSize);
        if (!base)
            return nullptr;
        fresh = true;
        Chunk& chunk = m_chunks[base];
        // A chunk of one slot is full at once and never enters the open list; the check before
        // Close matches this.
        if (chunk.slots > 1)
            Open(base, chunk);
    }
    Chunk& chunk = m_chunks[base];
    const uint64_t bit = uint64_t(1) << slot;
    chunk.used |= bit;
    chunk.kept &= ~bit;
    if (chunk.used == AllSlots(chunk.slots) && chunk.slots > 1)
        Close(chunk);
    void* bytes = reinterpret_cast<void*>(base + slot * slotSize);
    // Fresh and released pages are mapped before the caller writes them.
    if (fresh && chunk.huge) {
        const auto start = std::chrono::steady_clock::now();
        Populate(bytes, slotSize);
        // One fast mapping ends the row. After two slow ones the next 64 chunks use small pages,
        // and the one after them asks for huge pages again.
        if (std::chrono::steady_clock::now() - start <= m_slowFault) {
            m_nSlowFaults = 0;
        } else if (++m_nSlowFaults >= kSlowFaultsInARow) {
            m_nSlowFaults = 0;
            m_nSmallPageChunks = kSmallPageChunksAfterSlowFaults;
            if (chunk.bytes > kHugePage)
                (void)madvise(reinterpret_cast<void*>(base + kHugePage), chunk.bytes - kHugePage, MADV_NOHUGEPAGE);
        }
    } else if (!populated) {
        Populate(bytes, slotSize);
    }
    return bytes;
}

void CTileArena::Give(void* bytes, size_t size)
{
    const size_t slotSize = SlotSize(size);
    const uintptr_t at = reinterpret_cast<uintptr_t>(bytes);
    const std::lock_guard<std::mutex> lock(m_mutex);
    // The first chunk starting beyond the address; the one before it is the only one that can
    // contain it.
    auto found = m_chunks.upper_bound(at);
    if (found == m_chunks.begin())
        return;
    --found;
    const uintptr_t base = found->first;
    Chunk& chunk = found->second;
    if (at >= base + chunk.bytes || chunk.slotSize != slotSize)
        return;
    const auto slot = uint32_t((at - base) / slotSize);
    const uint64_t bit = uint64_t(1) << slot;
    // Read before the bit is cleared: a full chunk is not in the open list, so it must be opened
    // below, or not closed when it goes.
    const bool wasFull = chunk.used == AllSlots(chunk.slots);
    chunk.used &= ~bit;
    if (chunk.used == 0) {
        for (uint32_t k = 0; k < chunk.slots; ++k) {
            if (chunk.kept & (uint64_t(1) << k)) {
                // Kept slots count as free and do not hold the chunk. Their entries must go with
                // it, or Take would hand out unmapped memory.
                Forget(base, k);
                m_nKeptBytes -= slotSize;
            }
        }
        if (!wasFull)
            Close(chunk);
        munmap(reinterpret_cast<void*>(base), chunk.bytes);
        // Last, because chunk refers into this map entry.
        m_chunks.erase(found);
        return;
    }
    if (wasFull)
        Open(base, chunk);
    // Of 512 KB buffers four are kept and a fifth is released; a slot above 2 MB is never kept. A
    // released slot keeps its address range and gets new pages in Take.
    if (m_nKeptBytes + slotSize <= kMaxKeptBytes) {
        chunk.kept |= bit;
        m_kept.push_back(Kept{base, slotSize, slot});
        m_nKeptBytes += slotSize;
    } else {
        (void)madvise(bytes, slotSize, MADV_DONTNEED);
    }
}

size_t CTileArena::GetChunkCount() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_chunks.size();
}

size_t CTileArena::GetKeptBytes() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_nKeptBytes;
}

CTileArena& TheTileArena()
{
    // Never destroyed: buffers of globals are given back during exit.
    static CTileArena* arena = new CTileArena;
    return *arena;
}

} // namespace corvale
