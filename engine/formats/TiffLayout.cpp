/*
 * Computes the strip sizes and file offsets of a TIFF file to be written, each offset building on
 * the one before.
 */
#include "engine/formats/TiffLayout.h"

#include <algorithm>

namespace corvale {

uint64_t TiffLayout::StripRows(uint64_t strip, uint32_t height) const
{
    // strip must be below strips, or height - first wraps. With 100 rows in strips of 30, strip 3
    // gets the last 10.
    const uint64_t first = strip * rowsPerStrip;
    return std::min<uint64_t>(rowsPerStrip, height - first);
}

TiffLayout MakeTiffLayout(uint32_t width, uint32_t height, int bits, bool colorMap, bool trailer)
{
    TiffLayout t;
    t.rowBytes = static_cast<uint32_t>((uint64_t(bits) * width + 7) / 8);
    t.rowsPerStrip = std::max<uint32_t>(1, kTiffStripBytes / std::max<uint32_t>(1, t.rowBytes));
    t.strips = height == 0 ? 0 : (uint64_t(height) - 1) / t.rowsPerStrip + 1;
    t.entries = 15 + (colorMap ? 1 : 0) + (trailer ? 1 : 0);
    // 8 header bytes, 2 for the entry count, 12 per entry and 4 for the next directory offset: 15
    // entries give 194.
    t.xResolution = 12 * t.entries + 14;
    t.yResolution = t.xResolution + 8;
    t.values = t.yResolution + 8;
    t.stripTables = t.values + (bits == 24 ? 6 : 0) + (colorMap ? 1536 : 0);
    // The tables take two 4-byte numbers per strip; a single strip needs none.
    t.firstStrip = t.stripTables + (t.strips > 1 ? 8 * t.strips : 0);
    return t;
}

} // namespace corvale
