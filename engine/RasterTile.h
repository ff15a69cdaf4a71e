// One tile of a raster image: its place in the image, its pixels while it is
// resident, its stored copies and its links in the tile cache's ring.
#pragma once

#include <cstdint>

#include "engine/TileBuffer.h"

namespace corvale {

class CRasterImage;

enum TileFlags : int {
    TILE_RESIDENT = 0x01,      // data in memory, tile in the ring
    TILE_IN_SOURCE = 0x02,     // the owner's tiled file holds a valid copy
    TILE_IN_SWAP = 0x04,       // the swap file holds a valid copy
    TILE_PACKED = 0x08,        // the memory copy is in the tile RLE form
    TILE_SOURCE_PACKED = 0x10, // the tiled file's copy is in the tile RLE form
    TILE_SWAP_PACKED = 0x20,   // the swap file's copy is in the tile RLE form
    TILE_CLEANING = 0x40,      // resident bytes being written to the swap file: kept unchanged
    TILE_CLEANED = 0x80,       // the swap copy was written ahead; counted when the tile is evicted
};

class CRasterTile {
public:
    CRasterTile() = default;
    // A resident tile leaves the ring and the cache's counts; its swap slots are released.
    ~CRasterTile();
    CRasterTile(const CRasterTile&) = delete;
    CRasterTile& operator=(const CRasterTile&) = delete;

    // Pixel bytes while resident (held bytes of them), else null.
    uint8_t* Data() const { return m_data.Get(); }

    int m_nFirstColumn = 0;
    int m_nFirstRow = 0;
    int m_nWidth = 0;
    int m_nRows = 0;
    int m_nStride = 0;
    CTileBuffer m_data;
    int m_nRawSize = 0;
    int m_nRleSize = 0;   // 0: not known
    int m_nHeldBytes = 0; // 0 when not resident
    int m_nSourceLength = 0;
    int m_nSourceCapacity = 0;
    int m_nFlags = 0;
    int64_t m_nSourceOffset = 0;
    int m_nFirstSwapSlot = -1;
    CRasterTile* m_pOlder = nullptr;
    CRasterTile* m_pNewer = nullptr;
    CRasterImage* m_pOwner = nullptr;
};

} // namespace corvale
