// The tiles an operation keeps in use at once, against the memory budget of
// the tile cache. An operation whose working set does not fit still gives its
// pixels, but through the swap file, many times slower; it says so first.
#pragma once

#include <cstdint>

#include "engine/RasterImage.h"

namespace corvale {

// Bytes of the tiles of one band (interleave x tiles across): what whole-row work
// in row order keeps in use.
uint64_t BandBytes(CRasterImage& image);
// Bytes of one tile row: what whole-row work in tile-row order keeps in use.
uint64_t TileRowBytes(CRasterImage& image);
// Bytes of the tiles of the tile column holding image column x: what column work keeps in use.
uint64_t TileColumnBytes(CRasterImage& image, int x);
// Bytes of the tiles that the rectangle (inclusive corners, inside the image) touches.
uint64_t RectTileBytes(CRasterImage& image, int left, int top, int right, int bottom);

// Tells the user when bytes do not fit the budget; answers whether they fit.
bool CheckWorkingSet(uint64_t bytes);

} // namespace corvale
