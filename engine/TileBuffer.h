// Owned pixel memory of one tile. Large buffers come from the tile arena or
// are mapped directly, so that freeing a tile really gives its pages back to
// the system and the resident memory follows the tile budget instead of the
// heap's high-water mark.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvale {

class CTileBuffer {
public:
    CTileBuffer() = default;
    // Uninitialised bytes; CMemoryException when memory runs out.
    explicit CTileBuffer(size_t size);
    ~CTileBuffer() { Free(); }
    CTileBuffer(const CTileBuffer&) = delete;
    CTileBuffer& operator=(const CTileBuffer&) = delete;
    CTileBuffer(CTileBuffer&& other) noexcept;
    CTileBuffer& operator=(CTileBuffer&& other) noexcept;

    uint8_t* Get() const { return m_pBytes; }
    size_t Size() const { return m_nSize; }
    explicit operator bool() const { return m_pBytes != nullptr; }
    void Free();

private:
    uint8_t* m_pBytes = nullptr;
    size_t m_nSize = 0;
    enum Kind : uint8_t { kHeap, kMapped, kArena };
    Kind m_eKind = kHeap;
};

} // namespace corvale
