/*
 * Sums the raw sizes of the tiles an operation touches and compares the total with the cache's
 * budget. A tile counts at its full raw size even while it is held packed or lies in the swap
 * file. The check only informs: it evicts nothing and stops nothing, and the caller may go on
 * after a false answer.
 */
#include "engine/WorkingSet.h"

#include <algorithm>

#include "engine/EngineHost.h"
#include "engine/TileCache.h"
#include "platform/StringTable.h"
#include "resources/engine/EngineStrings.h"

namespace corvale {

namespace {

uint64_t TileBytes(CRasterImage& image, int tileRow, int firstColumn, int lastColumn)
{
    uint64_t bytes = 0;
    for (int c = firstColumn; c <= lastColumn; ++c)
        bytes += uint64_t(image.GetTile(tileRow * image.GetTilesAcross() + c).m_nRawSize);
    return bytes;
}

} // namespace

uint64_t BandBytes(CRasterImage& image)
{
    uint64_t bytes = 0;
    // An image with fewer tile rows than the interleave has only a partial band.
    const int rows = std::min(image.GetRowInterleave(), image.GetTileRows());
    for (int t = 0; t < rows; ++t)
        bytes += TileBytes(image, t, 0, image.GetTilesAcross() - 1);
    return bytes;
}

uint64_t TileRowBytes(CRasterImage& image)
{
    return image.GetTileRows() > 0 ? TileBytes(image, 0, 0, image.GetTilesAcross() - 1) : 0;
}

uint64_t TileColumnBytes(CRasterImage& image, int x)
{
    if (image.GetTileCount() == 0)
        return 0;
    // A column outside the image counts as the nearest one.
    const int column = std::clamp(x / image.GetTileWidth(), 0, image.GetTilesAcross() - 1);
    uint64_t bytes = 0;
    for (int t = 0; t < image.GetTileRows(); ++t)
        bytes += TileBytes(image, t, column, column);
    return bytes;
}

uint64_t RectTileBytes(CRasterImage& image, int left, int top, int right, int bottom)
{
    if (image.GetTileCount() == 0 || right < left || bottom < top)
        return 0;
    const int first = left / image.GetTileWidth();
    const int last = std::min(right / image.GetTileWidth(), image.GetTilesAcross() - 1);
    // Each band the rows cross holds them in up to interleave tile rows.
    const int d = image.GetRowInterleave();
    // With interleave 2 and tile height 64 a band has 128 rows, so image rows 100 to 130 cross
    // bands 0 and 1 and count tile rows 0 to 3.
    const int bandRows = d * image.GetTileHeight();
    uint64_t bytes = 0;
    for (int band = top / bandRows; band <= bottom / bandRows; ++band)
        for (int r = 0; r < d; ++r) {
            const int t = band * d + r;
            if (t < image.GetTileRows())
                bytes += TileBytes(image, t, first, last);
        }
    return bytes;
}

bool CheckWorkingSet(uint64_t bytes)
{
    const uint64_t limit = theTileCache.GetLimit();
    const uint64_t reserve = theTileCache.GetReserve();
    // A reserve at or above the limit leaves a budget of 0 instead of wrapping to a huge one.
    const uint64_t budget = limit > reserve ? limit - reserve : 0;
    if (bytes <= budget)
        return true;
    RegisterEngineStrings();
    EngineHost().ShowMessage(LoadString(IDS_WORKING_SET_TOO_LARGE));
    return false;
}

} // namespace corvale
