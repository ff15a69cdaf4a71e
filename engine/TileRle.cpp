/*
 * Codes a tile's bytes as run pairs and restores them. Both directions derive the passes and their
 * lengths from the depth and raw size alone, so the coded form carries no lengths or markers and
 * needs the same two values to be decoded. The byte functions pass a lambda for one pair to the
 * shared loops; the tile functions supply data, sizes and depth.
 */
#include "engine/TileRle.h"

#include <cstring>

#include "engine/RasterImage.h"
#include "engine/RasterTile.h"
#include "resources/engine/EngineStrings.h"

namespace corvale {

namespace {

size_t RoundUp4(size_t n)
{
    return (n + 3) / 4 * 4;
}

// 24-bit tiles are coded in three passes of every third byte, the others in one.
int PassCount(int bits)
{
    return bits == 24 ? 3 : 1;
}

// Bytes p, p + step, ... below rawSize.
size_t PassLength(size_t rawSize, size_t p, size_t step)
{
    // With 10 raw bytes and step 3 the passes take 4, 3 and 3 bytes. The comparison comes first
    // because the unsigned difference would wrap when p exceeds rawSize.
    return rawSize > p ? (rawSize - p + step - 1) / step : 0;
}

template <class Emit>
size_t EncodePasses(const uint8_t* raw, size_t rawSize, int bits, size_t maxRun, uint8_t* output, Emit emit)
{
    const size_t step = PassCount(bits);
    size_t out = 0;
    for (size_t p = 0; p < step; ++p) {
        const size_t n = PassLength(rawSize, p, step);
        size_t k = 0;
        while (k < n) {
            const uint8_t v = raw[p + k * step];
            size_t run = 1;
            // A run ends at maxRun, here 256, so that run - 1 fits one byte, and it never crosses
            // into the next pass.
            while (run < maxRun && k + run < n && raw[p + (k + run) * step] == v)
                ++run;
            out += emit(output ? output + out : nullptr, run, v);
            k += run;
        }
    }
    const size_t size = RoundUp4(out);
    if (output)
        std::memset(output + out, 0, size - out);
    return size;
}

// next(in, left, run, value) reads one code; false when the input is malformed.
template <class Next>
void DecodePasses(const uint8_t* input, size_t inputSize, int bits, uint8_t* raw, size_t rawSize, Next next)
{
    const size_t step = PassCount(bits);
    size_t in = 0;
    for (size_t p = 0; p < step; ++p) {
        const size_t n = PassLength(rawSize, p, step);
        size_t k = 0;
        while (k < n) {
            size_t run;
            uint8_t value;
            // The run is checked against the rest of the pass before it is written, so damaged
            // input cannot write past raw. Bytes after the last pass, such as the padding, are not
            // read.
            if (!next(input, inputSize, in, run, value) || run > n - k)
                throw IDS_FILE_BAD_DATA;
            uint8_t* at = raw + p + k * step;
            if (step == 1)
                std::memset(at, value, run);
            else
                for (size_t i = 0; i < run; ++i)
                    at[i * step] = value;
            k += run;
        }
    }
}

} // namespace

size_t RleWorstCase(size_t rawSize)
{
    // Without equal neighbours each byte costs a pair: 5 bytes give 10, rounded up to 12.
    return RoundUp4(2 * rawSize);
}

size_t RleEncodeBytes(const uint8_t* raw, size_t rawSize, int bits, uint8_t* output)
{
    return EncodePasses(raw, rawSize, bits, 256, output, [](uint8_t* out, size_t run, uint8_t v) -> size_t {
        if (out) {
            out[0] = static_cast<uint8_t>(run - 1);
            out[1] = v;
        }
        return 2;
    });
}

void RleDecodeBytes(const uint8_t* input, size_t inputSize, int bits, uint8_t* raw, size_t rawSize)
{
    DecodePasses(input, inputSize, bits, raw, rawSize,
                 [](const uint8_t* in, size_t size, size_t& at, size_t& run, uint8_t& value) {
                     // The position moves only after this test, so it stays within size and the
                     // difference cannot wrap.
                     if (size - at < 2)
                         return false;
                     run = static_cast<size_t>(in[at]) + 1;
                     value = in[at + 1];
                     at += 2;
                     return true;
                 });
}

namespace {

int TileBits(const CRasterTile& tile)
{
    return tile.m_pOwner ? tile.m_pOwner->GetBitsPerPixel() : 8;
}

} // namespace

int RleEncodeTile(const CRasterTile& tile, uint8_t* output)
{
    return static_cast<int>(RleEncodeBytes(tile.Data(), tile.m_nRawSize, TileBits(tile), output));
}

void RleDecodeTile(const CRasterTile& tile, uint8_t* output)
{
    RleDecodeBytes(tile.Data(), tile.m_nHeldBytes, TileBits(tile), output, tile.m_nRawSize);
}

} // namespace corvale
