// Tile layout, preview size, blank images, separations and attribute copies.
#include <algorithm>
#include <vector>

#include "raster_fixture.h"

namespace corvale::test {
namespace {

// The tests share the one global theTileCache, so a resident count of 0 holds only if no earlier
// test left a tile in it.
class RasterLayout : public CacheTest {};

// The first six fields go to AllocateTiles, where a tile side of 0 asks for the default; the last
// three are the expected answers.
struct LayoutCase {
    int width, height, bits, interleave, tileWidth, tileHeight;
    int across, tileRows, lastColumnWidth;
};

// Every image row lies in exactly one tile row at the place the layout says,
// and each tile's rows are its first row, then every interleave-th row.
TEST_F(RasterLayout, TilesCoverEveryRowOnce)
{
    // Tile rows come in bands of interleave x tileHeight image rows. The 50 x 23 case has bands of
    // 3 x 2 = 6 rows: three full bands give 9 tile rows, and rows 18 to 22 give 3 more (18 and 21,
    // 19 and 22, 20 alone), so 12. The last column is 50 - 3 x 16 = 2 pixels wide.
    const LayoutCase cases[] = {
        {10000, 100, 1, 4, 0, 0, 4, 4, 1360}, // 25 rows in each tile row
        {100, 2881, 1, 4, 0, 0, 1, 5, 100},   // tile row 4 holds row 2880 alone
        {3000, 2000, 8, 4, 0, 0, 3, 8, 952},  // 24 tiles
        {1000, 300, 24, 4, 0, 0, 2, 4, 424},  // 576 x 144 tiles
        {50, 23, 8, 3, 16, 2, 4, 12, 2},      // small custom tiles, partial last band
        {7, 5, 1, 9, 3, 1, 3, 5, 1},          // interleave above the height
        {33, 17, 24, 1, 8, 4, 5, 5, 1},       // no interleave
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << "x" << c.bits << " d" << c.interleave);
        CRasterImage image;
        image.AllocateTiles(c.width, c.height, c.bits, c.interleave, c.tileWidth, c.tileHeight);
        ASSERT_EQ(image.GetTilesAcross(), c.across);
        ASSERT_EQ(image.GetTileRows(), c.tileRows);
        EXPECT_EQ(image.GetTile(c.across - 1).m_nWidth, c.lastColumnWidth);
        const int d = c.interleave;
        std::vector<int> owner(size_t(c.height), -1);
        for (int t = 0; t < image.GetTileRows(); ++t) {
            for (int col = 0; col < c.across; ++col) {
                const CRasterTile& tile = image.GetTile(t * c.across + col);
                EXPECT_EQ(tile.m_nFirstColumn, col * image.GetTileWidth());
                // Rows are padded to 4 bytes: the last column of the first case has 1360 bits, or
                // 170 bytes, and gets (1360 + 31) / 32 * 4 = 172.
                EXPECT_EQ(tile.m_nStride, (c.bits * tile.m_nWidth + 31) / 32 * 4);
                EXPECT_EQ(tile.m_nRawSize, tile.m_nStride * tile.m_nRows);
                EXPECT_EQ(tile.m_nFlags, 0);
                EXPECT_EQ(tile.m_nFirstSwapSlot, -1);
            }
            // Rows are claimed through column 0 alone; the other columns hold the same image rows
            // and would find them already owned.
            const CRasterTile& tile = image.GetTile(t * c.across);
            // No tile row may be empty: interleave 9 over 5 image rows gives 5 tile rows, not 9.
            ASSERT_GE(tile.m_nRows, 1);
            ASSERT_LE(tile.m_nRows, image.GetTileHeight());
            for (int k = 0; k < tile.m_nRows; ++k) {
                const int y = tile.m_nFirstRow + k * d;
                // Fatal, since y indexes owner next.
                ASSERT_LT(y, c.height);
                EXPECT_EQ(owner[size_t(y)], -1) << "row " << y << " in two tiles";
                owner[size_t(y)] = t;
                EXPECT_EQ(image.TileRowOf(y), t);
            }
        }
        // The check for -1 above rules out a row claimed twice; this one rules out a row left
        // unclaimed.
        EXPECT_EQ(std::count(owner.begin(), owner.end(), -1), 0);
    }

    CRasterImage tenThousand;
    tenThousand.AllocateTiles(10000, 100, 1, 4, 0, 0);
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(tenThousand.GetTile(t * 4).m_nRows, 25);
    CRasterImage tall;
    tall.AllocateTiles(100, 2881, 1, 4, 0, 0);
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(tall.GetTile(t).m_nRows, 720);
    EXPECT_EQ(tall.GetTile(4).m_nFirstRow, 2880);
    EXPECT_EQ(tall.GetTile(4).m_nRows, 1);
    // 100 one-bit pixels take 13 bytes, padded to 16.
    EXPECT_EQ(tall.GetTile(0).m_nRawSize, 16 * 720);
    EXPECT_EQ(tenThousand.GetTile(0).m_nRawSize, 360 * 25); // 25 rows of 2880 pixels
}

TEST_F(RasterLayout, PreviewSizeAndInitialPixels)
{
    struct Case {
        int width, height, bits, previewWidth, previewHeight;
    };
    // The longer side comes down to 480 and the other shrinks in proportion, but not below 1: for
    // 100000 x 5 the height would be 5 * 480 / 100000, less than 1. Images within 480 both ways
    // keep their size.
    const Case cases[] = {
        {2000, 1000, 8, 480, 240}, {300, 200, 8, 300, 200}, {480, 480, 24, 480, 480},
        {1000, 2000, 1, 240, 480}, {481, 481, 8, 480, 480}, {100000, 5, 8, 480, 1}, // never a side of 0
        {3, 200000, 24, 1, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        CRasterImage image;
        image.AllocateTiles(c.width, c.height, c.bits, 4, 0, 0);
        const ImagePreview* preview = image.GetPreview();
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->m_nWidth, c.previewWidth);
        EXPECT_EQ(preview->m_nHeight, c.previewHeight);
        EXPECT_EQ(preview->m_nBits, c.bits == 24 ? 24 : 8);
        EXPECT_EQ(preview->m_nStride, (preview->m_nBits * c.previewWidth + 31) / 32 * 4);
        const uint8_t blank = c.bits == 1 ? 0x00 : 0xFF;
        // The whole buffer is compared, padding included: a preview one 24-bit pixel wide has 3
        // colour bytes in a 4-byte row, and the fourth must hold the blank value too.
        EXPECT_TRUE(std::all_of(preview->m_pixels.begin(), preview->m_pixels.end(),
                                [&](uint8_t b) { return b == blank; }));
    }

    // A write to the only row of a very flat image reaches its preview row.
    CRasterImage flat;
    flat.AllocateTiles(100000, 5, 8, 4, 0, 0);
    // The arguments are value, row, first column and count. Preview column 479 samples image
    // column 479 * 100000 / 480 = 99791, so only a span reaching that far shows there.
    flat.FillRowSpan(7, 0, 0, 100000);
    EXPECT_EQ(flat.GetPreview()->Row(0)[479], 7);
}

TEST_F(RasterLayout, GeometryThatDoesNotFitIsRefusedBeforeAnythingChanges)
{
    CRasterImage image;
    image.AllocateTiles(10, 10, 8, 4, 0, 0);
    // A marker that survives only if a refused call leaves the old tiles in place.
    image.PutPixel(42, 3, 3);
    struct Case {
        int width, height, bits, interleave, tileWidth, tileHeight;
    };
    // The first seven cases each have one bad argument: a side below 1, interleave 0, a negative
    // tile side or a depth of 4. In the last three each argument is acceptable by itself, but the
    // sizes computed from them are too large.
    const Case cases[] = {
        {0, 10, 8, 4, 0, 0},
        {10, 0, 8, 4, 0, 0},
        {10, 10, 8, 0, 0, 0},
        {10, 10, 8, 4, -1, 0},
        {10, 10, 8, 4, 0, -5},
        {-3, 10, 8, 4, 0, 0},
        {10, 10, 4, 4, 0, 0},
        {INT32_MAX, 1, 24, 4, 0, 0},             // line bytes beyond 32 bits
        {2000000000, 2000000000, 1, 4, 1, 1},    // tile count beyond 32 bits
        {100000, 100000, 24, 1, 100000, 100000}, // one tile of 30 GB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bits);
        EXPECT_EQ(ThrownId([&] {
                      image.AllocateTiles(c.width, c.height, c.bits, c.interleave, c.tileWidth, c.tileHeight);
                  }),
                  57368);
        uint32_t value = 0;
        EXPECT_EQ(image.GetPixel(value, 3, 3), 42u);
        EXPECT_EQ(image.GetWidth(), 10);
    }

    // The widest one-bit image that fits: its packed row is counted without overflow.
    image.AllocateTiles(INT32_MAX, 1, 1, 1, INT32_MAX, 1);
    // 2147483647 bits need 268435456 bytes; adding a rounding term such as 7 or 31 in signed
    // 32-bit arithmetic would already overflow.
    EXPECT_EQ(image.GetLineBytes(), 268435456);
}

TEST_F(RasterLayout, WhiteBlankTouchesNoTile)
{
    CRasterImage image;
    // Unusable arguments are replaced here, not refused as in AllocateTiles: 0 and -5 become 1000,
    // and 3 bits become 8.
    image.CreateBlank(0, -5, 3, 0xFFFFFF);
    EXPECT_EQ(image.GetWidth(), 1000);
    EXPECT_EQ(image.GetHeight(), 1000);
    EXPECT_EQ(image.GetBitsPerPixel(), 8);
    EXPECT_EQ(image.m_nSeparationKind, 2);
    EXPECT_EQ(image.m_nSeparatedCount, 1);
    EXPECT_EQ(image.m_separations[0].nFirst, 0);
    // The range covers values 0 to 254 and leaves out 255, the blank one.
    EXPECT_EQ(image.m_separations[0].nCount, 255);
    // Unwritten 8-bit tiles already read as 0xFF, so a white fill has nothing to store.
    EXPECT_EQ(theTileCache.GetResidentCount(), 0);
    for (int i = 0; i < image.GetTileCount(); ++i)
        EXPECT_EQ(image.GetTile(i).m_nFlags, 0);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(image.m_pPalette[i].rgbGreen, i);
    EXPECT_EQ(image.m_pBitmapInfo->bmiHeader.biBitCount, 8);
    EXPECT_EQ(image.m_pBitmapInfo->bmiHeader.biXPelsPerMeter, 11811);

    // Reading it serves the blank value and still allocates nothing.
    std::vector<uint8_t> row(1000, 0);
    image.GetRow(row.data(), 999);
    EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(theTileCache.GetResidentCount(), 0);
    EXPECT_EQ(image.PeekTile(&image.GetTile(0)), nullptr);
    EXPECT_EQ(image.m_bModified, 0);
}

TEST_F(RasterLayout, BlankFillsAndPalettes)
{
    CRasterImage black;
    // At one bit the blank value is 0, so here it is black that needs no tile.
    black.CreateBlank(10, 10, 1, 0);
    EXPECT_EQ(theTileCache.GetResidentCount(), 0);
    EXPECT_EQ(black.m_pPalette[0].rgbRed, 0); // 1 bit: {black, white}
    EXPECT_EQ(black.m_pPalette[1].rgbRed, 255);

    CRasterImage ink;
    // This colour is stored as 1, not the blank value, so tiles must be written. Column 2999 lies
    // past the default tile width of 2880, in the second tile column.
    ink.CreateBlank(3000, 5, 1, 0x123456);
    uint32_t v = 0;
    EXPECT_EQ(ink.GetPixel(v, 2999, 4), 1u);
    EXPECT_EQ(ink.GetPreview()->Row(0)[0], 1);

    CRasterImage grey;
    grey.CreateBlank(20, 20, 8, 0x000040);
    EXPECT_EQ(grey.GetPixel(v, 19, 19), 0x40u);
    EXPECT_EQ(grey.GetPreview()->Row(19)[19], 0x40);

    CRasterImage colour;
    // The argument keeps red in its low byte while pixel values keep blue there, so 0x102030 reads
    // back as 0x302010.
    colour.CreateBlank(600, 3, 24, 0x00102030); // red 0x30, green 0x20, blue 0x10
    EXPECT_EQ(colour.GetPixel(v, 599, 2), 0x302010u);
    EXPECT_EQ(colour.GetPixelColor(v, 0, 0), 0x302010u);
    // The last pixel of preview row 1, which samples image row 1 * 3 / 2 = 1.
    const uint8_t* p = colour.GetPreview()->Row(1) + 3 * 479; // preview 480 x 2
    EXPECT_EQ(p[0], 0x10);
    EXPECT_EQ(p[1], 0x20);
    EXPECT_EQ(p[2], 0x30);
    EXPECT_TRUE(RingIsSound());
}

TEST_F(RasterLayout, SeparationsKeptAndReset)
{
    struct Case {
        int bits, kind, count;
        std::vector<SeparationRange> ranges;
        bool kept;
    };
    // A setting is kept only at 8 bits, with kind 1 to 3 and ranges that are not empty, stay
    // within 0 to 255 and do not overlap. {255, 1} ends exactly at 256 and is kept; {250, 10}
    // would end at 260; {0, 10} and {9, 5} share value 9.
    const Case cases[] = {
        {8, 2, 0, {}, true},
        {8, 1, 2, {{0, 10}, {10, 246}}, true},
        {8, 3, 1, {{255, 1}}, true},
        {8, 2, 1, {{250, 10}}, false},
        {8, 2, 2, {{0, 10}, {9, 5}}, false},
        {8, 2, 1, {{0, 0}}, false},
        {8, 2, 1, {{-1, 3}}, false},
        {8, 0, 1, {{0, 1}}, false},
        {8, 4, 1, {{0, 1}}, false},
        {8, 2, 21, {}, false},
        {1, 2, 0, {}, false},
        {24, 1, 1, {{0, 1}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bits " << c.bits << " kind " << c.kind << " count " << c.count);
        CRasterImage image;
        image.AllocateTiles(4, 4, c.bits, 4, 0, 0);
        image.m_nSeparationKind = c.kind;
        image.m_nSeparatedCount = c.count;
        for (size_t k = 0; k < c.ranges.size(); ++k)
            image.m_separations[k] = c.ranges[k];
        CRasterImage::ValidateSeparation(image);
        EXPECT_EQ(image.m_nSeparationKind, c.kept ? c.kind : 0);
        EXPECT_EQ(image.m_nSeparatedCount, c.kept ? c.count : 0);
        for (size_t k = 0; k < c.ranges.size(); ++k) // ranges are left as they are
            EXPECT_EQ(image.m_separations[k].nFirst, c.ranges[k].nFirst);
    }
}

TEST_F(RasterLayout, AttributeCopy)
{
    CRasterImage source;
    source.AllocateTiles(4, 4, 8, 4, 0, 0);
    source.m_nSeparationKind = 1;
    source.m_nSeparatedCount = 1;
    // Entry 19 lies beyond the count of 1; finding it in the copy shows that entries not in use
    // are carried over too.
    source.m_separations[19] = {7, 8};
    source.m_crInkColor = 0x0000FF;
    source.m_nOpacity = 40;
    source.m_nFileType = 4;
    source.m_nResolution = 720;
    source.m_nRepeatShiftNum = 2;
    source.m_nRepeatShiftDen = 3;
    source.m_nRepeatMode = 17;
    source.m_bRepeatOn = 1;
    source.m_pPalette[5] = RGBQUAD{1, 2, 3, 0};
    source.m_strName = "rose";

    CRasterImage oneBit;
    oneBit.AllocateTiles(4, 4, 1, 4, 0, 0);
    // The target comes first. AllocateTiles gives a one-bit image the palette {white, black}, the
    // reverse of CreateBlank's, and the copy must leave it alone.
    CopyImageAttributes(&oneBit, &source);
    EXPECT_EQ(oneBit.m_pPalette[0].rgbRed, 255); // no palette entries between depths
    EXPECT_EQ(oneBit.m_pPalette[1].rgbRed, 0);
    EXPECT_EQ(oneBit.m_separations[19].nCount, 8);
    EXPECT_EQ(oneBit.m_nRepeatMode, 17);
    EXPECT_EQ(oneBit.m_bRepeatOn, 1);
    EXPECT_EQ(oneBit.m_nResolution, 720);
    EXPECT_TRUE(oneBit.m_strName.empty());
    EXPECT_EQ(oneBit.GetWidth(), 4);

    CRasterImage eightBit;
    // A size other than the source's 4 x 4, so that a copied width would show.
    eightBit.AllocateTiles(9, 9, 8, 4, 0, 0);
    CopyImageAttributes(&eightBit, &source);
    EXPECT_EQ(eightBit.m_pPalette[5].rgbGreen, 2);
    EXPECT_EQ(eightBit.m_nOpacity, 40);
    EXPECT_EQ(eightBit.m_nFileType, 4);
    EXPECT_EQ(eightBit.m_crInkColor, 0x0000FFu);
    EXPECT_EQ(eightBit.GetWidth(), 9);
}

} // namespace
} // namespace corvale::test
