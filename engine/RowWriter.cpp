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
    for (int32_t i = 0; i < dw; ++i, out += 3) {
        const uint8_t* entry = table + size_t(row[i]) * 4;
        out[0] = entry[0];
        out[1] = entry[1];
        out[2] = entry[2];
    }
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
        const uint8_t* entry = table + size_t(row[i]) * 768;
        out[0] = entry[dest[0]];
        out[1] = entry[256 + dest[1]];
        out[2] = entry[512 + dest[2]];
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
    } else {
        writer = toImage ? BlendIndexedToImage : BlendIndexedToDib;
    }
    return BuildBlendTable(bits, palette, source.GetPaletteSize(), destinationBits, code, source.m_nOpacity);
}

} // namespace corvale
