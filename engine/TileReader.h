// What an image needs of the open tiled file that backs its tiles.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvale {

class ITileReader {
public:
    virtual ~ITileReader() = default;

    // Reads exactly count bytes at offset of the open file; a failure or a
    // short read raises CFileException.
    virtual void ReadTileBytes(uint64_t offset, void* buffer, size_t count) = 0;
    // Releases the buffers of the load; the file stays open.
    virtual void FreeBuffers() = 0;
};

} // namespace corvale
