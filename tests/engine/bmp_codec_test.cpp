/*
 * Saves pattern images as bitmaps and loads them back, and feeds the loader hand-built files, to
 * pin down the stored layout, the error ids and the treatment of unusual sizes. MakeBmp lays out
 * headers, colour table and zero pixels; its result may be cut or patched before a test writes it
 * to a scratch path, from which CImageFile reads it. Tests that set single pixels find them
 * through the offset MakeBmp stores at byte 10. Files that CImageFile saves are compared with the
 * image in memory and, in the first test, with what Pillow and ImageMagick decode.
 */
#include "oracles/FormatOracle.h"

#include "engine/formats/BmpLayout.h"
#include "engine/formats/ByteOrder.h"

using namespace corvale;
using namespace corvale::test;

namespace {

// A bitmap written by hand: file header, an information header of the given
// size, the colour table entries given, and rows of zero bytes.
Bytes MakeBmp(uint32_t headerSize, int32_t width, int32_t height, int bits, uint32_t compression = 0,
              uint32_t used = 0, const Bytes& table = {}, int32_t pixelsPerMetre = 11811)
{
    // At least 40 header bytes are reserved even for a header size of 12, since the fields below
    // reach up to byte 35 of the header. The resize further down trims the surplus.
    Bytes f(14 + std::max<uint32_t>(headerSize, 40), 0);
    f[0] = 'B';
    f[1] = 'M';
    uint8_t* h = &f[14];
    PutLE32(h, headerSize);
    PutLE32s(h + 4, width);
    PutLE32s(h + 8, height);
    PutLE16(h + 12, 1);
    PutLE16(h + 14, uint16_t(bits));
    PutLE32(h + 16, compression);
    // The vertical resolution, four bytes further on, stays zero, so a loader has to take the
    // figure from the horizontal one.
    PutLE32s(h + 24, pixelsPerMetre);
    PutLE32(h + 32, used);
    f.resize(14 + headerSize + table.size());
    std::copy(table.begin(), table.end(), f.end() - std::ptrdiff_t(table.size()));
    // Taken before the filler is appended, so the offset is the end of headers and table: 54
    // without a table, 1078 with 256 entries.
    PutLE32(&f[10], uint32_t(f.size()));
    // These zero bytes are the pixels, enough for the small images used here: 4 x 4 at 24 bits
    // takes 48.
    f.resize(f.size() + 64, 0);
    return f;
}

// Each entry is four bytes, blue, green, red and a zero, so 16 entries take 64 bytes.
Bytes Greys(int entries)
{
    Bytes t;
    for (int i = 0; i < entries; ++i)
        t.insert(t.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
    return t;
}

// Works on its own copy and leaves the header fields as they were, so they still promise the full
// file.
Bytes Cut(Bytes f, size_t size)
{
    f.resize(size);
    return f;
}

// Changes just the stored field. Passing a huge size to MakeBmp would allocate that much memory
// instead.
Bytes WithHeaderSize(Bytes f, uint32_t size)
{
    PutLE32(&f[14], size);
    return f;
}

} // namespace

class BmpCodec : public FormatTest {};

TEST_F(BmpCodec, OurFilesDecodeAlikeHereInPillowAndInImageMagick)
{
    const bool pillow = HavePillow(), magick = HaveTool(kMagick);
    const struct {
        int bits, width, height;
        bool grey;
    } shapes[] = {{1, 33, 5, false}, {1, 37, 21, false},  {8, 10, 10, true},     {8, 33, 17, false},
                  {24, 5, 7, false}, {24, 41, 19, false}, {24, 1001, 200, false}};
    // Most widths need row padding: 33 pixels of 1 bit fill 5 bytes of 8. The last shape has rows
    // of 3004 bytes, 600800 in all, which is more than a 512 KB buffer holds at once.
    for (const auto& s : shapes) {
        SCOPED_TRACE(std::to_string(s.bits) + " bits, width " + std::to_string(s.width));
        CRasterImage image;
        FillPattern(image, s.width, s.height, s.bits, s.grey);
        image.m_nSeparationKind = 0;
        image.m_nRepeatShiftNum = 2;
        image.m_nRepeatShiftDen = 3;
        const std::string path = Scratch("motif.bmp");
        CImageFile saver;
        // The format argument is 0 here, and the answer is the 3 that later tests pass outright.
        EXPECT_EQ(saver.SaveImage(path, image, 0), 3);
        const Bytes expected = ImageRgb(image);

        CRasterImage loaded;
        CImageFile().LoadImage(path, loaded, 0);
        EXPECT_EQ(loaded.GetBitsPerPixel(), s.bits);
        EXPECT_TRUE(ImageRgb(loaded) == expected);
        EXPECT_EQ(loaded.m_nRepeatShiftDen, 3) << "the trailer group came back";
        if (pillow) {
            const Decoded d = DecodeWithPillow(path, m_dir.Path());
            ASSERT_TRUE(d.ok);
            EXPECT_TRUE(d.rgb == expected) << "Pillow";
        }
        // The size field counts the whole file, so ImageMagick takes it as it is.
        EXPECT_EQ(GetLE32(&ReadBytes(path)[2]), std::filesystem::file_size(path));
        if (magick) {
            const Decoded d = DecodeWithMagick(path, m_dir.Path(), "");
            ASSERT_TRUE(d.ok);
            EXPECT_EQ(d.width, s.width);
            EXPECT_TRUE(d.rgb == expected) << "ImageMagick";
        }
    }
    // Reported after the loop, so our own round trips are still checked when a tool is absent.
    if (!pillow || !magick)
        FAIL() << "Pillow or ImageMagick is not installed; scripts/setup.sh installs it";
}

TEST_F(BmpCodec, FilesOfOtherProgramsLoad)
{
    // V4 and V5 headers, rows stored top row first, a 16-entry colour table.
    CheckFixtures(".bmp");
    CheckFixtureInfo(".bmp");
}

TEST_F(BmpCodec, LayoutAsStored)
{
    // rowsEnd is the offset plus the padded rows. For 8 bits and width 10 a row of 10 bytes is
    // padded to 12, and 1078 + 10 * 12 = 1198.
    const struct {
        int bits, width, height;
        uint32_t rowsEnd, offset;
    } cases[] = {{24, 5, 3, 16 * 3 + 40 + 14, 54}, {8, 10, 10, 1198, 1078}, {1, 33, 2, 8 * 2 + 48 + 14, 62}};
    for (const auto& c : cases) {
        CRasterImage image;
        FillPattern(image, c.width, c.height, c.bits);
        image.m_pPalette[1] = RGBQUAD{0x30, 0x20, 0x10, 0}; // the ink of a 1-bit image
        CImageFile().SaveImage(Scratch("l.bmp"), image, 3);
        const Bytes f = ReadBytes(Scratch("l.bmp"));
        // The size field is the whole file's: the trailer group follows the rows.
        EXPECT_EQ(GetLE32(&f[2]), f.size());
        EXPECT_GT(f.size(), c.rowsEnd);
        EXPECT_EQ(GetLE32(&f[6]), 0u);
        EXPECT_EQ(GetLE32(&f[10]), c.offset);
        EXPECT_EQ(GetLE32(&f[14]), 40u);
        EXPECT_EQ(GetLE32s(&f[22]), c.height) << "positive: rows bottom-up";
        EXPECT_EQ(GetLE32s(&f[38]), 11811);
        // Rows are rounded up to whole 32-bit units: 33 pixels of 1 bit give a fileRow of 8 and a
        // rowBytes of 5, so bytes 5 to 7 must be zero.
        const int fileRow = (c.bits * c.width + 31) / 32 * 4, rowBytes = (c.bits * c.width + 7) / 8;
        for (int r = 0; r < c.height; ++r)
            for (int k = rowBytes; k < fileRow; ++k)
                EXPECT_EQ(f[c.offset + r * fileRow + k], 0) << "padding is zero";
        if (c.bits == 1) {
            EXPECT_EQ(Bytes(&f[54], &f[62]), (Bytes{255, 255, 255, 0, 0x30, 0x20, 0x10, 0}));
        }
    }
    // Files past 4 GiB: the size field stops at its largest value.
    EXPECT_EQ(BmpFileSizeField(4288480062u), 4288480062u);
    EXPECT_EQ(BmpFileSizeField(0xFFFFFFFFu), 0xFFFFFFFFu);
    // The sum needs 64 bits. Keeping its low 32 bits would give 0x8000003A, a believable but false
    // size, so the field has to saturate.
    EXPECT_EQ(BmpFileSizeField(uint64_t{0x7FFFFFFC} * 0x7FFFFFFF + 54), 0xFFFFFFFFu);
}

TEST_F(BmpCodec, RefusalsCarryTheirIds)
{
    Bytes notBmp = MakeBmp(40, 4, 4, 24);
    notBmp[1] = 'A';
    // The ids fall into three groups: 57367 for data that is not a bitmap, 57369 for a header
    // size, compression or depth that is not supported, and 57368 for dimensions or tables that
    // cannot be honoured. The cut to 58 bytes leaves one of two table entries, and the cut to 600
    // leaves 136 of 256.
    const struct {
        const char* what;
        Bytes file;
        int id;
    } cases[] = {
        {"not BM", notBmp, 57367},
        {"too short for the file header", Bytes{'B', 'M', 0}, 57367},
        {"header size 12", MakeBmp(12, 4, 4, 24), 57369},
        {"run-length compressed", MakeBmp(40, 4, 4, 8, 1, 0, Greys(256)), 57369},
        {"bit fields", MakeBmp(124, 4, 4, 24, 3), 57369},
        {"4 bits", MakeBmp(40, 4, 4, 4, 0, 0, Greys(16)), 57369},
        {"32 bits", MakeBmp(40, 4, 4, 32), 57369},
        {"width 0", MakeBmp(40, 0, 4, 24), 57368},
        {"width -3", MakeBmp(40, -3, 4, 24), 57368},
        {"height 0", MakeBmp(40, 4, 0, 24), 57368},
        {"row size past 31 bits", MakeBmp(40, 0x7FFFFFFF, 1, 24), 57368},
        {"1 bit, table cut short", Cut(MakeBmp(40, 4, 4, 1), 58), 57368},
        {"8 bits, 256 entries cut short", Cut(MakeBmp(40, 4, 4, 8), 600), 57368},
        {"header size past the file", WithHeaderSize(MakeBmp(40, 4, 4, 8), 0x7FFFFFF0), 57368},
    };
    for (const auto& c : cases) {
        WriteBytes(Scratch("bad.bmp"), c.file);
        CRasterImage image;
        EXPECT_EQ(ThrownId([&] { CImageFile().LoadImage(Scratch("bad.bmp"), image, 0); }), c.id) << c.what;
        // Reading the information alone must refuse with the same id as a full load.
        EXPECT_EQ(ThrownId([&] { CImageFile().ReadInfo(Scratch("bad.bmp"), 0); }), c.id) << c.what;
    }
}

TEST_F(BmpCodec, ColourTablesAndResolution)
{
    // 1 bit: a dark-first table inverts the rows, others load as stored.
    const struct {
        Bytes table;
        bool inverted;
    } tables[] = {
        {{0, 0, 0, 0, 255, 255, 255, 0}, true},
        {{255, 255, 255, 0, 0, 0, 0, 0}, false},
        {{0, 0, 255, 0, 0, 255, 0, 0}, false}, // red, green: neither darker in all three
    };
    for (const auto& t : tables) {
        Bytes f = MakeBmp(40, 8, 1, 1, 0, 0, t.table);
        // Sets the first pixel byte, whose eight bits are the whole row.
        f[GetLE32(&f[10])] = 0x0F;
        WriteBytes(Scratch("t.bmp"), f);
        CRasterImage image;
        CImageFile().LoadImage(Scratch("t.bmp"), image, 0);
        uint8_t bits = 0;
        image.GetPackedRow(&bits, 0);
        EXPECT_EQ(bits, t.inverted ? 0xF0 : 0x0F);
        EXPECT_EQ(image.m_nResolution, 300) << "11811 pixels per metre";
    }
    // 8 bits with 16 colours used: the table has 16 entries and the pixels
    // follow it directly.
    Bytes small = MakeBmp(40, 4, 1, 8, 0, 16, Greys(16));
    const uint32_t at = GetLE32(&small[10]);
    EXPECT_EQ(at, 14u + 40 + 64);
    small[at] = 15;
    small[at + 1] = 3;
    WriteBytes(Scratch("s.bmp"), small);
    CRasterImage image;
    CImageFile().LoadImage(Scratch("s.bmp"), image, 0);
    uint8_t row[4];
    image.GetRow(row, 0);
    EXPECT_EQ(row[0], 15);
    EXPECT_EQ(row[1], 3);
    EXPECT_EQ(image.m_pPalette[15].rgbRed, 15);
    EXPECT_EQ(image.m_pPalette[16].rgbRed, 0) << "entries past the table are black";
}

TEST_F(BmpCodec, RowsLargerThanTheBuffer)
{
    // 180000 pixels of 24 bits: one padded row is past the 512 KB buffer.
    const int width = 180000;
    CRasterImage image;
    image.AllocateTiles(width, 2, 24, 4, 0, 0);
    Bytes row(size_t(3) * width);
    // The i * 7 part repeats every 256 bytes; the slow i / 1000 term shifts it, so that a
    // displaced block of the row does not match by chance.
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = uint8_t(i * 7 + i / 1000);
    image.PutRow(row.data(), 1);
    CImageFile().SaveImage(Scratch("wide.bmp"), image, 3);
    // The two rows of 540000 bytes need no padding. What follows them is the trailer group.
    EXPECT_EQ(std::filesystem::file_size(Scratch("wide.bmp")), 54u + 2 * 540000 + 208 + 30000 + 20);
    CRasterImage loaded;
    CImageFile().LoadImage(Scratch("wide.bmp"), loaded, 0);
    Bytes back(row.size());
    loaded.GetRow(back.data(), 1);
    EXPECT_TRUE(back == row);
}

// A 1 078-byte file whose header claims 60000 x 60000 x 24 costs only the
// rows it holds: the others are never written (no tile memory, no swap).
TEST_F(BmpCodec, HugeClaimOfATinyFileCostsOnlyItsRows)
{
    Bytes f = MakeBmp(40, 60000, 60000, 24);
    // Leaves 1024 bytes of pixels, not quite 342 of the 60000 in a single row. The full claim
    // would be 10.8 GB.
    f.resize(1078);
    std::fill(f.begin() + 54, f.end(), 0x40); // pixel data from the end of the headers
    WriteBytes(Scratch("huge.bmp"), f);
    CRasterImage image;
    CImageFile().LoadImage(Scratch("huge.bmp"), image, 0);
    EXPECT_EQ(image.GetHeight(), 60000);
    EXPECT_LT(theTileCache.GetRawBytes() + theTileCache.GetPackedBytes(), uint64_t(64) << 20);
    EXPECT_EQ(theTileCache.GetSwapWrites(), 0u);
    uint8_t pixels[6];
    image.GetRowSpan(pixels, 59999, 0, 2); // the last row comes first, cut short
    EXPECT_EQ(Bytes(pixels, pixels + 6), Bytes(6, 0x40));
    // Row 0 would be stored last, so the file holds nothing of it and it reads as blank white.
    image.GetRowSpan(pixels, 0, 0, 2);
    EXPECT_EQ(Bytes(pixels, pixels + 6), Bytes(6, 0xFF));
}
