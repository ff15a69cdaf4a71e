#include "engine/TileBuffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <utility>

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

} // namespace

CTileBuffer::CTileBuffer(size_t size)
{
    if (size == 0)
        return;
    void* bytes = nullptr;
    if (size >= kMapThreshold) {
        bytes = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // Out of mappings (not of memory) the heap still serves.
        m_bMapped = bytes != MAP_FAILED;
        if (!m_bMapped)
            bytes = nullptr;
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
      m_bMapped(std::exchange(other.m_bMapped, false))
{
}

CTileBuffer& CTileBuffer::operator=(CTileBuffer&& other) noexcept
{
    if (this != &other) {
        Free();
        m_pBytes = std::exchange(other.m_pBytes, nullptr);
        m_nSize = std::exchange(other.m_nSize, 0);
        m_bMapped = std::exchange(other.m_bMapped, false);
    }
    return *this;
}

void CTileBuffer::Free()
{
    if (!m_pBytes)
        return;
    if (m_bMapped)
        munmap(m_pBytes, m_nSize);
    else
        std::free(m_pBytes);
    m_pBytes = nullptr;
    m_nSize = 0;
    m_bMapped = false;
}

} // namespace corvale
