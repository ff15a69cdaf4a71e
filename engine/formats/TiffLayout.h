// Where everything goes in a TIFF file as this program writes it: header,
// one directory, resolutions, BitsPerSample or colour map, the strip tables,
// then the strips and the trailer group.
#pragma once

#include <cstdint>

namespace corvale {

// Rows of one strip hold about this many bytes.
inline constexpr uint32_t kTiffStripBytes = 30720;

struct TiffLayout {
    uint32_t rowBytes = 0;     // R = (bits x width + 7) / 8, no padding
    uint32_t rowsPerStrip = 0; // 30720 / R, at least 1
    uint64_t strips = 0;       // S
    uint32_t entries = 0;      // N
    uint64_t xResolution = 0;  // offset of {resolution, 1}
    uint64_t yResolution = 0;
    uint64_t values = 0;      // offset of BitsPerSample {8, 8, 8} or the colour map
    uint64_t stripTables = 0; // offset of the strip offsets, then the byte counts (S > 1)
    uint64_t firstStrip = 0;  // H

    uint64_t PixelBytes(uint32_t height) const { return uint64_t(rowBytes) * height; }
    uint64_t StripRows(uint64_t strip, uint32_t height) const;
};

TiffLayout MakeTiffLayout(uint32_t width, uint32_t height, int bits, bool colorMap, bool trailer);

} // namespace corvale
