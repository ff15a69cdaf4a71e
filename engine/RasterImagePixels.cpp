/*
 * Reads and writes pixels, rows and columns of a tiled image at 1, 8 or 24 bits per pixel. A span
 * is first checked against the image, then walked tile by tile: each tile it crosses is locked for
 * reading or writing and its bytes go to a small callback that copies or converts them. Writes
 * then put the same values into the preview at the places it samples. Whole rows, whole columns
 * and PutPixel are passed on as spans. One-bit pixels are exchanged as a byte each or, in the
 * packed calls, eight to a byte.
 */
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "engine/BitRow.h"
#include "engine/RasterImage.h"
#include "resources/engine/EngineStrings.h"

namespace corvale {

namespace {

// The leftmost pixel is the top bit of its byte: k = 10 reads byte 1 shifted right by 5.
int PackedBit(const uint8_t* bits, int k)
{
    return (bits[k >> 3] >> (7 - (k & 7))) & 1;
}

void PutPackedBit(uint8_t* bits, int k, int value)
{
    // Only the bit under the mask changes, so the other seven pixels of the byte keep their
    // values.
    const uint8_t mask = uint8_t(0x80 >> (k & 7));
    if (value)
        bits[k >> 3] |= mask;
    else
        bits[k >> 3] &= uint8_t(~mask);
}

uint32_t Rgb24(const uint8_t* p)
{
    // The first byte becomes the lowest: 0x10, 0x20, 0x30 give 0x302010, and the top byte stays
    // zero.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

void PutRgb24(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
}

// Writes one sampled value into the preview: 0 or 1 for a 1-bit image, the
// index for 8 bits, blue, green, red for 24 bits.
void PreviewPut(ImagePreview& preview, int i, int j, uint32_t value)
{
    uint8_t* row = preview.Row(j);
    if (preview.m_nBits == 24)
        PutRgb24(row + 3 * size_t(i), value);
    else
        row[i] = uint8_t(value);
}

// The preview index (row or column) that samples image coordinate v, or -1.
int SamplingIndex(int64_t v, int64_t imageSide, int64_t previewSide)
{
    // Inverts k * imageSide / previewSide. The floored guess can be one index short, so the next
    // is tried as well. With sides 10 and 4 the samples are 0, 2, 5 and 7: v = 5 gives k = 2 at
    // once, v = 2 gives 0 and then 1, while v = 3 gives 1, tries 2 and ends with -1.
    int64_t k = v * previewSide / imageSide;
    if (k * imageSide / previewSide != v) {
        ++k;
        if (k >= previewSide || k * imageSide / previewSide != v)
            return -1;
    }
    return int(k);
}

// Preview index and the image coordinate it samples, index * side / preview
// side, stepped without a division per pixel.
struct SampleStep {
    SampleStep(int64_t first, int64_t side, int64_t previewSide)
        : index(first), sample(first * side / previewSide), m_rest(first * side % previewSide),
          m_step(side / previewSide), m_stepRest(side % previewSide), m_previewSide(previewSide)
    {
    }
    void Next()
    {
        // Quotient and remainder are added separately, and a full remainder carries one into
        // sample, which so stays equal to the floored division. One carry is enough, as both
        // remainders are below m_previewSide. For side 10 and preview side 4 the step is 2, rest
        // 2, and the samples run 0, 2, 5, 7.
        ++index;
        sample += m_step;
        m_rest += m_stepRest;
        if (m_rest >= m_previewSide) {
            m_rest -= m_previewSide;
            ++sample;
        }
    }
    int64_t index;
    int64_t sample;

private:
    int64_t m_rest;
    int64_t m_step;
    int64_t m_stepRest;
    int64_t m_previewSide;
};

// Rows are mostly walked in order, and with interleave the tile's next row is
// needed a few rows later: fetching its part of the span now hides the jump
// between tiles. Inlined by force: out of line, a function of prefetches alone
// counts as free of effects and the optimiser drops its calls.
template <bool Write>
[[gnu::always_inline]] inline void PrefetchNextRow(const CRasterTile* tile, size_t rowInTile,
                                                   const uint8_t* row, int bits, int column, int count)
{
    // The tile's last row has no successor within the tile, so the address below would lie past
    // its rows.
    if (rowInTile + 1 >= size_t(tile->m_nRows))
        return;
    const uint8_t* next = row + tile->m_nStride + size_t(column) * size_t(bits) / 8;
    const size_t bytes = (size_t(count) * size_t(bits) + 7) / 8;
    for (size_t at = 0; at < bytes; at += 64)
        __builtin_prefetch(next + at, Write ? 1 : 0);
}

} // namespace

// --- checks -----------------------------------------------------------------------

void CRasterImage::CheckRowSpan(int y, int x, int count) const
{
    // The sum is taken in 64 bits because x + count could overflow an int and slip through. A
    // count of zero is accepted, even at x = m_nWidth, and the walk then locks no tile.
    if (!m_pTiles || y < 0 || y >= m_nHeight || x < 0 || count < 0 || int64_t(x) + count > m_nWidth)
        throw IDS_FILE_BAD_DATA;
}

void CRasterImage::CheckColumnSpan(int x, int y, int count) const
{
    if (!m_pTiles || x < 0 || x >= m_nWidth || y < 0 || count < 0 || int64_t(y) + count > m_nHeight)
        throw IDS_FILE_BAD_DATA;
}

void CRasterImage::CheckPacked() const
{
    // The packed calls address eight pixels per byte, which fits no other depth; these are refused
    // before a tile is locked.
    if (m_wBitsPerPixel != 1)
        throw IDS_FILE_BAD_DATA;
}

// --- walks ------------------------------------------------------------------------

// op(row bytes of the tile, in-tile column, pixels done, pixels in this tile)
template <bool Write, class Op> void CRasterImage::WalkRowSpan(int y, int x, int count, Op op)
{
    const int tileRow = TileRowOf(y);
    int column = x / m_nTileWidth;
    CRasterTile* tiles = &m_pTiles[size_t(tileRow) * size_t(m_nTilesAcross)];
    // Every tile of a tile row starts on the same image row.
    const int line = y - tiles->m_nFirstRow;
    // With interleave d, tile row r holds image row m_nFirstRow + r * d. For d = 4, a tile
    // starting on row 2 and y = 10, line is 8 and the tile row is 2.
    const size_t rowInTile = size_t(m_nRowInterleave == 1 ? line : line / m_nRowInterleave);
    int done = 0;
    while (done < count) {
        CRasterTile* tile = tiles + column;
        const int current = x + done;
        // The run ends at the tile's right edge or at the span's end, whichever comes first. With
        // tiles 256 wide, x = 200 and count = 100 give 56 pixels from in-tile column 200, then 44
        // from column 0 of the next tile.
        const int n = std::min(count - done, tile->m_nFirstColumn + tile->m_nWidth - current);
        const size_t rowOffset = rowInTile * size_t(tile->m_nStride);
        std::conditional_t<Write, uint8_t*, const uint8_t*> row;
        if constexpr (Write)
            row = LockTileForWrite(tile) + rowOffset;
        else
            row = LockTileForRead(tile) + rowOffset;
        if (tile->Data()) // not for the shared blank bytes
            PrefetchNextRow<Write>(tile, rowInTile, row, m_wBitsPerPixel, current - tile->m_nFirstColumn, n);
        op(row, current - tile->m_nFirstColumn, done, n);
        done += n;
        ++column;
    }
}

// op(tile bytes, tile stride, in-tile column, first tile row, rows, first element)
// where element e + k * interleave is tile row first + k.
template <bool Write, class Op> void CRasterImage::WalkColumnSpan(int x, int y, int count, Op op)
{
    const int column = x / m_nTileWidth;
    const int64_t d = m_nRowInterleave;
    const int64_t last = int64_t(y) + count - 1;
    int done = 0;
    // Each group of d tile rows shares d * m_nTileHeight image rows, so the walk starts at the
    // first tile row of the group holding y. For d = 4, tile height 64 and y = 300, that is 4 *
    // (300 / 256) = 4. Elements therefore arrive tile by tile, not from top to bottom.
    for (int64_t t = d * (y / (d * m_nTileHeight)); done < count && t < m_nTileRows; ++t) {
        CRasterTile* tile = &m_pTiles[size_t(t) * size_t(m_nTilesAcross) + size_t(column)];
        const int64_t first = tile->m_nFirstRow;
        // k0 is the first tile row not above y, k1 the last one within the span. For d = 4, a tile
        // starting on row 1, y = 10 and count = 20, k0 = (9 + 3) / 4 = 3, which is image row 13,
        // and k1 = 28 / 4 = 7, image row 29: five rows, the first being element 3.
        const int64_t k0 = first >= y ? 0 : (y - first + d - 1) / d;
        const int64_t k1 = last < first ? -1 : std::min<int64_t>(tile->m_nRows - 1, (last - first) / d);
        // A short span can miss some tiles of a group; these are skipped before the lock and so
        // are not loaded.
        if (k0 > k1)
            continue;
        const int rows = int(k1 - k0 + 1);
        const int element = int(first + k0 * d - y);
        if constexpr (Write)
            op(LockTileForWrite(tile), tile->m_nStride, x - tile->m_nFirstColumn, int(k0), rows, element);
        else
            op(LockTileForRead(tile), tile->m_nStride, x - tile->m_nFirstColumn, int(k0), rows, element);
        done += rows;
    }
}

// --- preview ----------------------------------------------------------------------

// valueAt(k): the value written at image column x + k.
template <class ValueAt> void CRasterImage::PreviewRowWritten(int y, int x, int count, ValueAt valueAt)
{
    if (!m_pPreview || count <= 0)
        return;
    ImagePreview& preview = *m_pPreview;
    const int64_t pw = preview.m_nWidth;
    const int64_t w = m_nWidth;
    const int j = SamplingIndex(y, m_nHeight, preview.m_nHeight);
    // The preview samples only some image rows; a write to another row leaves it as it is.
    if (j < 0)
        return;
    const int64_t first = x * pw / w;
    // The index range is taken slightly wide and each sample is then tested against the span, so
    // rounding neither loses a sample nor calls valueAt outside 0 to count - 1. For w = 100, pw =
    // 10, x = 25 and count = 10, indexes 2 to 4 are walked and only 3 is written, with valueAt(5)
    // for column 30.
    const int64_t last = std::min(pw * (int64_t(x) + count) / w + 1, pw - 1);
    for (SampleStep s(first, w, pw); s.index <= last; s.Next()) {
        if (s.sample >= x && s.sample < int64_t(x) + count)
            PreviewPut(preview, int(s.index), j, valueAt(int(s.sample - x)));
    }
}

// valueAt(k): the value written at image row y + k.
template <class ValueAt> void CRasterImage::PreviewColumnWritten(int x, int y, int count, ValueAt valueAt)
{
    if (!m_pPreview || count <= 0)
        return;
    ImagePreview& preview = *m_pPreview;
    const int64_t ph = preview.m_nHeight;
    const int64_t h = m_nHeight;
    // The row case with the axes exchanged: x selects one preview column, and the steps run down
    // its rows.
    const int i = SamplingIndex(x, m_nWidth, preview.m_nWidth);
    if (i < 0)
        return;
    const int64_t first = y * ph / h;
    const int64_t last = std::min(ph * (int64_t(y) + count) / h + 1, ph - 1);
    for (SampleStep s(first, h, ph); s.index <= last; s.Next()) {
        if (s.sample >= y && s.sample < int64_t(y) + count)
            PreviewPut(preview, i, int(s.index), valueAt(int(s.sample - y)));
    }
}

// --- single pixels ----------------------------------------------------------------

uint32_t CRasterImage::GetPixel(uint32_t& value, int x, int y)
{
    // The row methods take y before x, the reverse of this method's order.
    CheckRowSpan(y, x, 1);
    WalkRowSpan<false>(y, x, 1, [&](const uint8_t* row, int col, int, int) {
        if (m_wBitsPerPixel == 1)
            value = uint32_t(PackedBit(row, col));
        else if (m_wBitsPerPixel == 8)
            value = row[col];
        else
            value = Rgb24(row + 3 * size_t(col));
    });
    return value;
}

void CRasterImage::PutPixel(uint32_t value, int x, int y)
{
    // Going through the fill also updates the preview and the tile's state, which a direct store
    // would miss.
    FillRowSpan(value, y, x, 1);
}

uint32_t CRasterImage::GetPixelColor(uint32_t& color, int x, int y)
{
    uint32_t value;
    GetPixel(value, x, y);
    if (m_wBitsPerPixel == 24) {
        color = value;
    } else {
        // At 1 and 8 bits the pixel is a palette index. The entry is packed with blue lowest, as
        // in a 24-bit pixel, but the top byte carries rgbReserved, whereas a 24-bit pixel leaves
        // it zero.
        const RGBQUAD& entry = m_pPalette[value & 0xFF];
        color = uint32_t(entry.rgbBlue) | uint32_t(entry.rgbGreen) << 8 | uint32_t(entry.rgbRed) << 16 |
                uint32_t(entry.rgbReserved) << 24;
    }
    return color;
}

// --- rows -------------------------------------------------------------------------

void CRasterImage::GetRow(uint8_t* buffer, int y)
{
    GetRowSpan(buffer, y, 0, m_nWidth);
}

void CRasterImage::PutRow(const uint8_t* buffer, int y)
{
    PutRowSpan(buffer, y, 0, m_nWidth);
}

// The buffer receives one byte per pixel at 1 and 8 bits and three at 24, so it must hold count or
// 3 * count bytes; its first element is the pixel at column x.
void CRasterImage::GetRowSpan(uint8_t* buffer, int y, int x, int count)
{
    CheckRowSpan(y, x, count);
    const int bits = m_wBitsPerPixel;
    WalkRowSpan<false>(y, x, count, [&](const uint8_t* row, int col, int done, int n) {
        // The in-tile column is split into byte and bit: column 13 is byte 1, bit 5. The output
        // needs no such split, having a whole byte per pixel.
        if (bits == 1)
            BitsToBytes(buffer + done, row + col / 8, col % 8, n);
        else if (bits == 8)
            std::memcpy(buffer + done, row + col, size_t(n));
        else
            std::memcpy(buffer + 3 * size_t(done), row + 3 * size_t(col), 3 * size_t(n));
    });
}

void CRasterImage::PutRowSpan(const uint8_t* buffer, int y, int x, int count)
{
    CheckRowSpan(y, x, count);
    const int bits = m_wBitsPerPixel;
    WalkRowSpan<true>(y, x, count, [&](uint8_t* row, int col, int done, int n) {
        if (bits == 1)
            BytesToBits(row + col / 8, buffer + done, col % 8, n);
        else if (bits == 8)
            std::memcpy(row + col, buffer + done, size_t(n));
        else
            std::memcpy(row + 3 * size_t(col), buffer + 3 * size_t(done), 3 * size_t(n));
    });
    // The preview is fed from the caller's buffer, not from the tiles, which need no second lock.
    // Depth is chosen once outside the loop, and any nonzero byte of a 1-bit row shows as 1.
    if (bits == 1)
        PreviewRowWritten(y, x, count, [&](int k) { return buffer[k] ? 1u : 0u; });
    else if (bits == 8)
        PreviewRowWritten(y, x, count, [&](int k) { return uint32_t(buffer[k]); });
    else
        PreviewRowWritten(y, x, count, [&](int k) { return Rgb24(buffer + 3 * size_t(k)); });
}

void CRasterImage::GetPackedRow(uint8_t* buffer, int y)
{
    GetPackedRowSpan(buffer, y, 0, m_nWidth);
}

void CRasterImage::PutPackedRow(const uint8_t* buffer, int y)
{
    PutPackedRowSpan(buffer, y, 0, m_nWidth);
}

// The result starts at the top bit of buffer[0] whatever x is, so the bit offsets of tile and
// buffer generally differ. If the first tile supplied 56 pixels, the next one continues at byte 7,
// bit 0; after 13 pixels it would be byte 1, bit 5.
void CRasterImage::GetPackedRowSpan(uint8_t* buffer, int y, int x, int count)
{
    CheckPacked();
    CheckRowSpan(y, x, count);
    WalkRowSpan<false>(y, x, count, [&](const uint8_t* row, int col, int done, int n) {
        CopyBits(buffer + done / 8, row + col / 8, done % 8, col % 8, n);
    });
}

void CRasterImage::PutPackedRowSpan(const uint8_t* buffer, int y, int x, int count)
{
    CheckPacked();
    CheckRowSpan(y, x, count);
    WalkRowSpan<true>(y, x, count, [&](uint8_t* row, int col, int done, int n) {
        CopyBits(row + col / 8, buffer + done / 8, col % 8, done % 8, n);
    });
    // k counts from the start of the span, as do the bits of the buffer, so x plays no part here.
    PreviewRowWritten(y, x, count, [&](int k) { return uint32_t(PackedBit(buffer, k)); });
}

void CRasterImage::FillRowSpan(uint32_t value, int y, int x, int count)
{
    CheckRowSpan(y, x, count);
    const int bits = m_wBitsPerPixel;
    WalkRowSpan<true>(y, x, count, [&](uint8_t* row, int col, int, int n) {
        if (bits == 1) {
            // At 1 bit any nonzero value sets the pixels; at 8 bits the low byte counts, at 24 the
            // low three.
            if (value)
                SetBitRun(row + col / 8, col % 8, n);
            else
                ClearBitRun(row + col / 8, col % 8, n);
        } else if (bits == 8) {
            std::memset(row + col, int(value & 0xFF), size_t(n));
        } else {
            uint8_t* p = row + 3 * size_t(col);
            for (int i = 0; i < n; ++i, p += 3)
                PutRgb24(p, value);
        }
    });
    // Reduced to what the tiles now hold, so that preview and pixels agree: 0x1FF at 8 bits is
    // stored and shown as 0xFF.
    const uint32_t sample = bits == 1 ? (value ? 1u : 0u) : bits == 8 ? (value & 0xFF) : (value & 0xFFFFFF);
    PreviewRowWritten(y, x, count, [&](int) { return sample; });
}

// --- columns ----------------------------------------------------------------------

void CRasterImage::GetColumn(uint8_t* buffer, int x)
{
    GetColumnSpan(buffer, x, 0, m_nHeight);
}

void CRasterImage::PutColumn(const uint8_t* buffer, int x)
{
    PutColumnSpan(buffer, x, 0, m_nHeight);
}

// Sizes are as for GetRowSpan. Elements are filled in tile order, so after an exception from a
// lock the buffer can have gaps anywhere, not just at its end.
void CRasterImage::GetColumnSpan(uint8_t* buffer, int x, int y, int count)
{
    CheckColumnSpan(x, y, count);
    const int bits = m_wBitsPerPixel;
    const int d = m_nRowInterleave;
    WalkColumnSpan<false>(x, y, count,
                          [&](const uint8_t* data, int stride, int col, int k0, int rows, int element) {
                              const uint8_t* p = data + size_t(k0) * size_t(stride);
                              // One stride down in the tile is d rows down in the image, hence the
                              // two different steps. With interleave 4 and y = 0, a tile starting
                              // on row 1 fills elements 1, 5, 9 and so on.
                              for (int k = 0; k < rows; ++k, p += stride, element += d) {
                                  if (bits == 1)
                                      buffer[element] = uint8_t(PackedBit(p, col));
                                  else if (bits == 8)
                                      buffer[element] = p[col];
                                  else
                                      std::memcpy(buffer + 3 * size_t(element), p + 3 * size_t(col), 3);
                              }
                          });
}

void CRasterImage::PutColumnSpan(const uint8_t* buffer, int x, int y, int count)
{
    CheckColumnSpan(x, y, count);
    const int bits = m_wBitsPerPixel;
    const int d = m_nRowInterleave;
    WalkColumnSpan<true>(x, y, count, [&](uint8_t* data, int stride, int col, int k0, int rows, int element) {
        uint8_t* p = data + size_t(k0) * size_t(stride);
        // The same stepping as in GetColumnSpan: the source elements are d apart while the tile
        // rows are adjacent.
        for (int k = 0; k < rows; ++k, p += stride, element += d) {
            if (bits == 1)
                PutPackedBit(p, col, buffer[element] != 0);
            else if (bits == 8)
                p[col] = buffer[element];
            else
                std::memcpy(p + 3 * size_t(col), buffer + 3 * size_t(element), 3);
        }
    });
    // Runs over the buffer in image order, whatever order the tiles were written in.
    if (bits == 1)
        PreviewColumnWritten(x, y, count, [&](int k) { return buffer[k] ? 1u : 0u; });
    else if (bits == 8)
        PreviewColumnWritten(x, y, count, [&](int k) { return uint32_t(buffer[k]); });
    else
        PreviewColumnWritten(x, y, count, [&](int k) { return Rgb24(buffer + 3 * size_t(k)); });
}

void CRasterImage::GetPackedColumn(uint8_t* buffer, int x)
{
    GetPackedColumnSpan(buffer, x, 0, m_nHeight);
}

void CRasterImage::GetPackedColumnSpan(uint8_t* buffer, int x, int y, int count)
{
    CheckPacked();
    CheckColumnSpan(x, y, count);
    const int d = m_nRowInterleave;
    WalkColumnSpan<false>(x, y, count,
                          [&](const uint8_t* data, int stride, int col, int k0, int rows, int element) {
                              const uint8_t* p = data + size_t(k0) * size_t(stride);
                              // Bits are placed singly because interleaved tiles deliver them out
                              // of order. Those past count in the last byte keep what they held,
                              // so a caller that wants zero padding clears the buffer first.
                              for (int k = 0; k < rows; ++k, p += stride, element += d)
                                  PutPackedBit(buffer, element, PackedBit(p, col));
                          });
}

void CRasterImage::FillColumnSpan(uint32_t value, int x, int y, int count)
{
    CheckColumnSpan(x, y, count);
    const int bits = m_wBitsPerPixel;
    // Every row gets the same value, so the element number is ignored and interleave matters only
    // for which tile rows the walk selects.
    WalkColumnSpan<true>(x, y, count, [&](uint8_t* data, int stride, int col, int k0, int rows, int) {
        uint8_t* p = data + size_t(k0) * size_t(stride);
        for (int k = 0; k < rows; ++k, p += stride) {
            if (bits == 1)
                PutPackedBit(p, col, value != 0);
            else if (bits == 8)
                p[col] = uint8_t(value);
            else
                PutRgb24(p + 3 * size_t(col), value);
        }
    });
    // The same reduction as in FillRowSpan, made once since the sample is equal for all rows.
    const uint32_t sample = bits == 1 ? (value ? 1u : 0u) : bits == 8 ? (value & 0xFF) : (value & 0xFFFFFF);
    PreviewColumnWritten(x, y, count, [&](int) { return sample; });
}

} // namespace corvale
