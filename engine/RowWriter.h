// The row writers of the compositor: one resampled source row blended into one destination row, of a
// device-independent bitmap or of another image.
#pragma once

#include <cstdint>

#include "engine/BlendTable.h"

namespace corvale {

class CRasterImage;

// Where a row goes: a DIB row (its first byte) or a row of an image.
struct RowTarget {
    uint8_t* pDibRow = nullptr;
    CRasterImage* pImage = nullptr;
    int32_t nX = 0; // first destination pixel
    int32_t nY = 0; // destination image row
    // dw destination pixels, for writers that convert before storing into an image.
    uint8_t* pConversion = nullptr;
    // The destination image's current dw pixels (B, G, R), for the blending writers.
    const uint8_t* pRead = nullptr;
    // Palette entries of an indexed source (entries of its table).
    int32_t nEntries = 0;
};

// (resampled row of dw pixels, dw, blend table, target).
using RowWriter = void (*)(const uint8_t* row, int32_t dw, const uint8_t* table, const RowTarget& target);

// The table and the writer for blending the source by code (>= 0) into a destination of
// destinationBits; toImage when the destination is an image. The opacity is the source's, clamped.
BlendTable MakeBlendTable(const CRasterImage& source, int32_t destinationBits, int32_t code,
                          RowWriter& writer, bool toImage);

} // namespace corvale
