// The attribute block and thumbnail trailer as stored bytes, the two
// thumbnail paths, and the trailer group readers on sound and damaged files.
#include <gtest/gtest.h>

#include "cvf_fixture.h"
#include "engine/formats/ByteOrder.h"

namespace corvale::test {
namespace {

// Every field gets a non-default value before writing, so a field stored at the wrong place or
// skipped shows up as a wrong number at its offset.
TEST(LayerInfoBlockTest, FieldsLieAtTheirStoredOffsets)
{
    LayerInfoBlock block;
    block.m_crInk = 0x00112233;
    block.m_nSeparationKind = 3;
    block.m_nSeparatedCount = 20;
    for (int i = 0; i < 20; ++i) {
        block.m_ranges[i] = {i * 10, i + 1};
    }
    block.m_nShiftNumerator = -5;
    block.m_nShiftDenominator = 7;
    block.m_nRepeatMode = 20;
    block.m_nMaskCount[0] = 4;
    block.m_nMaskCount[1] = 9;
    // The buffer starts as 0xAA so that the zero check on bytes 192 to 207 proves WriteTo clears
    // the tail itself rather than leaving what was there.
    std::vector<uint8_t> bytes(LayerInfoBlock::kSize, 0xAA);
    block.WriteTo(bytes.data());
    EXPECT_EQ(Get32(bytes, 0), 0x00112233);
    EXPECT_EQ(Get32(bytes, 4), 3);
    EXPECT_EQ(Get32(bytes, 8), 20);
    // Twenty ranges of two 32-bit values start at byte 12. The last one, index 19, lies at 12 +
    // 152 = 164 and holds 190 and 20; the ranges therefore end at 172, where the shift numerator
    // begins.
    EXPECT_EQ(Get32(bytes, 12 + 8 * 19), 190);
    EXPECT_EQ(Get32(bytes, 12 + 8 * 19 + 4), 20);
    EXPECT_EQ(Get32(bytes, 172), -5);
    EXPECT_EQ(Get32(bytes, 176), 7);
    EXPECT_EQ(Get32(bytes, 180), 20);
    EXPECT_EQ(Get32(bytes, 184), 4);
    EXPECT_EQ(Get32(bytes, 188), 9);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 192, bytes.end()), std::vector<uint8_t>(16, 0));

    // The round trip compares bytes instead of fields, so a value that ReadFrom drops or misplaces
    // makes the second image differ from the first.
    LayerInfoBlock back;
    back.ReadFrom(bytes.data(), bytes.size());
    std::vector<uint8_t> again(LayerInfoBlock::kSize);
    back.WriteTo(again.data());
    EXPECT_EQ(again, bytes);
}

TEST(LayerInfoBlockTest, ShortBlockKeepsDefaultsAndZeroDenominatorReadsAsOne)
{
    LayerInfoBlock full;
    full.m_crInk = 0x0000FF;
    full.m_nRepeatMode = 9;
    full.m_nShiftDenominator = 0;
    std::vector<uint8_t> bytes(LayerInfoBlock::kSize);
    full.WriteTo(bytes.data());

    LayerInfoBlock shortBlock;
    // The stored bytes hold repeat mode 9 and denominator 0, but a length of 8 ends before both,
    // so the defaults of 1 must survive.
    shortBlock.ReadFrom(bytes.data(), 8); // ink and kind only
    EXPECT_EQ(shortBlock.m_crInk, 0x0000FF);
    EXPECT_EQ(shortBlock.m_nRepeatMode, 1);
    EXPECT_EQ(shortBlock.m_nShiftDenominator, 1);

    // With the full length the repeat mode 9 is taken over, while the stored denominator 0 is
    // still replaced by 1. The divisor is thus never zero after either read.
    LayerInfoBlock zero;
    zero.ReadFrom(bytes.data(), bytes.size());
    EXPECT_EQ(zero.m_nRepeatMode, 9);
    EXPECT_EQ(zero.m_nShiftDenominator, 1);
}

// Both sides must lie in 10 to 120 inclusive and the magic must match exactly. The cases sit on
// the limits (10 and 120 pass, 9 and 121 fail), and -100 shows that the sides are read back as
// signed values.
TEST(ThumbnailTrailerTest, ValidityBySideAndMagic)
{
    struct Case {
        uint32_t magic;
        int width, height;
        bool valid;
    } cases[] = {{0x87651234, 100, 100, true},  {0x87651234, 10, 120, true},   {0x87651234, 9, 100, false},
                 {0x87651234, 100, 121, false}, {0x87651235, 100, 100, false}, {0x87651234, -100, 50, false}};
    for (const Case& c : cases) {
        ThumbnailTrailer t;
        t.m_nMagic = c.magic;
        t.m_nWidth = c.width;
        t.m_nHeight = c.height;
        uint8_t raw[20];
        t.WriteTo(raw);
        EXPECT_EQ(GetLE32(raw), c.magic);
        // The block length at byte 16 is not set here, so 208 is the default of a fresh trailer,
        // equal to the size of a whole attribute block.
        EXPECT_EQ(GetLE32s(raw + 16), 208);
        EXPECT_EQ(ThumbnailTrailer::ReadFrom(raw).IsValid(), c.valid) << c.width << " x " << c.height;
    }
    // Rows are padded to a multiple of four bytes: 25 pixels need 75 bytes and take 76.
    EXPECT_EQ(ThumbnailTrailer::ThumbnailPixelBytes(25, 10), 76 * 10);
}

class ThumbnailTest : public CacheTest {};

// The thumbnail pixel (m, k) of a made thumbnail, as blue, green, red.
uint32_t ThumbPixel(const CImageFile& codec, int width, int m, int k)
{
    // Stepping by the padded row size matters for widths such as 25, where 3 * width would drift
    // by one byte per row. Row 0 comes first in memory, and blue ends up in the low byte of the
    // result.
    const uint8_t* p = codec.m_pThumbnail.get() + ThumbnailTrailer::ThumbnailRowBytes(width) * k + 3 * m;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

uint32_t Grey(uint32_t v)
{
    return v | v << 8 | v << 16;
}

// Holds for a thumbnail that was made, where the trailer is the last 20 bytes of the buffer. A
// thumbnail read from a file is laid out differently, with width and height in front of the pixels
// and no trailer.
ThumbnailTrailer TrailerOf(const CImageFile& codec)
{
    return ThumbnailTrailer::ReadFrom(codec.m_pThumbnail.get() + codec.m_nThumbnailBytes - 20);
}

// The longer side becomes 100 and the other keeps the proportion, so 2000 x 500 gives 100 x 25. No
// palette is passed, so 8-bit values must come out as greys, while 24-bit colours pass through.
TEST_F(ThumbnailTest, LargeImagesAreTakenFromThePreview)
{
    struct Case {
        int bits, width, height, thumbWidth, thumbHeight;
    } cases[] = {{8, 300, 300, 100, 100}, {24, 2000, 500, 100, 25}, {8, 500, 2000, 25, 100}};
    for (const Case& c : cases) {
        CRasterImage image;
        image.AllocateTiles(c.width, c.height, c.bits, 4, 0, 0);
        PaintRows(image, 5, 0, c.height);
        const ImagePreview& preview = *image.GetPreview();
        CImageFile codec;
        codec.MakeThumbnailFromImage(image, nullptr);
        const ThumbnailTrailer t = TrailerOf(codec);
        ASSERT_TRUE(t.IsValid());
        EXPECT_EQ(t.m_nWidth, c.thumbWidth);
        EXPECT_EQ(t.m_nHeight, c.thumbHeight);
        EXPECT_EQ(codec.m_nThumbnailBytes, t.PixelBytes() + 20);
        // One step, taken from the longer preview side, serves both axes; a separate step for each
        // would stretch the shorter one.
        const int64_t step = std::max(preview.m_nWidth, preview.m_nHeight);
        for (int k = 0; k < t.m_nHeight; ++k) {
            for (int m = 0; m < t.m_nWidth; ++m) {
                // Preview pixel -> image pixel by the preview's sampling rule.
                const int64_t pc = m * step / 100, pr = k * step / 100;
                const int x = int(pc * c.width / preview.m_nWidth),
                          y = int(pr * c.height / preview.m_nHeight);
                const uint32_t v = Pattern(c.bits, 5, x, y);
                ASSERT_EQ(ThumbPixel(codec, t.m_nWidth, m, k), c.bits == 24 ? v : Grey(v))
                    << c.width << " x " << c.height << " at " << m << ", " << k;
            }
        }
    }
}

// These images yield 100 x 100 whatever their shape. They are either too small for the preview
// path or so elongated that it would give a side below the minimum of 10: 1000 x 20000 would have
// 5 columns.
TEST_F(ThumbnailTest, SmallOrExtremeImagesAreSampled)
{
    struct Case {
        int width, height;
        int64_t s; // the sampled square's side
    } cases[] = {{255, 3000, 1500}, {50, 20, 0}, {1000, 20000, 1500}, {20000, 1000, 1500}};
    for (const Case& c : cases) {
        CRasterImage image;
        image.AllocateTiles(c.width, c.height, 8, 4, 0, 0);
        for (int i = 0; i < 256; ++i) {
            // Blue, green and red differ from each other in every entry, so swapped channels
            // cannot pass unnoticed.
            image.m_pPalette[i] = RGBQUAD{uint8_t(i), uint8_t(i ^ 0x55), uint8_t(255 - i), 0};
        }
        // Sampling a square of side 1500 reaches row 99 * 1500 / 100 = 1485 at most, so painting
        // the first 1500 rows is enough even for the tallest image.
        PaintRows(image, 6, 0, std::min(c.height, 1500));
        CImageFile codec;
        codec.MakeThumbnailFromImage(image, image.m_pPalette);
        const ThumbnailTrailer t = TrailerOf(codec);
        // A preview of 24 x 480 gives 5 columns: the sampled path keeps the attributes.
        ASSERT_EQ(t.m_nWidth, 100);
        ASSERT_EQ(t.m_nHeight, 100);
        ASSERT_EQ(codec.m_nThumbnailBytes, 30020);
        for (int i = 0; i < 100; ++i) {
            for (int j = 0; j < 100; ++j) {
                // A side of at least 100 is sampled in steps of s / 100, a shorter one pixel by
                // pixel, and both wrap at the image edge. At width 1000, column 70 maps to 1050
                // and wraps to 50; a 50 x 20 image repeats twice across and five times down.
                const int y = int((c.height >= 100 ? i * c.s / 100 : i) % c.height);
                const int x = int((c.width >= 100 ? j * c.s / 100 : j) % c.width);
                const uint32_t v = y < 1500 ? Pattern(8, 6, x, y) : 0xFF;
                const RGBQUAD q = image.m_pPalette[v];
                ASSERT_EQ(ThumbPixel(codec, 100, j, i),
                          uint32_t(q.rgbBlue) | q.rgbGreen << 8 | q.rgbRed << 16)
                    << c.width << " x " << c.height << " at " << j << ", " << i;
            }
        }
    }
}

// Set bits must show the ink and clear bits white on both paths. An ink of -1 stands for black.
TEST_F(ThumbnailTest, OneBitPixelsShowTheInkColour)
{
    for (int32_t ink : {-1, 0x000000FF}) {
        for (int side : {120, 400}) { // sampled, and from the preview with the image's palette
            CRasterImage image;
            image.m_crInkColor = COLORREF(ink);
            image.AllocateTiles(side, side, 1, 4, 0, 0);
            PaintRows(image, 2, 0, side);
            CImageFile codec;
            codec.m_info.m_crInk = ink;
            codec.MakeThumbnailFromImage(image, image.m_pPalette);
            // COLORREF keeps red in its low byte, whereas ThumbPixel puts red in bits 16 to 23, so
            // ink 0x000000FF is expected as 0xFF0000.
            const uint32_t inkBgr = ink == -1 ? 0 : 0xFF0000;
            const ThumbnailTrailer t = TrailerOf(codec);
            for (int k = 0; k < t.m_nHeight; ++k) {
                for (int m = 0; m < t.m_nWidth; ++m) {
                    const int x = side >= 256 ? m * side / 100 : (m * side / 100) % side;
                    const int y = side >= 256 ? k * side / 100 : (k * side / 100) % side;
                    ASSERT_EQ(ThumbPixel(codec, t.m_nWidth, m, k), Pattern(1, 2, x, y) ? inkBgr : 0xFFFFFFu)
                        << "ink " << ink << " side " << side;
                }
            }
        }
    }
}

class TrailerGroupTest : public CacheTest {
protected:
    std::string PathOf(const std::string& name) const { return (m_files.Path() / name).string(); }

    // A fake 128-byte header followed by a PCX/BMP trailer group of a 60 x 40
    // image (sampled 100 x 100 thumbnail) with two mask lists.
    std::vector<uint8_t> MakeGroupFile(bool tiff)
    {
        CRasterImage image;
        image.AllocateTiles(60, 40, 24, 4, 0, 0);
        PaintRows(image, 4, 0, 40);
        masks[0].resize(2);
        masks[1].resize(1);
        masks[0][1].bytes[3] = 77;
        masks[1][0].bytes[11] = 99;
        const std::string path = PathOf("group.bin");
        {
            // The inner scope destroys the codec, and its file with it, before the bytes are read
            // back from the same path.
            CImageFile codec;
            codec.m_info.m_nRepeatMode = 5;
            codec.m_info.m_nMaskCount[0] = 2;
            codec.m_info.m_nMaskCount[1] = 1;
            // The codec gets bare pointers into the fixture's vectors, so these must not be
            // resized until the group is written.
            codec.m_pWriteMask[0] = masks[0].data();
            codec.m_pWriteMask[1] = masks[1].data();
            codec.MakeThumbnailFromImage(image, nullptr);
            // Only the 100 rows of 300 bytes are kept; the 20 trailer bytes after them are left
            // out.
            thumbnail.assign(codec.m_pThumbnail.get(), codec.m_pThumbnail.get() + 30000);
            codec.m_file.Open(path, CFile::modeCreate | CFile::modeReadWrite);
            const std::vector<uint8_t> header(128, 1);
            codec.m_file.Write(header.data(), header.size());
            if (tiff) {
                codec.WriteTiffTrailerGroup();
            } else {
                codec.WriteTrailerGroup();
            }
        }
        return ReadBytes(path);
    }

    // Reads the group of the given bytes; answers whether it was valid.
    bool ReadGroup(const std::vector<uint8_t>& bytes, CImageFile& codec, bool tiff, uint32_t count = 30020)
    {
        const std::string path = PathOf("read.bin");
        WriteBytes(path, bytes);
        codec.m_file.Open(path, CFile::modeRead);
        return tiff ? codec.ReadTiffTrailerGroup(128, count, true, true)
                    : codec.ReadTrailerGroup(bytes.size(), 128, true, true);
    }

    TempFolder m_files;
    std::vector<MaskEntry> masks[2];
    std::vector<uint8_t> thumbnail;
};

TEST_F(TrailerGroupTest, GroupsReadBackInBothOrders)
{
    for (bool tiff : {false, true}) {
        const std::vector<uint8_t> file = MakeGroupFile(tiff);
        // Header 128, three mask entries of 12 bytes, a block of 208, and 30000 pixel bytes with a
        // 20-byte trailer. The order changes between formats but the total does not.
        ASSERT_EQ(file.size(), 128 + 36 + 208 + 30020u);
        // PCX and BMP: lists, block, pixels, trailer; TIFF: pixels, trailer, block, lists.
        const size_t block = tiff ? 128 + 30020 : 128 + 36;
        EXPECT_EQ(Get32(file, block + 180), 5);
        // Byte 15 of the lists is byte 3 of the second entry, since an entry takes 12 bytes.
        EXPECT_EQ(file[tiff ? 128 + 30020 + 208 + 15 : 128 + 15], 77);
        CImageFile codec;
        ASSERT_TRUE(ReadGroup(file, codec, tiff));
        EXPECT_EQ(codec.m_info.m_nRepeatMode, 5);
        ASSERT_EQ(codec.m_readMask[0].size(), 2u);
        ASSERT_EQ(codec.m_readMask[1].size(), 1u);
        EXPECT_EQ(codec.m_readMask[0][1].bytes[3], 77);
        EXPECT_EQ(codec.m_readMask[1][0].bytes[11], 99);
        // After reading, the buffer holds two 32-bit sides followed by the pixels, so 8 + 30000
        // bytes.
        ASSERT_EQ(codec.m_nThumbnailBytes, 30008);
        EXPECT_EQ(GetLE32s(codec.m_pThumbnail.get()), 100);
        EXPECT_EQ(GetLE32s(codec.m_pThumbnail.get() + 4), 100);
        EXPECT_TRUE(std::equal(thumbnail.begin(), thumbnail.end(), codec.m_pThumbnail.get() + 8));
    }
}

// Each case spoils one value of an otherwise sound group, and the read must then fail as a whole,
// leaving no attributes, masks or thumbnail behind.
TEST_F(TrailerGroupTest, DamagedGroupsMeanNoTrailer)
{
    const std::vector<uint8_t> good = MakeGroupFile(false);
    // The block starts at 164, the pixels at 372 and the trailer at 30372. A block length of
    // 100000 would thus point before the file's start, and 1000 mask entries need 12000 bytes
    // where 36 are available.
    const size_t trailer = good.size() - 20, block = 128 + 36;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> mutate;
    } cases[] = {
        {"magic", [&](auto& f) { f[trailer] ^= 1; }},
        {"width 9", [&](auto& f) { Put32(f, trailer + 4, 9); }},
        {"height 121", [&](auto& f) { Put32(f, trailer + 8, 121); }},
        {"negative block length", [&](auto& f) { Put32(f, trailer + 16, -208); }},
        {"block before the data", [&](auto& f) { Put32(f, trailer + 16, 100000); }},
        {"mask list before the data", [&](auto& f) { Put32(f, block + 184, 1000); }},
        {"huge mask count", [&](auto& f) { Put32(f, block + 188, 0x7FFFFFFF); }},
        {"negative mask count", [&](auto& f) { Put32(f, block + 184, -1); }},
        {"file cut in the trailer", [&](auto& f) { f.erase(f.end() - 4, f.end()); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = good;
        c.mutate(file);
        CImageFile codec;
        codec.m_info.m_nRepeatMode = 13; // a read starts from the defaults
        EXPECT_FALSE(ReadGroup(file, codec, false)) << c.what;
        // The file stores 5 and the codec held 13, so a result of 1 rules out both a stale value
        // and one left from a half-finished read.
        EXPECT_EQ(codec.m_info.m_nRepeatMode, 1) << c.what;
        EXPECT_EQ(codec.m_info.m_nMaskCount[0], 0) << c.what;
        EXPECT_EQ(codec.m_nThumbnailBytes, 0) << c.what;
        EXPECT_TRUE(codec.m_readMask[0].empty()) << c.what;
    }

    const std::vector<uint8_t> tiff = MakeGroupFile(true);
    // 19 is too short for a trailer, 30021 moves the trailer position by one byte, and 0xFFFFFFF0
    // added to 128 wraps to 112 in 32 bits, which could pass a careless end check.
    for (uint32_t count : {19u, 30021u, 0xFFFFFFF0u}) {
        CImageFile codec;
        EXPECT_FALSE(ReadGroup(tiff, codec, true, count)) << count;
    }
    std::vector<uint8_t> cut = tiff;
    // Three entries plus the one in the second list need 48 bytes, but 36 remain after the block.
    Put32(cut, 128 + 30020 + 184, 3); // lists past the end of the file
    CImageFile codec;
    EXPECT_FALSE(ReadGroup(cut, codec, true));
}

// The lists are found by going back from the pixels by the stored block length. Here the pixels
// start at 452, so the block is at 152 and the lists at 128; assuming 208 bytes would land 92
// bytes too far on.
TEST_F(TrailerGroupTest, LongBlockIsSkippedAndListsFoundBeforeIt)
{
    // Lists, a 300-byte block (208 used, 92 skipped), pixels, trailer.
    std::vector<uint8_t> file(128, 1);
    std::vector<uint8_t> list(24, 0);
    // Byte 13 is byte 1 of the second 12-byte entry.
    list[13] = 42;
    file.insert(file.end(), list.begin(), list.end());
    LayerInfoBlock block;
    block.m_nMaskCount[0] = 2;
    block.m_nRepeatMode = 11;
    std::vector<uint8_t> stored(300, 0xEE);
    block.WriteTo(stored.data());
    file.insert(file.end(), stored.begin(), stored.end());
    // Ten pixels take 30 bytes, padded to 32, so ten rows make 320.
    std::vector<uint8_t> pixels(size_t(ThumbnailTrailer::ThumbnailPixelBytes(10, 10)), 9);
    file.insert(file.end(), pixels.begin(), pixels.end());
    ThumbnailTrailer t;
    t.m_nWidth = t.m_nHeight = 10;
    t.m_nBlockLength = 300;
    uint8_t raw[20];
    t.WriteTo(raw);
    file.insert(file.end(), raw, raw + 20);
    CImageFile codec;
    ASSERT_TRUE(ReadGroup(file, codec, false));
    EXPECT_EQ(codec.m_info.m_nRepeatMode, 11);
    ASSERT_EQ(codec.m_readMask[0].size(), 2u);
    EXPECT_EQ(codec.m_readMask[0][1].bytes[1], 42);
    EXPECT_EQ(codec.m_nThumbnailBytes, 8 + 320);
}

} // namespace
} // namespace corvale::test
