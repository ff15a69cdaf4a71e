/*
 * Sets up an image's geometry, tile records, palette and preview, and checks or copies its
 * attributes. AllocateTiles is the centre: it drops the old storage, lays out tile records without
 * writing pixels, then resets the palette and preview. CreateBlank builds on it and writes pixels
 * only when the fill differs from what unwritten tiles hold, then sets its own palette. TileRowOf
 * uses the same interleave arithmetic as AllocateTiles, so the two must change together.
 */
#include "engine/RasterImage.h"

#include <algorithm>
#include <cstring>

#include "engine/ReducedCopies.h"
#include "engine/TileCache.h"
#include "resources/engine/EngineStrings.h"

namespace corvale {

namespace {

constexpr int kPreviewSide = 480;
// Packed copies of a tile must fit a 32-bit size too.
constexpr int64_t kMaxTileBytes = (INT32_MAX - 3) / 2;

struct DefaultTile {
    int width;
    int height;
};

DefaultTile DefaultTileSize(int bits)
{
    switch (bits) {
    case 1:
        return {2880, 720};
    case 24:
        return {576, 144};
    default:
        return {1024, 256};
    }
}

// Bytes of a row padded to a multiple of four: 33 pixels at 1 bit take 8 bytes. The 64-bit
// arguments keep bits * width from overflowing.
int64_t Stride(int64_t bits, int64_t width)
{
    return (bits * width + 31) / 32 * 4;
}

// Long side min(L, 480), short side scaled and rounded down, never below 1;
// width counts as the long side when the sides are equal.
void PreviewSize(int width, int height, int& previewWidth, int& previewHeight)
{
    const int64_t longSide = std::max(width, height);
    const int64_t shortSide = std::min(width, height);
    const int64_t previewLong = std::min<int64_t>(longSide, kPreviewSide);
    // For 4800 x 1200 this gives 1200 * 480 / 4800 = 120; for 1000 x 1 the quotient is 0 and is
    // raised to 1.
    const int64_t previewShort = std::max<int64_t>(1, shortSide * previewLong / longSide);
    if (width >= height) {
        previewWidth = int(previewLong);
        previewHeight = int(previewShort);
    } else {
        previewWidth = int(previewShort);
        previewHeight = int(previewLong);
    }
}

void SetGreyRamp(RGBQUAD* palette)
{
    for (int i = 0; i < 256; ++i)
        palette[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
}

} // namespace

CRasterImage::CRasterImage() : m_pBitmapInfo(std::make_unique<BITMAPINFO>())
{
    // The palette pointer refers into m_pBitmapInfo, so replacing that object would leave it
    // dangling unless it is set again.
    m_pPalette = m_pBitmapInfo->bmiColors;
    UpdateBitmapInfoHeader(&m_pBitmapInfo->bmiHeader);
}

CRasterImage::~CRasterImage()
{
    m_pReader.reset();
    FreeStorage();
}

void CRasterImage::UpdateBitmapInfoHeader(BITMAPINFOHEADER* header) const
{
    header->biSize = 40;
    header->biPlanes = 1;
    header->biBitCount = m_wBitsPerPixel;
    header->biCompression = BI_RGB;
    header->biSizeImage = 0;
    header->biClrUsed = 0;
    header->biClrImportant = 0;
    // Converts dots per inch to dots per metre, rounded to nearest: 300 gives 11811.
    const auto perMeter = int32_t(m_nResolution * 1000 * 0.03937007874015748 + 0.5);
    header->biXPelsPerMeter = perMeter;
    header->biYPelsPerMeter = perMeter;
}

// Bytes of one row without padding, unlike m_nLineBytes, which AllocateTiles rounds up to a
// multiple of four.
int CRasterImage::GetLineBytes() const
{
    if (m_wBitsPerPixel == 8)
        return m_nWidth;
    if (m_wBitsPerPixel == 24)
        return 3 * m_nWidth;
    return int((int64_t(m_nWidth) + 7) / 8);
}

int CRasterImage::GetPaletteSize() const
{
    if (m_wBitsPerPixel == 8)
        return 256;
    if (m_wBitsPerPixel == 24)
        return 0;
    return 2;
}

int CRasterImage::TileRowOf(int y) const
{
    // Most images are not interleaved: one 32-bit division instead of two 64-bit ones.
    if (m_nRowInterleave == 1)
        return y / m_nTileHeight;
    // Within a band of d * tile height rows, rows with equal y % d share a tile row. With d = 4
    // and tile height 720, row 2881 lies in the second band, at tile row 1 + 4 * 1 = 5.
    const int64_t d = m_nRowInterleave;
    return int(y % d + d * (y / (d * m_nTileHeight)));
}

void CRasterImage::AllocateTiles(int width, int height, int bits, int interleave, int tileWidth,
                                 int tileHeight)
{
    // Every size is checked in 64 bits before anything is freed or allocated.
    if (width < 1 || height < 1 || interleave < 1 || tileWidth < 0 || tileHeight < 0)
        throw IDS_FILE_BAD_DATA;
    if (bits != 1 && bits != 8 && bits != 24)
        throw IDS_FILE_BAD_DATA;
    const DefaultTile defaults = DefaultTileSize(bits);
    const int64_t tw = tileWidth ? tileWidth : defaults.width;
    const int64_t th = tileHeight ? tileHeight : defaults.height;
    const int64_t d = interleave;
    const int64_t lineBytes = Stride(bits, width);
    const int64_t across = (width + tw - 1) / tw;
    const int64_t band = d * th;
    // The last, partial band has one tile row per remaining image row, up to d. Height 2882 with d
    // = 4 and tile height 720 gives 4 * 1 + 2 = 6.
    const int64_t tileRows = d * (height / band) + std::min<int64_t>(height % band, d);
    // The first tile is the largest, since later ones can only be cut by the right or bottom edge,
    // so checking it covers them all.
    const int64_t tileBytes = Stride(bits, std::min<int64_t>(tw, width)) * std::min<int64_t>(th, height);
    if (lineBytes > INT32_MAX || across * tileRows > INT32_MAX || tileBytes > kMaxTileBytes)
        throw IDS_FILE_BAD_DATA;

    FreeStorage();
    // The window's pixels belong to the storage that went (the window record is
    // the caller's, so only here, not on destruction).
    if (m_pPixelWindow)
        m_pPixelWindow->m_nLeft = m_pPixelWindow->m_nRight = m_pPixelWindow->m_nTop =
            m_pPixelWindow->m_nBottom = 0;
    m_nWidth = width;
    m_nHeight = height;
    m_wBitsPerPixel = uint16_t(bits);
    m_nRowInterleave = interleave;
    m_nTileWidth = int(tw);
    m_nTileHeight = int(th);
    m_nLineBytes = int(lineBytes);
    m_nTilesAcross = int(across);
    m_nTileRows = int(tileRows);
    m_pTiles = std::make_unique<CRasterTile[]>(size_t(across * tileRows));
    for (int64_t t = 0; t < tileRows; ++t) {
        // The inverse of TileRowOf: in the same example tile row 5 starts at image row 1 + 4 * 720
        // = 2881.
        const int64_t firstRow = t % d + d * (t / d) * th;
        // A tile's rows lie d image rows apart, so the count left is rounded up; tile row 5 has
        // (2882 - 2881 + 3) / 4 = 1 row.
        const int rows = int(std::min<int64_t>(th, (height - firstRow + d - 1) / d));
        for (int64_t c = 0; c < across; ++c) {
            CRasterTile& tile = m_pTiles[size_t(t * across + c)];
            const int64_t x0 = c * tw;
            tile.m_nFirstColumn = int(x0);
            tile.m_nFirstRow = int(firstRow);
            tile.m_nWidth = int(std::min<int64_t>(tw, width - x0));
            tile.m_nRows = rows;
            tile.m_nStride = int(Stride(bits, tile.m_nWidth));
            // Cannot overflow an int, because tileBytes was held to kMaxTileBytes above.
            tile.m_nRawSize = tile.m_nStride * rows;
            tile.m_pOwner = this;
        }
    }

    if (bits == 1) {
        // The ink is a COLORREF with red in its low byte, while RGBQUAD starts with blue, hence
        // the reversed shifts.
        const COLORREF ink = m_crInkColor == 0xFFFFFFFF ? 0 : m_crInkColor;
        m_pPalette[0] = RGBQUAD{255, 255, 255, 0};
        m_pPalette[1] = RGBQUAD{uint8_t(ink >> 16), uint8_t(ink >> 8), uint8_t(ink), 0};
    } else if (bits == 8) {
        SetGreyRamp(m_pPalette);
    }

    int previewWidth;
    int previewHeight;
    PreviewSize(width, height, previewWidth, previewHeight);
    // A 1-bit image gets an 8-bit preview holding palette indices. Its fill matches BlankFill, so
    // the preview agrees with tiles not yet stored.
    m_pPreview = std::make_unique<ImagePreview>(previewWidth, previewHeight, bits == 24 ? 24 : 8,
                                                bits == 1 ? 0x00 : 0xFF);
}

// Sizes of zero or less become 1000, and the depth is rounded up to a supported one: 4 becomes 8,
// and anything above 8 becomes 24. Rows are interleaved by 4 with default tile sides.
void CRasterImage::CreateBlank(int width, int height, uint16_t bits, COLORREF fill)
{
    if (width <= 0)
        width = 1000;
    if (height <= 0)
        height = 1000;
    bits = bits <= 1 ? 1 : bits <= 8 ? 8 : 24;
    AllocateTiles(width, height, bits, 4, 0, 0);

    // Fresh tiles read as white: a white fill needs no tile at all.
    const uint8_t red = uint8_t(fill);
    const uint8_t green = uint8_t(fill >> 8);
    const uint8_t blue = uint8_t(fill >> 16);
    bool work;
    uint32_t previewValue;
    if (bits == 1) {
        // One-bit fills go by index: 0 leaves the tiles at index 0, black in the palette set
        // below, and any other fill writes index 1, white.
        work = fill != 0;
        previewValue = work ? 1 : 0;
    } else if (bits == 8) {
        // An 8-bit image takes the low byte of the fill as its grey index; green and blue are
        // ignored.
        work = red != 0xFF;
        previewValue = red;
    } else {
        work = (fill & 0xFFFFFF) != 0xFFFFFF;
        previewValue = uint32_t(blue) | uint32_t(green) << 8 | uint32_t(red) << 16;
    }
    if (work) {
        for (int i = 0; i < GetTileCount(); ++i) {
            CRasterTile* tile = &m_pTiles[size_t(i)];
            uint8_t* data = LockTile(tile);
            if (bits == 1) {
                std::memset(data, 0xFF, size_t(tile->m_nRawSize));
            } else if (bits == 8 || (red == green && green == blue)) {
                std::memset(data, red, size_t(tile->m_nRawSize));
            } else {
                for (int r = 0; r < tile->m_nRows; ++r) {
                    uint8_t* p = data + size_t(r) * size_t(tile->m_nStride);
                    for (int x = 0; x < tile->m_nWidth; ++x, p += 3) {
                        p[0] = blue;
                        p[1] = green;
                        p[2] = red;
                    }
                }
            }
        }
        // Writing through the tile pointer bypasses the row functions, so the preview must be
        // filled here to match the pixels.
        ImagePreview& preview = *m_pPreview;
        for (int j = 0; j < preview.m_nHeight; ++j) {
            uint8_t* row = preview.Row(j);
            if (preview.m_nBits == 8) {
                std::memset(row, int(previewValue), size_t(preview.m_nWidth));
            } else {
                for (int i = 0; i < preview.m_nWidth; ++i) {
                    row[3 * i] = blue;
                    row[3 * i + 1] = green;
                    row[3 * i + 2] = red;
                }
            }
        }
    }

    // Replaces the colours AllocateTiles set, where index 0 is white, so this must follow that
    // call.
    if (bits == 1) {
        m_pPalette[0] = RGBQUAD{0, 0, 0, 0};
        m_pPalette[1] = RGBQUAD{255, 255, 255, 0};
    } else if (bits == 8) {
        SetGreyRamp(m_pPalette);
        m_nSeparationKind = 2;
        m_nSeparatedCount = 1;
        // The range covers indices 0 to 254; index 255, the white end of the ramp, lies outside
        // it.
        m_separations[0] = SeparationRange{0, 255};
    }
    // AllocateTiles does not refresh the header, so the new depth reaches biBitCount here.
    UpdateBitmapInfoHeader(&m_pBitmapInfo->bmiHeader);
}

// Keeps the separation only for an 8-bit image of kind 1 to 3 whose ranges stay within 0 to 255
// and do not overlap; otherwise it is switched off without an error.
void CRasterImage::ValidateSeparation(CRasterImage& image)
{
    // The upper limit on the count is tested before the loop, which would otherwise read past
    // m_separations.
    bool valid = image.m_wBitsPerPixel == 8 && image.m_nSeparatedCount <= kMaxSeparations &&
                 image.m_nSeparationKind >= 1 && image.m_nSeparationKind <= 3;
    bool taken[256] = {};
    for (int k = 0; valid && k < image.m_nSeparatedCount; ++k) {
        const SeparationRange& range = image.m_separations[k];
        if (range.nCount < 1 || range.nCount > 256 || range.nFirst < 0 || range.nFirst > 255 ||
            range.nFirst + range.nCount - 1 > 255) {
            valid = false;
            break;
        }
        for (int i = range.nFirst; i < range.nFirst + range.nCount; ++i) {
            // Two ranges may not share an index: 10 to 14 and 14 to 16 clash at 14. The range test
            // above keeps i inside the array.
            if (taken[i])
                valid = false;
            taken[i] = true;
        }
    }
    if (!valid) {
        // Only the kind and count are cleared; the old range entries remain but no longer count.
        image.m_nSeparationKind = 0;
        image.m_nSeparatedCount = 0;
    }
}

void CRasterImage::SetReader(std::unique_ptr<ITileReader> reader)
{
    for (int i = 0; i < GetTileCount(); ++i) {
        if (m_pTiles[size_t(i)].m_nFlags & TILE_IN_SOURCE) {
            // One tile backed by the file is enough to free the whole storage, and the loop must
            // end because the tiles it walks have been released.
            FreeStorage();
            break;
        }
    }
    // Destroys the previous reader, so it has to come after the tiles that rely on its file are
    // freed.
    m_pReader = std::move(reader);
}

// Call it after AllocateTiles on the destination: the depth comparison needs the final depth, and
// AllocateTiles would reset a palette copied earlier.
void CopyImageAttributes(CRasterImage* destination, const CRasterImage* source)
{
    destination->m_nSeparationKind = source->m_nSeparationKind;
    destination->m_nSeparatedCount = source->m_nSeparatedCount;
    std::copy(std::begin(source->m_separations), std::end(source->m_separations),
              std::begin(destination->m_separations));
    destination->m_crInkColor = source->m_crInkColor;
    destination->m_nOpacity = source->m_nOpacity;
    destination->m_nFileType = source->m_nFileType;
    destination->m_nResolution = source->m_nResolution;
    destination->m_nRepeatShiftNum = source->m_nRepeatShiftNum;
    destination->m_nRepeatShiftDen = source->m_nRepeatShiftDen;
    destination->m_nRepeatMode = source->m_nRepeatMode;
    destination->m_bRepeatOn = source->m_bRepeatOn;
    if (source->GetBitsPerPixel() != 24 && source->GetBitsPerPixel() == destination->GetBitsPerPixel())
        std::copy_n(source->m_pPalette, source->GetPaletteSize(), destination->m_pPalette);
}

} // namespace corvale
