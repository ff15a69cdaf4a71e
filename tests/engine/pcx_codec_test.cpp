/*
 * Round-trips PCX images through CImageFile and holds its files and its loader against outside
 * decoders and hand-made bytes. Saving starts from FillPattern images or a few packed bytes, and
 * the stored bytes are then inspected. Loading starts largely from MakePcx files, whose values
 * depend on line and position, so that a pixel from the wrong plane or row shows up as a wrong
 * number. Refusals are told apart by the id thrown: 57369 for a header the loader does not take,
 * 57368 for sizes that do not fit.
 */
#include "oracles/FormatOracle.h"

#include "engine/formats/ByteOrder.h"

using namespace corvale;
using namespace corvale::test;

namespace {

// One image of the round trip; grey asks for the grey ramp in place of a palette and is set for
// one of the 8-bit shapes.
struct Shape {
    int bits, width, height;
    bool grey;
};

// A PCX file written naively: the header fields given, every line byte coded
// as a run of one.
Bytes MakePcx(int bpp, int planes, int xmin, int ymin, int xmax, int ymax, int lineBytes, int lines,
              uint8_t version = 5)
{
    // Fields not set below stay 0, the palette information at byte 68 among them.
    Bytes f(128, 0);
    f[0] = 10;
    f[1] = version;
    f[2] = 1;
    f[3] = uint8_t(bpp);
    // Corners are inclusive: xmin 0 and xmax 3 mean a width of 4.
    PutLE16(&f[4], uint16_t(xmin));
    PutLE16(&f[6], uint16_t(ymin));
    PutLE16(&f[8], uint16_t(xmax));
    PutLE16(&f[10], uint16_t(ymax));
    PutLE16(&f[12], 150);
    f[65] = uint8_t(planes);
    PutLE16(&f[66], uint16_t(lineBytes));
    for (int y = 0; y < lines; ++y)
        for (int i = 0; i < lineBytes * planes; ++i)
            f.insert(f.end(), {0xC1, uint8_t(y * 50 + i)});
    return f;
}

Bytes Inverted(Bytes rgb)
{
    for (auto& b : rgb)
        b = uint8_t(~b);
    return rgb;
}

} // namespace

class PcxCodec : public FormatTest {};

TEST_F(PcxCodec, OurFilesDecodeAlikeHereInPillowAndInImageMagick)
{
    const bool pillow = HavePillow(), magick = HaveTool(kMagick);
    // Width 37 leaves three spare bits in its fifth byte, 64 fills eight bytes exactly, and 33, 5
    // and 41 give odd line lengths.
    const Shape shapes[] = {{1, 37, 21, false}, {1, 64, 5, false}, {8, 33, 17, false},
                            {8, 10, 10, true},  {24, 5, 7, false}, {24, 41, 19, false}};
    for (const Shape& s : shapes) {
        SCOPED_TRACE(std::to_string(s.bits) + " bits, width " + std::to_string(s.width));
        CRasterImage image;
        FillPattern(image, s.width, s.height, s.bits, s.grey);
        // The PCX header has no field for this value, so it can come back only through the trailer
        // group.
        image.m_nRepeatMode = 7;
        const std::string path = Scratch("motif.pcx");
        CImageFile saver;
        EXPECT_EQ(saver.SaveImage(path, image, 0), 1);
        const Bytes expected = ImageRgb(image);

        CRasterImage loaded;
        CImageFile loader;
        loader.LoadImage(path, loaded, 0);
        EXPECT_EQ(loaded.GetBitsPerPixel(), s.bits);
        EXPECT_TRUE(ImageRgb(loaded) == expected);
        EXPECT_EQ(loaded.m_nRepeatMode, 7) << "the trailer group came back";

        if (pillow) {
            const Decoded d = DecodeWithPillow(path, m_dir.Path());
            ASSERT_TRUE(d.ok);
            EXPECT_EQ(d.width, s.width);
            EXPECT_TRUE(d.rgb == expected) << "Pillow";
        }
        // ImageMagick looks for the palette section right after the lines,
        // where our 8-bit files keep the trailer group. It shows 1-bit PCX
        // files in reverse, Pillow's as well (checked below).
        if (magick && s.bits != 8) {
            const Decoded d = DecodeWithMagick(path, m_dir.Path());
            ASSERT_TRUE(d.ok);
            EXPECT_EQ(d.height, s.height);
            EXPECT_TRUE(d.rgb == (s.bits == 1 ? Inverted(expected) : expected)) << "ImageMagick";
        }
    }
    // A control on a file from another writer: it shows that the reversal comes from ImageMagick
    // and not from the way our 1-bit lines are stored.
    if (magick) {
        const Decoded d = DecodeWithMagick(FixturePath("pillow_1bit.pcx"), m_dir.Path());
        EXPECT_TRUE(d.rgb == Inverted(ReadBytes(FixturePath("pillow_1bit.pcx.rgb"))))
            << "ImageMagick reads Pillow's 1-bit PCX files in reverse too";
    }
    // Tested last, so the round trips have run by then; a missing tool fails the test instead of
    // passing unnoticed.
    if (!pillow || !magick)
        FAIL() << "Pillow or ImageMagick is not installed; scripts/setup.sh installs it";
}

TEST_F(PcxCodec, FilesOfOtherProgramsLoad)
{
    CheckFixtures(".pcx");
    CheckFixtureInfo(".pcx");
}

TEST_F(PcxCodec, HeaderAndSectionsAsStored)
{
    CRasterImage rgb;
    FillPattern(rgb, 5, 3, 24);
    CImageFile().SaveImage(Scratch("rgb.pcx"), rgb, 1);
    const Bytes f = ReadBytes(Scratch("rgb.pcx"));
    // 24 bits are stored as three planes of 8, so the fourth byte is 8 and the plane count at byte
    // 65 is 3.
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 4), (Bytes{10, 5, 1, 8}));
    // The last column and row, not the size: 5 - 1 and 3 - 1.
    EXPECT_EQ(GetLE16(&f[8]), 4);
    EXPECT_EQ(GetLE16(&f[10]), 2);
    EXPECT_EQ(GetLE16(&f[12]), 300);
    EXPECT_EQ(f[65], 3);
    EXPECT_EQ(GetLE16(&f[66]), 5) << "odd bytes per line, not rounded up";
    EXPECT_EQ(GetLE16(&f[68]), 2);
    // The two ranges leave out the plane count at 65, the line length at 66 and the palette
    // information at 68, which are tested above.
    EXPECT_TRUE(std::all_of(f.begin() + 16, f.begin() + 65, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(f.begin() + 70, f.begin() + 128, [](uint8_t b) { return b == 0; }));

    // Eight ink pixels are the byte 0x00 in the file; the trailer group follows.
    CRasterImage ink;
    ink.AllocateTiles(8, 1, 1, 4, 0, 0);
    const uint8_t row[4] = {0xFF};
    ink.PutPackedRow(row, 0);
    CImageFile().SaveImage(Scratch("ink.pcx"), ink, 1);
    const Bytes g = ReadBytes(Scratch("ink.pcx"));
    // Stops here if the file is too short, since the reads below index byte 128 and count back
    // from the end.
    ASSERT_GT(g.size(), 129u);
    EXPECT_EQ(g[128], 0x00);
    // The header's 128 bytes and one coded byte put the trailer group at 129. Its last 20 bytes
    // open with the mark tested next; with 1 bit no palette section follows, so they end the file.
    EXPECT_EQ(g.size(), 129u + 208 + 30000 + 20);
    EXPECT_EQ(GetLE32(&g[g.size() - 20]), 0x87651234u);

    // 8 bits: palette information 2 with the grey ramp, 1 with a palette;
    // the palette section ends the file.
    for (bool grey : {true, false}) {
        CRasterImage eight;
        FillPattern(eight, 6, 4, 8, grey);
        CImageFile().SaveImage(Scratch("eight.pcx"), eight, 1);
        const Bytes e = ReadBytes(Scratch("eight.pcx"));
        EXPECT_EQ(GetLE16(&e[68]), grey ? 2 : 1);
        // The section is a marker byte of 12 and 256 entries of three bytes: 1 + 768 = 769.
        const size_t section = e.size() - 769;
        EXPECT_EQ(e[section], 12);
        // First, middle and last entry. Entry 100 starts at section + 301, in the order red,
        // green, blue.
        for (int i : {0, 100, 255}) {
            const RGBQUAD& q = eight.m_pPalette[i];
            EXPECT_EQ(Bytes(&e[section + 1 + 3 * i], &e[section + 4 + 3 * i]),
                      (Bytes{q.rgbRed, q.rgbGreen, q.rgbBlue}));
        }
        EXPECT_EQ(GetLE32(&e[section - 20]), 0x87651234u) << "the trailer lies before the palette section";
    }
}

TEST_F(PcxCodec, ForeignAndDamagedHeaders)
{
    // The valid file that the cases depart from: 4 x 2 pixels, 8 bits, one plane, 4 bytes per
    // line.
    Bytes badMaker = MakePcx(8, 1, 0, 0, 3, 1, 4, 2);
    badMaker[0] = 11;
    Bytes stored = MakePcx(8, 1, 0, 0, 3, 1, 4, 2);
    stored[2] = 0;
    // An unsupported maker, coding, depth or plane count gives 57369, crossed corners or a wrong
    // line length 57368. Width 5 needs 5 bytes per plane; the padded 6 is accepted in the next
    // test, 9 is not.
    const struct {
        const char* what;
        Bytes file;
        int id;
    } cases[] = {
        {"manufacturer 11", badMaker, 57369},
        {"encoding 0", stored, 57369},
        {"4 bits per plane", MakePcx(4, 1, 0, 0, 3, 1, 2, 2), 57369},
        {"three planes of one bit", MakePcx(1, 3, 0, 0, 7, 1, 1, 2), 57369},
        {"four planes", MakePcx(8, 4, 0, 0, 3, 1, 4, 2), 57369},
        {"two planes", MakePcx(8, 2, 0, 0, 3, 1, 4, 2), 57369},
        {"xmax below xmin", MakePcx(8, 1, 5, 0, 3, 1, 4, 2), 57368},
        {"ymax below ymin", MakePcx(8, 1, 0, 9, 3, 1, 4, 2), 57368},
        {"24 bits, width 5, 9 bytes per line", MakePcx(8, 3, 0, 0, 4, 1, 9, 2), 57368},
        {"header cut short", Bytes(100, 10), 57369},
    };
    for (const auto& c : cases) {
        WriteBytes(Scratch("bad.pcx"), c.file);
        CRasterImage image;
        EXPECT_EQ(ThrownId([&] { CImageFile().LoadImage(Scratch("bad.pcx"), image, 0); }), c.id) << c.what;
        // The information reader names every header fault 57369.
        CImageFile info;
        EXPECT_EQ(ThrownId([&] { info.ReadInfo(Scratch("bad.pcx"), 0); }), 57369) << c.what;
    }
}

TEST_F(PcxCodec, LenientReadingOfForeignFiles)
{
    // 24 bits, width 5, 6 bytes per line: the sixth byte of each plane is dropped.
    WriteBytes(Scratch("six.pcx"), MakePcx(8, 3, 0, 0, 4, 1, 6, 2));
    CRasterImage rgb;
    CImageFile().LoadImage(Scratch("six.pcx"), rgb, 0);
    Bytes row(15);
    rgb.GetRow(row.data(), 1);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(row[3 * k + 2], uint8_t(50 + k)) << "red";
        EXPECT_EQ(row[3 * k + 1], uint8_t(50 + 6 + k)) << "green";
        EXPECT_EQ(row[3 * k], uint8_t(50 + 12 + k)) << "blue";
    }
    // Versions 0 and 3 load like version 5; corners need not start at 0.
    for (uint8_t version : {0, 3}) {
        WriteBytes(Scratch("old.pcx"), MakePcx(1, 1, 2, 1, 9, 3, 1, 3, version));
        CRasterImage one;
        CImageFile().LoadImage(Scratch("old.pcx"), one, 0);
        EXPECT_EQ(one.GetWidth(), 8);
        EXPECT_EQ(one.GetHeight(), 3);
        uint8_t bits = 0;
        one.GetPackedRow(&bits, 2);
        EXPECT_EQ(bits, uint8_t(~100)) << "1-bit lines are stored inverted";
        EXPECT_EQ(one.m_nResolution, 150);
    }
    // An 8-bit file too short for a palette section loads with the grey ramp;
    // one that ends early keeps the rows it has and leaves the others blank.
    Bytes shortFile = MakePcx(8, 1, 0, 0, 3, 3, 4, 2);
    WriteBytes(Scratch("short.pcx"), shortFile);
    CRasterImage eight;
    CImageFile().LoadImage(Scratch("short.pcx"), eight, 0);
    EXPECT_EQ(eight.m_pPalette[77].rgbRed, 77);
    uint8_t last[4];
    eight.GetRow(last, 1);
    EXPECT_EQ(Bytes(last, last + 4), (Bytes{50, 51, 52, 53}));
    eight.GetRow(last, 3);
    EXPECT_EQ(Bytes(last, last + 4), (Bytes{255, 255, 255, 255}));
}

TEST_F(PcxCodec, SizesTheHeaderCannotHoldAreRefusedBeforeWriting)
{
    const std::string path = Scratch("wide.pcx");
    // Something to lose: a saver that opened the file before checking the size would already have
    // emptied it.
    WriteBytes(path, Bytes{1, 2, 3});
    // Corners are 16-bit, so 65535 is the largest xmax and 65536 the largest width. Bytes per line
    // are 16-bit too, which refuses width 65536 at 8 and 24 bits, where a plane needs 65536 bytes.
    const struct {
        int width, height, bits;
    } cases[] = {{65537, 1, 1}, {1, 65537, 1}, {65536, 1, 8}, {65536, 1, 24}};
    for (const auto& c : cases) {
        CRasterImage image;
        image.AllocateTiles(c.width, c.height, c.bits, 4, 0, 0);
        EXPECT_EQ(ThrownId([&] { CImageFile().SaveImage(path, image, 1); }), 57368)
            << c.width << " x " << c.height;
        EXPECT_EQ(ReadBytes(path), (Bytes{1, 2, 3})) << "the old file stays";
    }
    // The limit itself passes at 1 bit: xmax is 65535 and a line takes 8192 bytes. The reader has
    // to add 1 in more than 16 bits, or the width would come out as 0.
    CRasterImage widest;
    widest.AllocateTiles(65536, 2, 1, 4, 0, 0);
    CImageFile().SaveImage(path, widest, 1);
    CImageFile info;
    info.ReadInfo(path, 0);
    EXPECT_EQ(info.m_nWidth, 65536);
}

// A 1 152-byte file whose header claims 60000 x 60000 x 24 costs only the
// rows it holds: the others are never written (no tile memory, no swap).
TEST_F(PcxCodec, HugeClaimOfATinyFileCostsOnlyItsRows)
{
    Bytes f = MakePcx(8, 3, 0, 0, 59999, 59999, 60000, 0);
    // 512 pairs follow the header and expand to 512 * 63 = 32256 bytes, not even the 60000 of the
    // first red plane.
    for (int i = 0; f.size() < 1152; ++i)
        f.insert(f.end(), {0xFF, uint8_t(i + 1)}); // runs of 63
    WriteBytes(Scratch("huge.pcx"), f);
    CRasterImage image;
    CImageFile().LoadImage(Scratch("huge.pcx"), image, 0);
    EXPECT_EQ(image.GetHeight(), 60000);
    // Under 64 MiB, where the claimed image would need 10.8 billion bytes.
    EXPECT_LT(theTileCache.GetRawBytes() + theTileCache.GetPackedBytes(), uint64_t(64) << 20);
    EXPECT_EQ(theTileCache.GetSwapWrites(), 0u);
    uint8_t pixels[3];
    image.GetRowSpan(pixels, 0, 0, 1);
    EXPECT_EQ(Bytes(pixels, pixels + 3), (Bytes{0, 0, 1})) << "red from the first run, no green or blue yet";
    // Row 1 was never reached and reads as blank.
    image.GetRowSpan(pixels, 1, 0, 1);
    EXPECT_EQ(Bytes(pixels, pixels + 3), Bytes(3, 0xFF));
}
