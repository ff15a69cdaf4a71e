// Tile buffers carved from chunks of whole 2 MB huge pages, which the kernel
// may back with huge pages: one fault and one page-table entry per 2 MB
// instead of one per 4 KB, so making a large image resident costs a fraction
// of mapping each tile by itself. Memory goes back as tiles go: a chunk without buffers is unmapped,
// the pages of a freed buffer in a chunk still in use are released, and only
// a few lately freed buffers keep their pages for the next buffer of their size.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace corvale {

class CTileArena {
public:
    static constexpr size_t kHugePage = size_t(2) << 20;
    // Bytes of freed buffers kept populated at most.
    static constexpr size_t kMaxKeptBytes = size_t(2) << 20;

    CTileArena() = default;
    // Unmaps every chunk; buffers still taken must not be used afterwards.
    ~CTileArena();
    CTileArena(const CTileArena&) = delete;
    CTileArena& operator=(const CTileArena&) = delete;

    // Whether buffers of this size come from chunks: sizes whose slots (whole
    // pages) fill a chunk of at most 8 huge pages to within 1/64 of it.
    static bool Serves(size_t size) { return ChunkSizeFor(size) != 0; }
    // A buffer of size bytes (Serves(size)), its pages mapped and writable;
    // null when no chunk can be mapped.
    void* Take(size_t size);
    // Gives back a buffer that Take answered for this size.
    void Give(void* bytes, size_t size);

    size_t GetChunkCount() const;
    size_t GetKeptBytes() const;
    // First huge pages of chunks that take longer than this to map, twice in a
    // row (their memory is cold, as on a virtual machine whose host took back
    // the free memory), make the next chunks use small pages, which such a
    // machine maps faster. Tests set 0.
    void SetSlowHugePageFault(std::chrono::nanoseconds limit) { m_slowFault = limit; }

private:
    struct Chunk {
        size_t bytes = 0;
        size_t slotSize = 0;
        uint32_t slots = 0;
        uint64_t used = 0;    // bit per slot taken
        uint64_t kept = 0;    // bit per free slot whose pages are still there
        size_t openIndex = 0; // place in its size's list of chunks with free slots
        bool huge = false;    // asked for huge pages
    };
    struct Kept {
        uintptr_t base;
        size_t slotSize;
        uint32_t slot;
    };

    static size_t SlotSize(size_t size);
    // Bytes of the chunks for buffers of this size, 0 for none.
    static size_t ChunkSizeFor(size_t size);
    uintptr_t MapChunk(size_t slotSize);
    void Open(uintptr_t base, Chunk& chunk);
    void Close(Chunk& chunk);
    void Forget(uintptr_t base, uint32_t slot);

    mutable std::mutex m_mutex;
    std::map<uintptr_t, Chunk> m_chunks; // by first address
    // Per slot size, the chunks with at least one free slot.
    std::unordered_map<size_t, std::vector<uintptr_t>> m_open;
    std::vector<Kept> m_kept;
    size_t m_nKeptBytes = 0;
    std::chrono::nanoseconds m_slowFault = std::chrono::milliseconds(3);
    int m_nSlowFaults = 0;         // slow first huge pages in a row
    size_t m_nSmallPageChunks = 0; // chunks still to map with small pages after slow faults
};

// The arena of every tile buffer.
CTileArena& TheTileArena();

} // namespace corvale
