// Pixel and row access at the edges: tile boundaries, interleaved columns,
// packed buffers, one-bit previews, refused arguments and the pixel window.
#include <vector>

#include "raster_fixture.h"

namespace corvale::test {
namespace {

class PixelAccess : public CacheTest {};

TEST_F(PixelAccess, PackedRowWritesOnlyItsBits)
{
    CRasterImage image;
    image.AllocateTiles(10, 3, 1, 4, 0, 0);
    image.PutPixel(1, 0, 1);
    image.PutPixel(1, 9, 1);
    std::vector<uint8_t> buffer(4, 0xFF);
    image.GetPackedRow(buffer.data(), 1);
    EXPECT_EQ(buffer, (std::vector<uint8_t>{0x80, 0x7F, 0xFF, 0xFF}));
}

TEST_F(PixelAccess, OneBitSpanAcrossTwoTileColumns)
{
    CRasterImage image;
    image.AllocateTiles(6000, 4, 1, 4, 0, 0);
    const std::vector<uint8_t> packed = {0xB5, 0x40}; // 1011 0101 01
    image.PutPackedRowSpan(packed.data(), 2, 2877, 10);
    // Three pixels in the first tile column, seven from bit 0 of the second.
    const uint8_t* first = image.LockTile(&image.GetTile(2 * 3));
    EXPECT_EQ(first[359] & 0x07, 0x05); // pixels 2877..2879: 1 0 1
    const uint8_t* second = image.LockTile(&image.GetTile(2 * 3 + 1));
    EXPECT_EQ(second[0], 0xAA); // pixels 2880..2886: 1 0 1 0 1 0 1, then 2887 untouched
    std::vector<uint8_t> bytes(10, 9);
    image.GetRowSpan(bytes.data(), 2, 2877, 10);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 0, 1, 1, 0, 1, 0, 1, 0, 1}));
}

TEST_F(PixelAccess, InterleavedColumnSpans)
{
    CRasterImage image;
    image.AllocateTiles(5, 12, 8, 4, 0, 0);
    for (int y = 0; y < 12; ++y)
        image.PutPixel(uint32_t(10 + y), 3, y);
    std::vector<uint8_t> column(8, 0);
    image.GetColumnSpan(column.data(), 3, 1, 6); // rows 1 to 6 from four tiles
    EXPECT_EQ(column, (std::vector<uint8_t>{11, 12, 13, 14, 15, 16, 0, 0}));

    CRasterImage bits;
    bits.AllocateTiles(5, 12, 1, 4, 0, 0);
    for (int y : {1, 2, 5})
        bits.PutPixel(1, 3, y);
    std::vector<uint8_t> packed = {0x03, 0xFF};
    bits.GetPackedColumnSpan(packed.data(), 3, 1, 6); // row 1 in the top bit
    EXPECT_EQ(packed[0], 0xCB);                       // 1 1 0 0 1 0, two bits left as they were
    EXPECT_EQ(packed[1], 0xFF);
}

TEST_F(PixelAccess, ColumnFillReachesTheLastRowOfATile)
{
    CRasterImage image;
    image.AllocateTiles(4, 2000, 8, 4, 0, 0);
    image.FillColumnSpan(0x33, 2, 0, 1021); // row 1020 is the last row of tile row 0
    uint32_t v = 0;
    EXPECT_EQ(image.GetPixel(v, 2, 1020), 0x33u);
    EXPECT_EQ(image.GetPixel(v, 2, 1021), 0xFFu);
    EXPECT_EQ(image.GetPixel(v, 1, 1020), 0xFFu);
}

TEST_F(PixelAccess, OneBitPreviewHoldsOnlyZeroOrOne)
{
    CRasterImage image;
    image.AllocateTiles(8, 2, 1, 4, 0, 0);
    const std::vector<uint8_t> row = {0x80, 0, 0x01, 0xFF, 0, 0, 0, 7};
    image.PutRow(row.data(), 0);
    EXPECT_EQ(std::vector<uint8_t>(image.GetPreview()->Row(0), image.GetPreview()->Row(0) + 8),
              (std::vector<uint8_t>{1, 0, 1, 1, 0, 0, 0, 1}));
    const uint8_t packed = 0xA0;
    image.PutPackedRow(&packed, 1);
    EXPECT_EQ(image.GetPreview()->Row(1)[0], 1);
    EXPECT_EQ(image.GetPreview()->Row(1)[2], 1);
    EXPECT_EQ(image.GetPreview()->Row(1)[1], 0);
    image.FillColumnSpan(0x40, 1, 0, 2);
    EXPECT_EQ(image.GetPreview()->Row(1)[1], 1);
    EXPECT_EQ(image.m_bModified, 1);
}

TEST_F(PixelAccess, ArgumentsOutsideTheImageAreRefusedUntouched)
{
    CRasterImage image;
    image.AllocateTiles(20, 10, 8, 4, 8, 2);
    image.m_bModified = 0;
    std::vector<uint8_t> buffer(64, 0x11);
    uint32_t v = 0;
    const std::function<void()> calls[] = {
        [&] { image.GetPixel(v, -1, 0); },
        [&] { image.GetPixel(v, 20, 0); },
        [&] { image.PutPixel(1, 0, 10); },
        [&] { image.PutRowSpan(buffer.data(), 0, 15, 6); },
        [&] { image.PutRowSpan(buffer.data(), 0, 2, -1); },
        [&] { image.GetRowSpan(buffer.data(), -1, 0, 1); },
        [&] { image.FillRowSpan(1, 9, 21, 0); },
        [&] { image.FillRowSpan(1, 9, 0x7FFFFFFF, 0x7FFFFFFF); },
        [&] { image.PutColumnSpan(buffer.data(), 3, 5, 6); },
        [&] { image.FillColumnSpan(1, 20, 0, 1); },
        [&] { image.GetColumnSpan(buffer.data(), 0, 0, 11); },
        [&] { image.PutPackedRow(buffer.data(), 0); }, // packed access is for one-bit images
        [&] { image.GetPackedColumn(buffer.data(), 0); },
    };
    for (size_t i = 0; i < std::size(calls); ++i)
        EXPECT_EQ(ThrownId(calls[i]), 57368) << "call " << i;
    EXPECT_EQ(image.m_bModified, 0);
    EXPECT_EQ(theTileCache.GetResidentCount(), 0);
    image.FillRowSpan(1, 9, 20, 0); // an empty span at the edge is no fault

    CRasterImage freed;
    freed.AllocateTiles(4, 4, 8, 4, 0, 0);
    freed.FreeStorage();
    EXPECT_EQ(ThrownId([&] { freed.GetPixel(v, 0, 0); }), 57368);
}

TEST_F(PixelAccess, PixelWindow)
{
    CRasterImage image;
    image.AllocateTiles(50, 40, 24, 4, 16, 4);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            image.PutPixel(uint32_t(x << 8 | y), x, y);
    PixelWindow window;
    image.CreatePixelWindow(10, 6, &window);
    EXPECT_EQ(window.m_nStride, 32);
    EXPECT_EQ(window.m_buffer.size(), 32u * 6 + 5);

    uint32_t v = 0;
    EXPECT_EQ(image.GetPixelWindowed(v, 50, 3), 3);
    EXPECT_EQ(v, 0xFFFFFFFFu);
    EXPECT_EQ(image.GetPixelCached(v, 20, 20), 0);
    EXPECT_EQ(v, uint32_t(20 << 8 | 20));
    EXPECT_EQ(image.GetPixelWindowed(v, 20, 20), 2); // reloaded around the point
    EXPECT_EQ(v, uint32_t(20 << 8 | 20));
    EXPECT_EQ(window.m_nLeft, 15);
    EXPECT_EQ(window.m_nTop, 17);
    EXPECT_EQ(image.GetPixelWindowed(v, 24, 22), 1);
    EXPECT_EQ(v, uint32_t(24 << 8 | 22));
    EXPECT_EQ(image.GetPixelCached(v, 16, 18), 1);
    EXPECT_EQ(v, uint32_t(16 << 8 | 18));

    image.LoadPixelWindow(PixelRect{60, 45, 45, 35}); // normalised, cut to the image
    EXPECT_EQ(window.m_nLeft, 45);
    EXPECT_EQ(window.m_nRight, 50);
    EXPECT_EQ(window.m_nTop, 35);
    EXPECT_EQ(window.m_nBottom, 40);
    EXPECT_EQ(image.GetPixelCached(v, 49, 39), 1);
    EXPECT_EQ(v, uint32_t(49 << 8 | 39));
}

// The window keeps the buffer it was made with when the image is given new
// storage: the old pixels are no longer served, and at a deeper depth a row of
// the buffer holds fewer pixels.
TEST_F(PixelAccess, PixelWindowAfterNewStorage)
{
    CRasterImage image;
    image.AllocateTiles(50, 40, 8, 4, 16, 4);
    image.FillRowSpan(7, 5, 0, 50);
    PixelWindow window;
    image.CreatePixelWindow(12, 6, &window);
    image.LoadPixelWindow(PixelRect{0, 0, 12, 6});
    uint32_t v = 0;
    ASSERT_EQ(image.GetPixelCached(v, 11, 5), 1);
    ASSERT_EQ(v, 7u);

    image.AllocateTiles(50, 40, 24, 4, 16, 4);
    EXPECT_EQ(image.GetPixelCached(v, 11, 5), 0);
    EXPECT_EQ(v, 0xFFFFFFu);
    image.FillRowSpan(0x010203, 5, 0, 50);
    image.LoadPixelWindow(PixelRect{0, 0, 12, 6});
    EXPECT_EQ(window.m_nRight, 4); // 12 bytes a row: 4 pixels of 3 bytes
    EXPECT_EQ(window.m_nBottom, 6);
    EXPECT_EQ(image.GetPixelCached(v, 3, 5), 1);
    EXPECT_EQ(v, 0x010203u);
    EXPECT_EQ(image.GetPixelCached(v, 4, 5), 0);
}

} // namespace
} // namespace corvale::test
