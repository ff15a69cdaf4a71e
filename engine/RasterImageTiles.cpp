/*
 * Brings a tile's pixels into memory on demand, from the swap file, the image's tiled file or
 * blank fill, and hands out pointers to them. Readers of a tile never stored get shared blank
 * bytes; writers get a resident, expanded tile whose stored copies no longer count. The reduced
 * copies are built on first request and dropped by the next write lock.
 */
#include <cstring>

#include "engine/RasterImage.h"
#include "engine/ReducedCopies.h"
#include "engine/TileCache.h"
#include "resources/engine/EngineStrings.h"

namespace corvale {

namespace {

constexpr int kStored = TILE_RESIDENT | TILE_IN_SWAP | TILE_IN_SOURCE;

} // namespace

uint8_t* CRasterImage::LockTile(CRasterTile* tile)
{
    if (tile->m_nFlags & TILE_RESIDENT) {
        theTileCache.MoveToHead(tile);
    } else if (tile->m_nFlags & TILE_IN_SWAP) {
        theTileCache.SwapIn(tile);
    } else if (tile->m_nFlags & TILE_IN_SOURCE) {
        ReadTileFromSource(tile);
    } else {
        theTileCache.MakeRoom(uint64_t(tile->m_nRawSize));
        CTileBuffer data(size_t(tile->m_nRawSize));
        std::memset(data.Get(), BlankFill(), data.Size());
        tile->m_data = std::move(data);
        tile->m_nFlags = TILE_RESIDENT;
        tile->m_nHeldBytes = tile->m_nRawSize;
        theTileCache.LinkAtHead(tile);
    }
    // Tested after all the loads, because a stored copy can arrive packed and callers index plain
    // rows.
    if (tile->m_nFlags & TILE_PACKED)
        theTileCache.ExpandTile(tile);
    return tile->Data();
}

// Gives the bytes as held, possibly still packed, so callers must look at TILE_PACKED; a tile
// never stored yields null and is not created.
const uint8_t* CRasterImage::PeekTile(CRasterTile* tile)
{
    if (tile->m_nFlags & TILE_RESIDENT)
        return tile->Data();
    if (tile->m_nFlags & TILE_IN_SWAP) {
        theTileCache.SwapIn(tile);
        return tile->Data();
    }
    if (tile->m_nFlags & TILE_IN_SOURCE) {
        ReadTileFromSource(tile);
        return tile->Data();
    }
    return nullptr;
}

void CRasterImage::ReadTileFromSource(CRasterTile* tile)
{
    const int n = tile->m_nSourceLength;
    const bool packed = tile->m_nFlags & TILE_SOURCE_PACKED;
    if (n < 1 || !CTileCache::StoredCopyFits(*tile, n, packed))
        throw IDS_FILE_BAD_DATA;
    if (!m_pReader)
        throw CFileException(CFileException::invalidFile, m_strDirectory + m_strName, -1);
    theTileCache.MakeRoom(uint64_t(n));
    m_pReadBuffer.Free();
    m_pReadBuffer = CTileBuffer(size_t(n));
    try {
        m_pReader->ReadTileBytes(uint64_t(tile->m_nSourceOffset), m_pReadBuffer.Get(), size_t(n));
    } catch (...) {
        // The tile's flags are untouched at this point, so a later lock can try the read again.
        m_pReadBuffer.Free();
        throw;
    }
    theTileCache.AdoptStoredCopy(tile, std::move(m_pReadBuffer), n, packed);
}

const uint8_t* CRasterImage::LockTileForRead(CRasterTile* tile)
{
    // A tile never stored reads as blank without memory of its own or a swap write.
    if (!(tile->m_nFlags & kStored))
        return theTileCache.BlankBytes(size_t(tile->m_nRawSize), BlankFill());
    return LockTile(tile);
}

uint8_t* CRasterImage::LockTileForWrite(CRasterTile* tile)
{
    uint8_t* data = LockTile(tile);
    // A tile being written to the swap file must not change, so this wait has to come before the
    // caller gets the pointer.
    theTileCache.AwaitCleaning(tile);
    m_pReducedCopies.reset();
    // After the lock: making the tile resident may set the size of its packed copy.
    tile->m_nRleSize = 0;
    // The stored copies go stale with the coming write; still flagged, they would bring the old
    // pixels back after an eviction.
    tile->m_nFlags &= ~(TILE_IN_SOURCE | TILE_IN_SWAP);
    m_bModified = 1;
    return data;
}

CReducedCopies& CRasterImage::GetReducedCopies()
{
    if (!m_pReducedCopies)
        m_pReducedCopies = std::make_unique<CReducedCopies>(*this);
    return *m_pReducedCopies;
}

void CRasterImage::FreeStorage()
{
    for (int k = 0; k < 2; ++k) {
        m_maskList[k].clear();
        m_maskList[k].shrink_to_fit();
        m_nMaskCount[k] = 0;
    }
    m_pReadBuffer.Free();
    m_pReducedCopies.reset();
    m_pTiles.reset();
    m_pPreview.reset();
}

} // namespace corvale
