/*
 * Takes a tile being destroyed out of the shared cache, unlinking it only if it holds bytes.
 */
#include "engine/RasterTile.h"

#include "engine/TileCache.h"

namespace corvale {

CRasterTile::~CRasterTile()
{
    if (m_nHeldBytes != 0)
        theTileCache.Unlink(this);
    theTileCache.FreeSlots(this);
}

} // namespace corvale
