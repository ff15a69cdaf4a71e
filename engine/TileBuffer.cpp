#include "engine/TileBuffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <mutex>
#include <utility>

#include "engine/TileArena.h"
#include "platform/Exceptions.h"

namespace corvale {

namespace {

// Below this size a buffer comes from the heap. The sanitizer build keeps every
// buffer on the heap, where its leak check can see it.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kMapThreshold = SIZE_MAX;
#else
constexpr size_t kMapThreshold = 64 * 1024;
#endif

// Mapped buffers freed lately, kept for the next buffer of the same size: a tile
// evicted to make room for another of its image gives its pages to it instead
// of the system, saving the unmapping, the page faults and the zeroing. Few and
// small, so that resident memory still follows the budget.
class CFreedBuffers {
public:
    void* Take(size_t size)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (size_t i = 0; i < m_nCount; ++i) {
            if (m_held[i].size == size) {
                void* bytes = m_held[i].bytes;
                m_nBytes -= size;
                m_held[i] = m_held[--m_nCount];
                return bytes;
            }
        }
        return nullptr;
    }
    // False when there is no room: the caller unmaps the buffer.
    bool Keep(void* bytes, size_t size)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_nCount == kMaxBuffers || m_nBytes + size > kMaxBytes)
            return false;
        m_held[m_nCount++] = Held{bytes, size};
        m_nBytes += size;
        return true;
    }
    ~CFreedBuffers()
    {
        for (size_t i = 0; i < m_nCount; ++i)
            munmap(m_held[i].bytes, m_held[i].size);
    }

private:
    static constexpr size_t kMaxBuffers = 4;
    static constexpr size_t kMaxBytes = 2 * 1024 * 1024;
    struct Held {
        void* bytes;
        size_t size;
    };
    std::mutex m_mutex;
    Held m_held[kMaxBuffers] = {};
    size_t m_nCount = 0;
    size_t m_nBytes = 0;
};

CFreedBuffers& FreedBuffers()
{
    static CFreedBuffers freed;
    return freed;
}

} // namespace

CTileBuffer::CTileBuffer(size_t size)
{
    if (size == 0)
        return;
    void* bytes = nullptr;
    if (size >= kMapThreshold && CTileArena::Serves(size)) {
        bytes = TheTileArena().Take(size);
        m_eKind = bytes ? kArena : kHeap;
    } else if (size >= kMapThreshold) {
        bytes = FreedBuffers().Take(size);
        // Every page of a tile is written at once: mapped in one call, not one fault each.
        if (!bytes)
            bytes = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        // Out of mappings (not of memory) the heap still serves.
        if (bytes == MAP_FAILED)
            bytes = nullptr;
        m_eKind = bytes ? kMapped : kHeap;
    }
    if (!bytes)
        bytes = std::malloc(size);
    if (!bytes)
        throw CMemoryException();
    m_pBytes = static_cast<uint8_t*>(bytes);
    m_nSize = size;
}

CTileBuffer::CTileBuffer(CTileBuffer&& other) noexcept
    : m_pBytes(std::exchange(other.m_pBytes, nullptr)), m_nSize(std::exchange(other.m_nSize, 0)),
      m_eKind(std::exchange(other.m_eKind, kHeap))
{
}

CTileBuffer& CTileBuffer::operator=(CTileBuffer&& other) noexcept
{
    if (this != &other) {
        Free();
        m_pBytes = std::exchange(other.m_pBytes, nullptr);
        m_nSize = std::exchange(other.m_nSize, 0);
        m_eKind = std::exchange(other.m_eKind, kHeap);
    }
    return *this;
}

void CTileBuffer::Free()
{
    if (!m_pBytes)
        return;
    switch (m_eKind) {
    case kArena:
        TheTileArena().Give(m_pBytes, m_nSize);
        break;
    case kMapped:
        if (!FreedBuffers().Keep(m_pBytes, m_nSize))
            munmap(m_pBytes, m_nSize);
        break;
    case kHeap:
        std::free(m_pBytes);
        break;
    }
    m_pBytes = nullptr;
    m_nSize = 0;
    m_eKind = kHeap;
}

} // namespace corvale
