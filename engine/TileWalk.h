// Visiting an image tile by tile in the order of its tile array, so that an
// operation that treats every pixel on its own reads and writes each tile once,
// however small the memory budget.
#pragma once

#include "engine/RasterImage.h"

namespace corvale {

// tileStart(index) before each tile, then rowPart(y, x, count) for each of its
// rows: the part of image row y that lies in the tile.
template <class TileStart, class RowPart>
void WalkTilesInOrder(CRasterImage& image, TileStart tileStart, RowPart rowPart)
{
    const int d = image.GetRowInterleave();
    const int count = image.GetTileCount();
    for (int i = 0; i < count; ++i) {
        const CRasterTile& tile = image.GetTile(i);
        tileStart(i);
        for (int k = 0; k < tile.m_nRows; ++k)
            rowPart(tile.m_nFirstRow + k * d, tile.m_nFirstColumn, tile.m_nWidth);
    }
}

// row(y) for every image row, one tile row after the other, so that whole-row
// work keeps only one tile row of the image in use at a time.
template <class Row> void WalkRowsByTileRow(CRasterImage& image, Row row)
{
    const int d = image.GetRowInterleave();
    for (int t = 0; t < image.GetTileRows(); ++t) {
        const CRasterTile& tile = image.GetTile(t * image.GetTilesAcross());
        for (int k = 0; k < tile.m_nRows; ++k)
            row(tile.m_nFirstRow + k * d);
    }
}

} // namespace corvale
