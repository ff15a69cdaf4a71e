// The layer image: a raster of 1, 8 or 24 bits per pixel cut into tiles that
// the tile cache keeps in memory, in the swap file or in an open tiled file,
// with its palette, attributes, mask lists and reduced preview.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/BitmapInfo.h"
#include "engine/ImagePreview.h"
#include "engine/PixelWindow.h"
#include "engine/RasterTile.h"
#include "engine/TileBuffer.h"
#include "engine/TileReader.h"

namespace corvale {

// One palette-index range of a separated colour.
struct SeparationRange {
    int nFirst = 0; // first palette index
    int nCount = 0; // index count
};

// The engine carries mask entries without interpreting them.
struct MaskEntry {
    uint8_t bytes[12] = {};
};
static_assert(sizeof(MaskEntry) == 12);

inline constexpr int kMaxSeparations = 20;

class CReducedCopies;

class CRasterImage {
public:
    CRasterImage();
    // A copy with default tiles and interleave; Esc during a copy with
    // progress raises 57370.
    CRasterImage(CRasterImage& source, int showProgress);
    virtual ~CRasterImage();
    CRasterImage(const CRasterImage&) = delete;
    CRasterImage& operator=(const CRasterImage&) = delete;

    // --- construction and attributes -----------------------------------------
    void UpdateBitmapInfoHeader(BITMAPINFOHEADER* header) const;
    void CreateBlank(int width, int height, uint16_t bits, COLORREF fill);
    // Defined with the codecs.
    void LoadFromFile(const std::string& path);
    static void ValidateSeparation(CRasterImage& image);
    // Geometry is checked first: sides, interleave and tile sides at least 1,
    // bits 1, 8 or 24, every size fitting; else 57368 and the image is unchanged.
    // Tile sides of 0 take the defaults of the depth.
    void AllocateTiles(int width, int height, int bits, int interleave, int tileWidth, int tileHeight);
    int GetLineBytes() const;
    int GetPaletteSize() const;

    // Installs the open tiled file that backs the tiles (null removes it). Tiles
    // whose copy lies in the current reader's file are freed first, so that no
    // tile points into a file that is gone.
    void SetReader(std::unique_ptr<ITileReader> reader);

    // --- pixel and row access --------------------------------------------------
    // Arguments are checked once per call: a pixel or span outside the image
    // raises 57368 and nothing is read or written.
    uint32_t GetPixel(uint32_t& value, int x, int y);
    void PutPixel(uint32_t value, int x, int y);
    void GetRow(uint8_t* buffer, int y);
    void PutRow(const uint8_t* buffer, int y);
    void GetRowSpan(uint8_t* buffer, int y, int x, int count);
    void PutRowSpan(const uint8_t* buffer, int y, int x, int count);
    void GetColumn(uint8_t* buffer, int x);
    void PutColumn(const uint8_t* buffer, int x);
    void GetColumnSpan(uint8_t* buffer, int x, int y, int count);
    void PutColumnSpan(const uint8_t* buffer, int x, int y, int count);
    void GetPackedRow(uint8_t* buffer, int y);
    void PutPackedRow(const uint8_t* buffer, int y);
    void GetPackedRowSpan(uint8_t* buffer, int y, int x, int count);
    void PutPackedRowSpan(const uint8_t* buffer, int y, int x, int count);
    void GetPackedColumn(uint8_t* buffer, int x);
    void GetPackedColumnSpan(uint8_t* buffer, int x, int y, int count);
    void FillRowSpan(uint32_t value, int y, int x, int count);
    void FillColumnSpan(uint32_t value, int x, int y, int count);
    uint32_t GetPixelColor(uint32_t& color, int x, int y);
    // The source must have this image's width and bits and at least its height (else 57368).
    void CopyPixelsFrom(CRasterImage& source, int showProgress);
    void FreeStorage();

    uint8_t* CreatePixelWindow(int capacityWidth, int capacityHeight, PixelWindow* window);
    void LoadPixelWindow(const PixelRect& rectangle);
    int GetPixelCached(uint32_t& value, int x, int y);
    int GetPixelWindowed(uint32_t& value, int x, int y);

    // --- tiles -----------------------------------------------------------------
    // Resident, raw and the head of the ring.
    uint8_t* LockTile(CRasterTile* tile);
    // The bytes as held (possibly packed); null for a tile never stored.
    const uint8_t* PeekTile(CRasterTile* tile);
    void ReadTileFromSource(CRasterTile* tile);
    // The reduced copies of the pixels for sampled reads far out, made on first use; every change of
    // the pixels or tiles drops them.
    CReducedCopies& GetReducedCopies();

    // --- geometry ----------------------------------------------------------------
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetBitsPerPixel() const { return m_wBitsPerPixel; }
    int GetRowInterleave() const { return m_nRowInterleave; }
    int GetTileWidth() const { return m_nTileWidth; }
    int GetTileHeight() const { return m_nTileHeight; }
    int GetTilesAcross() const { return m_nTilesAcross; }
    int GetTileRows() const { return m_nTileRows; }
    int GetTileCount() const { return m_pTiles ? m_nTilesAcross * m_nTileRows : 0; }
    // Row-major: tile row t, column c at t * tiles across + c.
    CRasterTile& GetTile(int index) { return m_pTiles[index]; }
    // The tile row that holds image row y.
    int TileRowOf(int y) const;
    ImagePreview* GetPreview() const { return m_pPreview.get(); }
    // A stored preview taking the place of the computed one.
    void SetPreview(std::unique_ptr<ImagePreview> preview) { m_pPreview = std::move(preview); }
    // Fill byte of a tile never stored: index 0 for 1 bit, white (0xFF) otherwise.
    uint8_t BlankFill() const { return m_wBitsPerPixel == 1 ? 0x00 : 0xFF; }

    // --- attributes, set by the codecs and the application -----------------------
    int m_bModified = 0;
    int m_nOpacity = 100;
    std::string m_strDirectory; // ends with its separator; empty for none
    std::string m_strName;      // without extension; empty for none
    std::string m_strExtension; // the file's own spelling of it, with the dot; empty for none
    int m_nFileType = 0;
    COLORREF m_crInkColor = 0xFFFFFFFF; // -1: black
    int m_nSeparationKind = 0;
    int m_nSeparatedCount = 0;
    SeparationRange m_separations[kMaxSeparations];
    int m_nMaskCount[2] = {0, 0};
    std::vector<MaskEntry> m_maskList[2];
    RGBQUAD* m_pPalette = nullptr; // the colour table of m_pBitmapInfo
    std::unique_ptr<BITMAPINFO> m_pBitmapInfo;
    int m_nResolution = 300;
    int m_nRepeatShiftNum = 1;
    int m_nRepeatShiftDen = 1;
    int m_nRepeatMode = 1; // 0 to 20
    int m_bRepeatOn = 0;
    // The open tiled file of an image loaded from one; install it with SetReader.
    std::unique_ptr<ITileReader> m_pReader;

private:
    template <bool Write, class Op> void WalkRowSpan(int y, int x, int count, Op op);
    template <bool Write, class Op> void WalkColumnSpan(int x, int y, int count, Op op);
    template <class ValueAt> void PreviewRowWritten(int y, int x, int count, ValueAt valueAt);
    template <class ValueAt> void PreviewColumnWritten(int x, int y, int count, ValueAt valueAt);
    void CheckRowSpan(int y, int x, int count) const;
    void CheckColumnSpan(int x, int y, int count) const;
    void CheckPacked() const;
    const uint8_t* LockTileForRead(CRasterTile* tile);
    uint8_t* LockTileForWrite(CRasterTile* tile);

    int m_nWidth = 0;
    int m_nHeight = 0;
    uint16_t m_wBitsPerPixel = 8;
    CTileBuffer m_pReadBuffer;
    int m_nLineBytes = 0;
    std::unique_ptr<CRasterTile[]> m_pTiles;
    int m_nTileWidth = 0;
    int m_nTileHeight = 0;
    int m_nTilesAcross = 0;
    int m_nTileRows = 0;
    std::unique_ptr<ImagePreview> m_pPreview;
    int m_nRowInterleave = 1;
    PixelWindow* m_pPixelWindow = nullptr;
    std::unique_ptr<CReducedCopies> m_pReducedCopies;
};

// Separation, ink colour, opacity, file type, resolution, repeat settings and,
// between images of the same 1- or 8-bit depth, the palette entries in use.
void CopyImageAttributes(CRasterImage* destination, const CRasterImage* source);

} // namespace corvale
