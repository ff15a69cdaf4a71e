#include "engine/RowWriter.h"

#include <algorithm>
#include <cstring>

#include "engine/RasterImage.h"

namespace corvale {

namespace {

void CopyToImage(const uint8_t* row, int32_t dw, const uint8_t*, const RowTarget& t)
{
    t.pImage->PutRowSpan(row, t.nY, t.nX, dw);
}

void Copy24(const uint8_t* row, int32_t dw, const uint8_t*, const RowTarget& t)
{
    std::memcpy(t.pDibRow + size_t(t.nX) * 3, row, size_t(dw) * 3);
}

void Copy8(const uint8_t* row, int32_t dw, const uint8_t*, const RowTarget& t)
{
    std::memcpy(t.pDibRow + t.nX, row, size_t(dw));
}

// Pixel i goes to bit 7 - ((dx + i) mod 8) of byte (dx + i) div 8; the other bits stay.
void Copy1(const uint8_t* row, int32_t dw, const uint8_t*, const RowTarget& t)
{
    uint8_t* out = t.pDibRow + t.nX / 8;
    int bit = 7 - t.nX % 8;
    int32_t i = 0;
    // Up to the first whole byte, bit by bit.
    for (; i < dw && bit != 7; ++i) {
        *out = uint8_t(row[i] ? (*out | (1 << bit)) : (*out & ~(1 << bit)));
        if (--bit < 0) {
            bit = 7;
            ++out;
        }
    }
    for (; i + 8 <= dw; i += 8, ++out) {
        uint8_t b = 0;
        for (int k = 0; k < 8; ++k)
            b = uint8_t((b << 1) | (row[i + k] ? 1 : 0));
        *out = b;
    }
    for (bit = 7; i < dw; ++i, --bit)
        *out = uint8_t(row[i] ? (*out | (1 << bit)) : (*out & ~(1 << bit)));
}

void LightenBytes(uint8_t* out, const uint8_t* row, int32_t dw, const uint8_t* table)
{
    for (size_t i = 0, n = size_t(dw) * 3; i < n; ++i)
        out[i] = table[row[i]];
}

void LightenToImage(const uint8_t* row, int32_t dw, const uint8_t* table, const RowTarget& t)
{
    LightenBytes(t.pConversion, row, dw, table);
    t.pImage->PutRowSpan(t.pConversion, t.nY, t.nX, dw);
}

void LightenToDib(const uint8_t* row, int32_t dw, const uint8_t* table, const RowTarget& t)
{
    LightenBytes(t.pDibRow + size_t(t.nX) * 3, row, dw, table);
}

void PaletteBytes(uint8_t* out, const uint8_t* row, int32_t dw, const uint8_t* table)
{
    if (dw <= 0)
        return;
    // Four bytes at a time; the fourth lands on the next pixel, which overwrites it, so only the last
    // pixel is stored byte by byte and nothing past the row changes.
    for (int32_t i = 0; i < dw - 1; ++i, out += 3)
        std::memcpy(out, table + size_t(row[i]) * 4, 4);
    const uint8_t* entry = table + size_t(row[dw - 1]) * 4;
    out[0] = entry[0];
    out[1] = entry[1];
    out[2] = entry[2];
}

void PaletteToImage(const uint8_t* row, int32_t dw, const uint8_t* table, const RowTarget& t)
{
    PaletteBytes(t.pConversion, row, dw, table);
    t.pImage->PutRowSpan(t.pConversion, t.nY, t.nX, dw);
}

void PaletteToDib(const uint8_t* row, int32_t dw, const uint8_t* table, const RowTarget& t)
{
    PaletteBytes(t.pDibRow + size_t(t.nX) * 3, row, dw, table);
}

// out may be dest itself.
void Blend24Bytes(uint8_t* out, const uint8_t* row, const uint8_t* dest, int32_t dw, const uint8_t* table)
{
    for (size_t i = 0, n = size_t(dw) * 3; i < n; ++i)
        out[i] = table[size_t(row[i]) * 256 + dest[i]];
}

void Blend24ToImage(const uint8_t* row, int32_t dw, const uint8_t* table, const RowTarget& t)
{
    Blend24Bytes(t.pConversion, row, t.pRead, dw, table);
    t.pImage->PutRowSpan(t.pConversion, t.nY, t.nX, dw);
}

void Blend24ToDib(const uint8_t* row, int32_t dw, const uint8_t* table, const RowTarget& t)
{
    uint8_t* dib = t.pDibRow + size_t(t.nX) * 3;
    Blend24Bytes(dib, row, dib, dw, table);
}

void BlendIndexedBytes(uint8_t* out, const uint8_t* row, const uint8_t* dest, int32_t dw,
                       const uint8_t* table)
{
    for (int32_t i = 0; i < dw; ++i, out += 3, dest += 3) {
        // Read everything first: out may be dest itself.
        const uint8_t* entry = table + size_t(row[i]) * 768;
        const uint8_t b = entry[dest[0]];
        const uint8_t g = entry[256 + dest[1]];
        const uint8_t r = entry[512 + dest[2]];
        out[0] = b;
        out[1] = g;
        out[2] = r;
    }
}

// d - k where d > k, else 0, sixteen bytes at a time.
void SubtractSaturated(uint8_t* d, const uint8_t* k, size_t n)
{
    using Bytes16 = uint8_t __attribute__((vector_size(16)));
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        Bytes16 dv;
        Bytes16 kv;
        std::memcpy(&dv, d + i, 16);
        std::memcpy(&kv, k + i, 16);
        const Bytes16 keep = reinterpret_cast<Bytes16>(dv > kv);
        dv = (dv - kv) & keep;
        std::memcpy(d + i, &dv, 16);
    }
    for (; i < n; ++i)
        d[i] = uint8_t(d[i] > k[i] ? d[i] - k[i] : 0);
}

// Code 2 into a DIB: entry e, channel ch of the table maps d to max(0, d - k) with k = 255 - T[255], so
// the row is done as the k of each pixel gathered, then a saturating subtraction over whole chunks.
void SubtractIndexedToDib(const uint8_t* row, int32_t dw, const uint8_t* table, const RowTarget& t)
{
    uint32_t entryK[256];
    for (int32_t e = 0; e < t.nEntries; ++e) {
        const uint8_t* entry = table + size_t(e) * 768;
        entryK[e] =
            uint32_t(255 - entry[255]) | uint32_t(255 - entry[511]) << 8 | uint32_t(255 - entry[767]) << 16;
    }
    constexpr int32_t kChunk = 256;
    uint8_t k[kChunk * 3 + 1];
    uint8_t* dib = t.pDibRow + size_t(t.nX) * 3;
    for (int32_t first = 0; first < dw; first += kChunk) {
        const int32_t n = std::min(kChunk, dw - first);
        for (int32_t i = 0; i < n; ++i)
            std::memcpy(k + i * 3, &entryK[row[first + i]], 4); // the fourth byte is the next pixel's
        SubtractSaturated(dib + size_t(first) * 3, k, size_t(n) * 3);
    }
}

void BlendIndexedToImage(const uint8_t* row, int32_t dw, const uint8_t* table, const RowTarget& t)
{
    BlendIndexedBytes(t.pConversion, row, t.pRead, dw, table);
    t.pImage->PutRowSpan(t.pConversion, t.nY, t.nX, dw);
}

void BlendIndexedToDib(const uint8_t* row, int32_t dw, const uint8_t* table, const RowTarget& t)
{
    uint8_t* dib = t.pDibRow + size_t(t.nX) * 3;
    BlendIndexedBytes(dib, row, dib, dw, table);
}

} // namespace

BlendTable MakeBlendTable(const CRasterImage& source, int32_t destinationBits, int32_t code,
                          RowWriter& writer, bool toImage)
{
    const int32_t bits = source.GetBitsPerPixel();
    const int32_t blend = std::min<int32_t>(code, BlendAlpha);
    const auto* palette = reinterpret_cast<const uint8_t*>(source.m_pPalette);
    if (blend == BlendCopy && bits == destinationBits) {
        if (toImage)
            writer = CopyToImage;
        else
            writer = bits == 24 ? Copy24 : bits == 8 ? Copy8 : Copy1;
    } else if (blend <= BlendOnWhite) {
        if (bits == 24)
            writer = toImage ? LightenToImage : LightenToDib;
        else
            writer = toImage ? PaletteToImage : PaletteToDib;
    } else if (bits == 24) {
        writer = toImage ? Blend24ToImage : Blend24ToDib;
    } else if (toImage) {
        writer = BlendIndexedToImage;
    } else {
        writer = blend == BlendSubtractSource ? SubtractIndexedToDib : BlendIndexedToDib;
    }
    return BuildBlendTable(bits, palette, source.GetPaletteSize(), destinationBits, code, source.m_nOpacity);
}

} // namespace corvale
