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

// The lighten and blend writers of 24-bit sources compute the code's formula on whole rows.
void LightenToImage(const uint8_t* row, int32_t dw, const uint8_t*, const RowTarget& t)
{
    BlendBytes(BlendOnWhite, t.nOpacity, row, row, t.pConversion, size_t(dw) * 3);
    t.pImage->PutRowSpan(t.pConversion, t.nY, t.nX, dw);
}

void LightenToDib(const uint8_t* row, int32_t dw, const uint8_t*, const RowTarget& t)
{
    BlendBytes(BlendOnWhite, t.nOpacity, row, row, t.pDibRow + size_t(t.nX) * 3, size_t(dw) * 3);
}

// For a two-colour source: entry e holds four pixels whose indices are the bits of e (first pixel
// lowest), their colours at bytes 3p to 3p + 2 of p = 0 to 3, so that four pixels take one store.
using QuadTable = uint8_t[16][16];

template <class Channel> void BuildQuads(QuadTable& quads, Channel channel)
{
    for (int e = 0; e < 16; ++e) {
        for (int p = 0; p < 4; ++p) {
            for (int ch = 0; ch < 3; ++ch)
                quads[e][p * 3 + ch] = channel((e >> p) & 1, ch);
        }
        for (int b = 12; b < 16; ++b)
            quads[e][b] = 0;
    }
}

// The quad entry of four pixels of a two-colour row (indices 0 and 1).
unsigned QuadIndex(const uint8_t* row)
{
    return (row[0] & 1u) | (row[1] & 1u) << 1 | (row[2] & 1u) << 2 | (row[3] & 1u) << 3;
}

void PaletteBytes(uint8_t* out, const uint8_t* row, int32_t dw, const uint8_t* table, int32_t entries)
{
    if (dw <= 0)
        return;
    int32_t i = 0;
    if (entries == 2) {
        QuadTable quads;
        BuildQuads(quads, [&](int e, int ch) { return table[e * 4 + ch]; });
        // Sixteen bytes per four pixels; the last four land on the next pixels, which are written after
        // them. The final pixels go one by one, so that no store passes the row.
        for (; i + 6 <= dw; i += 4, out += 12)
            std::memcpy(out, quads[QuadIndex(row + i)], 16);
    }
    // Four bytes at a time; the fourth lands on the next pixel, which overwrites it, so only the last
    // pixel is stored byte by byte and nothing past the row changes.
    for (; i < dw - 1; ++i, out += 3)
        std::memcpy(out, table + size_t(row[i]) * 4, 4);
    const uint8_t* entry = table + size_t(row[dw - 1]) * 4;
    out[0] = entry[0];
    out[1] = entry[1];
    out[2] = entry[2];
}

void PaletteToImage(const uint8_t* row, int32_t dw, const uint8_t* table, const RowTarget& t)
{
    PaletteBytes(t.pConversion, row, dw, table, t.nEntries);
    t.pImage->PutRowSpan(t.pConversion, t.nY, t.nX, dw);
}

void PaletteToDib(const uint8_t* row, int32_t dw, const uint8_t* table, const RowTarget& t)
{
    PaletteBytes(t.pDibRow + size_t(t.nX) * 3, row, dw, table, t.nEntries);
}

// d from the destination row read beforehand.
template <int32_t Code> void Blend24ToImage(const uint8_t* row, int32_t dw, const uint8_t*, const RowTarget& t)
{
    BlendBytes(Code, t.nOpacity, row, t.pRead, t.pConversion, size_t(dw) * 3);
    t.pImage->PutRowSpan(t.pConversion, t.nY, t.nX, dw);
}

// d read from the DIB in place.
template <int32_t Code> void Blend24ToDib(const uint8_t* row, int32_t dw, const uint8_t*, const RowTarget& t)
{
    uint8_t* dib = t.pDibRow + size_t(t.nX) * 3;
    BlendBytes(Code, t.nOpacity, row, dib, dib, size_t(dw) * 3);
}

template <int32_t Code> RowWriter Blend24Writer(bool toImage)
{
    return toImage ? Blend24ToImage<Code> : Blend24ToDib<Code>;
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
        dv -= dv < kv ? dv : kv;
        std::memcpy(d + i, &dv, 16);
    }
    for (; i < n; ++i)
        d[i] = uint8_t(d[i] > k[i] ? d[i] - k[i] : 0);
}

// Code 2 into a DIB: entry e, channel ch of the table maps d to max(0, d - k) with k = 255 - T[255], so
// the row is done as the k of each pixel gathered, then a saturating subtraction over whole chunks.
// Chunks are long, so that the subtraction seldom reads what the gathering has just stored.
void SubtractIndexedToDib(const uint8_t* row, int32_t dw, const uint8_t* table, const RowTarget& t)
{
    uint32_t entryK[256];
    for (int32_t e = 0; e < t.nEntries; ++e) {
        const uint8_t* entry = table + size_t(e) * 768;
        entryK[e] =
            uint32_t(255 - entry[255]) | uint32_t(255 - entry[511]) << 8 | uint32_t(255 - entry[767]) << 16;
    }
    QuadTable quads;
    if (t.nEntries == 2)
        BuildQuads(quads, [&](int e, int ch) { return uint8_t(entryK[e] >> (8 * ch)); });
    constexpr int32_t kChunk = 1024;
    // Stores of whole groups reach up to four bytes past the chunk's pixels.
    uint8_t k[kChunk * 3 + 4];
    uint8_t* dib = t.pDibRow + size_t(t.nX) * 3;
    for (int32_t first = 0; first < dw; first += kChunk) {
        const int32_t n = std::min(kChunk, dw - first);
        const uint8_t* in = row + first;
        int32_t i = 0;
        if (t.nEntries == 2) {
            for (; i + 4 <= n; i += 4)
                std::memcpy(k + i * 3, quads[QuadIndex(in + i)], 16);
        } else {
            // Two pixels per store: six bytes of k and two that the next store overwrites.
            for (; i + 2 <= n; i += 2) {
                const uint64_t pair = entryK[in[i]] | uint64_t(entryK[in[i + 1]]) << 24;
                std::memcpy(k + i * 3, &pair, 8);
            }
        }
        for (; i < n; ++i)
            std::memcpy(k + i * 3, &entryK[in[i]], 4); // the fourth byte is the next pixel's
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

ColourPairs MakeColourPairs(const uint8_t* table, int32_t entries)
{
    ColourPairs pairs(256, 0);
    for (int32_t a = 0; a < entries; ++a) {
        for (int32_t b = 0; b < entries; ++b) {
            uint64_t pair = 0;
            for (int ch = 0; ch < 3; ++ch)
                pair |= uint64_t(table[a * 4 + ch]) << (8 * ch) | uint64_t(table[b * 4 + ch]) << (8 * ch + 24);
            pairs[size_t(a | b << 4)] = pair;
        }
    }
    return pairs;
}

void CombinedRow(uint8_t* out, const uint8_t* const* rows, int count, int32_t dw, const ColourPairs& pairs,
                 const uint8_t* table)
{
    int32_t i = 0;
    // Eight pixels a word: layer l's bytes of 0 or 1 shifted by l stay in their byte, so the word holds
    // eight indices; folding each byte pair gives four pair entries in the even bytes. Each pair's eight
    // bytes end two bytes into the next pixel, which is written after them.
    for (; i + 9 <= dw; i += 8, out += 24) {
        uint64_t index = 0;
        for (int l = 0; l < count; ++l) {
            uint64_t pixels;
            std::memcpy(&pixels, rows[l] + i, 8);
            index |= pixels << l;
        }
        index = (index | index >> 4) & 0x00FF00FF00FF00FFull;
        for (int k = 0; k < 4; ++k)
            std::memcpy(out + 6 * k, &pairs[size_t(index >> (16 * k)) & 0xFF], 8);
    }
    for (; i < dw; ++i, out += 3) {
        size_t index = 0;
        for (int l = 0; l < count; ++l)
            index |= size_t(rows[l][i]) << l;
        std::memcpy(out, table + index * 4, 3);
    }
}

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
        writer = blend == BlendSubtractSource ? Blend24Writer<BlendSubtractSource>(toImage)
                 : blend == BlendSubtractDest ? Blend24Writer<BlendSubtractDest>(toImage)
                                              : Blend24Writer<BlendAlpha>(toImage);
    } else if (toImage) {
        writer = BlendIndexedToImage;
    } else {
        writer = blend == BlendSubtractSource ? SubtractIndexedToDib : BlendIndexedToDib;
    }
    return BuildBlendTable(bits, palette, source.GetPaletteSize(), destinationBits, code, source.m_nOpacity);
}

} // namespace corvale
