// The row writers of the compositor: one resampled source row blended into one destination row, of a
// device-independent bitmap or of another image.
#pragma once

#include <cstdint>
#include <vector>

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
    // The source's opacity, 0..100.
    int32_t nOpacity = 100;
};

// (resampled row of dw pixels, dw, blend table, target).
using RowWriter = void (*)(const uint8_t* row, int32_t dw, const uint8_t* table, const RowTarget& target);

// The colours of a table of up to 16 entries (4 bytes B, G, R, reserved each) two pixels at a time:
// entry a | b << 4 holds the colour of a, then that of b, in its low 6 bytes.
using ColourPairs = std::vector<uint64_t>;
ColourPairs MakeColourPairs(const uint8_t* table, int32_t entries);

// dw pixels of up to four one-bit rows (bytes 0 or 1) composed: pixel i is the colour of the table's
// entry whose bit l is row l's pixel i, stored as B, G, R, two pixels per lookup.
void CombinedRow(uint8_t* out, const uint8_t* const* rows, int count, int32_t dw, const ColourPairs& pairs,
                 const uint8_t* table);

// The table and the writer for blending the source by code (>= 0) into a destination of
// destinationBits; toImage when the destination is an image. The opacity is the source's, clamped;
// the writers of a 24-bit source take it from the target.
BlendTable MakeBlendTable(const CRasterImage& source, int32_t destinationBits, int32_t code,
                          RowWriter& writer, bool toImage);

} // namespace corvale
