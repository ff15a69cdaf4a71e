// The tile run-length form: pairs (n - 1, v) over the raw bytes, for 24-bit
// tiles in three passes over the bytes at offsets p, p + 3, ...; sizes are
// rounded up to a multiple of 4.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvale {

class CRasterTile;

// Size of the coded form of rawSize bytes; writes it when output is not null.
size_t RleEncodeBytes(const uint8_t* raw, size_t rawSize, int bits, uint8_t* output);
// Decodes input into exactly rawSize bytes; input that ends before the output
// is full or runs that pass its end raise IDS_FILE_BAD_DATA.
void RleDecodeBytes(const uint8_t* input, size_t inputSize, int bits, uint8_t* raw, size_t rawSize);
// The largest coded size of rawSize bytes.
size_t RleWorstCase(size_t rawSize);

// On a resident raw tile of a 1-, 8- or 24-bit owner.
int RleEncodeTile(const CRasterTile& tile, uint8_t* output);
// From the tile's held bytes into raw size bytes of output.
void RleDecodeTile(const CRasterTile& tile, uint8_t* output);

} // namespace corvale
