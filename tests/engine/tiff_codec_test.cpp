#include <map>

#include "oracles/FormatOracle.h"

#include "engine/formats/ByteOrder.h"

using namespace corvale;
using namespace corvale::test;

namespace {

// One directory entry as tiffdump prints it: "Name (tag) TYPE (n) count<values>".
struct DumpedEntry {
    std::string type;
    uint64_t count = 0;
    std::string values;
};

std::map<int, DumpedEntry> TiffDump(const std::string& path)
{
    std::string text;
    RunCommand("/usr/bin/tiffdump '" + path + "'", &text);
    std::map<int, DumpedEntry> entries;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t open = line.find(" ("), close = line.find(") ");
        const size_t lt = line.find('<');
        if (open == std::string::npos || close == std::string::npos || lt == std::string::npos)
            continue;
        // Unknown tags print as "40001 (0x9c41) ...", known ones as "Name (tag) ...".
        int tag = 0;
        if (sscanf(line.c_str(), "%d (0x", &tag) != 1 && sscanf(line.c_str() + open + 2, "%d)", &tag) != 1)
            continue;
        std::istringstream rest(line.substr(close + 2));
        DumpedEntry e;
        std::string typeCode;
        rest >> e.type >> typeCode;
        e.count = std::stoull(line.substr(line.rfind(' ', lt) + 1, lt));
        e.values = line.substr(lt + 1, line.rfind('>') - lt - 1);
        entries[tag] = e;
    }
    return entries;
}

// An 8-bit grey TIFF of one strip holding the given bytes.
Bytes MakeGreyTiff(uint32_t width, uint32_t height, uint32_t compression, const Bytes& strip)
{
    const size_t header = 8 + 2 + 12 * 8 + 4;
    Bytes f(header + strip.size(), 0);
    f[0] = f[1] = 'I';
    PutLE16(&f[2], 42);
    PutLE32(&f[4], 8);
    PutLE16(&f[8], 8);
    const uint32_t entries[8][4] = {{256, 4, 1, width},  {257, 4, 1, height},
                                    {258, 3, 1, 8},      {259, 3, 1, compression},
                                    {262, 3, 1, 1},      {273, 4, 1, uint32_t(header)},
                                    {278, 4, 1, height}, {279, 4, 1, uint32_t(strip.size())}};
    for (int i = 0; i < 8; ++i) {
        PutLE16(&f[10 + 12 * i], uint16_t(entries[i][0]));
        PutLE16(&f[12 + 12 * i], uint16_t(entries[i][1]));
        PutLE32(&f[14 + 12 * i], entries[i][2]);
        PutLE32(&f[18 + 12 * i], entries[i][3]);
    }
    std::copy(strip.begin(), strip.end(), f.begin() + long(header));
    return f;
}

} // namespace

class TiffCodec : public FormatTest {};

TEST_F(TiffCodec, OurFilesDecodeAlikeHereInPillowImageMagickAndLibtiff)
{
    const bool pillow = HavePillow(), magick = HaveTool(kMagick), libtiff = HaveTool("/usr/bin/tiffinfo");
    const struct {
        int bits, width, height;
        bool grey;
    } shapes[] = {{1, 37, 21, false}, {1, 240, 3, false},  {8, 10, 10, true},
                  {8, 33, 17, false}, {24, 41, 19, false}, {8, 1000, 100, false}};
    for (const auto& s : shapes) {
        SCOPED_TRACE(std::to_string(s.bits) + " bits, width " + std::to_string(s.width));
        CRasterImage image;
        FillPattern(image, s.width, s.height, s.bits, s.grey);
        image.m_nRepeatMode = 12;
        const std::string path = Scratch("motif.tif");
        EXPECT_EQ(CImageFile().SaveImage(path, image, 0), 2);
        const Bytes expected = ImageRgb(image);

        CRasterImage loaded;
        CImageFile().LoadImage(path, loaded, 0);
        EXPECT_EQ(loaded.GetBitsPerPixel(), s.bits);
        EXPECT_TRUE(ImageRgb(loaded) == expected);
        EXPECT_EQ(loaded.m_nRepeatMode, 12) << "the trailer group came back";
        if (pillow) {
            const Decoded d = DecodeWithPillow(path, m_dir.Path());
            ASSERT_TRUE(d.ok);
            EXPECT_TRUE(d.rgb == expected) << "Pillow";
        }
        if (magick) {
            const Decoded d = DecodeWithMagick(path, m_dir.Path());
            ASSERT_TRUE(d.ok);
            EXPECT_TRUE(d.rgb == expected) << "ImageMagick";
        }
        if (libtiff) {
            // Reads every strip; a strip or tag outside the file is an error.
            EXPECT_EQ(RunCommand("/usr/bin/tiffinfo -D '" + path + "' >/dev/null"), 0) << "tiffinfo";
        }
    }
    if (!pillow || !magick || !libtiff)
        FAIL() << "Pillow, ImageMagick or libtiff's tools are not installed; scripts/setup.sh installs them";
}

TEST_F(TiffCodec, DirectoryAsLibtiffSeesIt)
{
    if (!HaveTool("/usr/bin/tiffdump"))
        FAIL() << "tiffdump is not installed; scripts/setup.sh installs it";
    CRasterImage image;
    FillPattern(image, 1000, 100, 8);
    image.m_pPalette[0] = RGBQUAD{30, 20, 10, 0};
    CImageFile().SaveImage(Scratch("p.tif"), image, 2);
    auto e = TiffDump(Scratch("p.tif"));
    const struct {
        int tag;
        const char* type;
        uint64_t count;
        const char* values;
    } expected[] = {
        {254, "LONG", 1, "0"},
        {256, "LONG", 1, "1000"},
        {257, "LONG", 1, "100"},
        {258, "SHORT", 1, "8"},
        {259, "SHORT", 1, "1"},
        {262, "SHORT", 1, "3"},
        {273, "LONG", 4, "1802 31802 61802 91802"},
        {277, "SHORT", 1, "1"},
        {278, "LONG", 1, "30"},
        {279, "LONG", 4, "30000 30000 30000 10000"},
        {282, "RATIONAL", 1, "300"},
        {283, "RATIONAL", 1, "300"},
        {284, "SHORT", 1, "1"},
        {296, "SHORT", 1, "2"},
        {317, "SHORT", 1, "1"},
        {320, "SHORT", 768, "2570 "}, // red of entry 0: 10 x 257
        {40001, "UNDEFINED", 30020, ""},
    };
    EXPECT_EQ(e.size(), std::size(expected));
    for (const auto& x : expected) {
        SCOPED_TRACE(x.tag);
        ASSERT_TRUE(e.count(x.tag));
        EXPECT_EQ(e[x.tag].type, x.type);
        EXPECT_EQ(e[x.tag].count, x.count);
        EXPECT_EQ(e[x.tag].values.substr(0, std::string(x.values).size()), x.values);
    }
    const Bytes f = ReadBytes(Scratch("p.tif"));
    EXPECT_EQ(GetLE16(&f[8]), 17);
    EXPECT_EQ(GetLE32(&f[10 + 12 * 10 + 8]), 218u) << "XResolution at 12N + 14";
    EXPECT_EQ(GetLE32(&f[218]), 300u);
    EXPECT_EQ(GetLE32(&f[222]), 1u);
    EXPECT_EQ(GetLE32(&f[10 + 12 * 6 + 8]), 1770u) << "strip offsets";
    EXPECT_EQ(GetLE32(&f[10 + 12 * 9 + 8]), 1786u) << "strip byte counts";
    EXPECT_EQ(GetLE16(&f[234]), 2570) << "colour map at 234";
    EXPECT_EQ(GetLE16(&f[234 + 512]), 20 * 257);
    EXPECT_EQ(GetLE16(&f[234 + 1024]), 30 * 257);
    EXPECT_EQ(GetLE32(&f[10 + 12 * 16 + 8]), 1802u + 100000) << "the trailer group after the last strip";
    EXPECT_EQ(f.size(), 1802u + 100000 + 30020 + 208);

    CRasterImage rgb;
    FillPattern(rgb, 300, 30, 24);
    CImageFile().SaveImage(Scratch("c.tif"), rgb, 2);
    e = TiffDump(Scratch("c.tif"));
    EXPECT_EQ(e[258].count, 3u);
    EXPECT_EQ(e[258].values, "8 8 8");
    EXPECT_EQ(e[262].values, "2");
    EXPECT_EQ(e[273].values, "228");
    EXPECT_EQ(e[277].values, "3");
    const Bytes g = ReadBytes(Scratch("c.tif"));
    EXPECT_EQ(GetLE32(&g[10 + 12 * 3 + 8]), 222u);
    uint32_t first = 0;
    rgb.GetPixel(first, 0, 0);
    EXPECT_EQ(g[228], first >> 16 & 0xFF) << "red first";
}

TEST_F(TiffCodec, FilesOfOtherProgramsLoad)
{
    // "II" and "MM", PackBits, planar, strips of one row, palettes,
    // WhiteIsZero and BlackIsZero; LZW, tiles and 16 bits are refused.
    CheckFixtures(".tif");
    CheckFixtureInfo(".tif");
    for (const char* name : {"tiffcp_lzw.tif", "tiffcp_tiled.tif"}) {
        CImageFile info;
        info.ReadInfo(FixturePath(name), 0);
        EXPECT_EQ(info.m_nWidth, 33) << name;
        EXPECT_EQ(info.m_nBits, 8) << name;
        info.Close();
    }
}

TEST_F(TiffCodec, EveryStripAtItsOwnOffset)
{
    CRasterImage image;
    FillPattern(image, 1000, 100, 8);
    CImageFile().SaveImage(Scratch("s.tif"), image, 2);
    Bytes f = ReadBytes(Scratch("s.tif"));
    // Strips moved to the end in reverse order, with gaps between them.
    const uint32_t counts[4] = {30000, 30000, 30000, 10000};
    Bytes moved(f.begin(), f.end());
    for (int s = 3; s >= 0; --s) {
        const uint32_t from = GetLE32(&f[1770 + 4 * s]);
        moved.insert(moved.end(), 17, 0xAB);
        PutLE32(&moved[1770 + 4 * s], uint32_t(moved.size()));
        moved.insert(moved.end(), f.begin() + from, f.begin() + from + counts[s]);
    }
    std::fill(moved.begin() + 1802, moved.begin() + 1802 + 100000, 0xCD);
    WriteBytes(Scratch("moved.tif"), moved);
    CRasterImage loaded;
    CImageFile().LoadImage(Scratch("moved.tif"), loaded, 0);
    EXPECT_TRUE(ImageRgb(loaded) == ImageRgb(image));

    // A strip cut short by its byte count: the rows past it have no data and
    // stay blank, the next strip starts at its own offset.
    PutLE32(&moved[1786], 10 * 1000);
    WriteBytes(Scratch("short.tif"), moved);
    CRasterImage cut;
    CImageFile().LoadImage(Scratch("short.tif"), cut, 0);
    Bytes a(1000), b(1000);
    cut.GetRow(a.data(), 9);
    image.GetRow(b.data(), 9);
    EXPECT_TRUE(a == b);
    cut.GetRow(a.data(), 29);
    EXPECT_TRUE(a == Bytes(1000, 255));
    cut.GetRow(a.data(), 30);
    image.GetRow(b.data(), 30);
    EXPECT_TRUE(a == b);
}

// 24-bit strips read through a buffer that ends inside a pixel: in the file's
// order, and moved to the end in reverse order with gaps of odd lengths, so
// that neither a strip nor the buffer starts on a pixel.
TEST_F(TiffCodec, ColourPixelsAcrossBufferAndStripEnds)
{
    CRasterImage image;
    FillPattern(image, 701, 300, 24);
    CImageFile().SaveImage(Scratch("rgb.tif"), image, 2);
    const Bytes f = ReadBytes(Scratch("rgb.tif"));
    CRasterImage loaded;
    CImageFile().LoadImage(Scratch("rgb.tif"), loaded, 0);
    EXPECT_TRUE(ImageRgb(loaded) == ImageRgb(image));

    // The strip tables from the directory: tags 273 and 279, LONG arrays.
    const uint32_t ifd = GetLE32(&f[4]);
    uint32_t offsets = 0, counts = 0, strips = 0;
    for (uint16_t i = 0, n = GetLE16(&f[ifd]); i < n; ++i) {
        const uint8_t* e = &f[ifd + 2 + 12 * i];
        if (GetLE16(e) == 273) {
            strips = GetLE32(e + 4);
            offsets = GetLE32(e + 8);
        } else if (GetLE16(e) == 279) {
            counts = GetLE32(e + 8);
        }
    }
    ASSERT_GT(strips, 3u);
    Bytes moved = f;
    for (uint32_t s = strips; s-- > 0;) {
        const uint32_t from = GetLE32(&f[offsets + 4 * s]);
        const uint32_t count = GetLE32(&f[counts + 4 * s]);
        moved.insert(moved.end(), 1 + s % 5, 0xAB);
        PutLE32(&moved[offsets + 4 * s], uint32_t(moved.size()));
        moved.insert(moved.end(), f.begin() + from, f.begin() + from + count);
    }
    WriteBytes(Scratch("moved.tif"), moved);
    CRasterImage shuffled;
    CImageFile().LoadImage(Scratch("moved.tif"), shuffled, 0);
    EXPECT_TRUE(ImageRgb(shuffled) == ImageRgb(image));
    // Pillow reads the moved file alike.
    const Decoded d = DecodeWithPillow(Scratch("moved.tif"), m_dir.Path());
    ASSERT_TRUE(d.ok);
    EXPECT_TRUE(d.rgb == ImageRgb(image));
}

// Rows of every short width around the five-pixel groups of the colour swap
// (written into the output buffer, swapped in place when read): Pillow reads
// each file as the image, and each loads back unchanged.
TEST_F(TiffCodec, ColourRowsOfShortWidthsAroundTheSwapGroups)
{
    for (const int width : {1, 2, 5, 6, 7, 10, 11, 12, 15, 16, 17, 21, 22, 26}) {
        SCOPED_TRACE(width);
        CRasterImage image;
        FillPattern(image, width, 3, 24);
        const std::string path = Scratch("w" + std::to_string(width) + ".tif");
        CImageFile().SaveImage(path, image, 2);
        const Decoded d = DecodeWithPillow(path, m_dir.Path());
        ASSERT_TRUE(d.ok);
        EXPECT_TRUE(d.rgb == ImageRgb(image));
        CRasterImage loaded;
        CImageFile().LoadImage(path, loaded, 0);
        EXPECT_TRUE(ImageRgb(loaded) == ImageRgb(image));
    }
}

TEST_F(TiffCodec, PackBitsRowsAndTheirEnds)
{
    // 4 x 2, 8 bits, one strip: row 1 is a literal of 6 bytes cut at 4,
    // row 2 a repeat; then a strip that runs out inside its second row.
    auto make = [](const Bytes& strip) { return MakeGreyTiff(4, 2, 32773, strip); };
    WriteBytes(Scratch("pb.tif"), make({0x05, 1, 2, 3, 4, 5, 6, 0x80, 0xFD, 9}));
    CRasterImage image;
    CImageFile().LoadImage(Scratch("pb.tif"), image, 0);
    uint8_t row[4];
    image.GetRow(row, 0);
    EXPECT_EQ(Bytes(row, row + 4), (Bytes{1, 2, 3, 4}));
    image.GetRow(row, 1);
    EXPECT_EQ(Bytes(row, row + 4), (Bytes{9, 9, 9, 9}));

    // A strip that ends early loads as far as it goes: the bytes of a row cut
    // short, nothing of the rows after it.
    WriteBytes(Scratch("pbshort.tif"), make({0x03, 1, 2, 3, 4, 0x01, 7}));
    CRasterImage cut;
    CImageFile().LoadImage(Scratch("pbshort.tif"), cut, 0);
    cut.GetRow(row, 0);
    EXPECT_EQ(Bytes(row, row + 4), (Bytes{1, 2, 3, 4}));
    cut.GetRow(row, 1);
    EXPECT_EQ(row[0], 7);
    WriteBytes(Scratch("pbone.tif"), MakeGreyTiff(4, 3, 32773, {0x03, 1, 2, 3, 4}));
    CImageFile().LoadImage(Scratch("pbone.tif"), cut, 0);
    for (int y : {1, 2}) {
        cut.GetRow(row, y);
        EXPECT_EQ(Bytes(row, row + 4), (Bytes{255, 255, 255, 255})) << "row " << y << " has no data: blank";
    }
}

// A few bytes that claim a huge image cost only the rows they hold: the rows
// without data are never written, so they take no tile memory and no swap.
TEST_F(TiffCodec, HugeClaimOfATinyFileCostsOnlyItsRows)
{
    for (const uint32_t compression : {1u, 32773u}) {
        WriteBytes(Scratch("huge.tif"), MakeGreyTiff(60000, 60000, compression, Bytes(64, 0x80)));
        CRasterImage image;
        CImageFile().LoadImage(Scratch("huge.tif"), image, 0);
        EXPECT_EQ(image.GetHeight(), 60000);
        EXPECT_LT(theTileCache.GetRawBytes() + theTileCache.GetPackedBytes(), uint64_t(64) << 20)
            << compression;
        EXPECT_EQ(theTileCache.GetSwapWrites(), 0u);
        uint8_t pixel[4];
        image.GetRowSpan(pixel, 59999, 100, 4);
        EXPECT_EQ(Bytes(pixel, pixel + 4), (Bytes{255, 255, 255, 255}));
    }
}

TEST_F(TiffCodec, ColourMapRoundTripAndSizeLimit)
{
    CRasterImage image;
    FillPattern(image, 4, 4, 8);
    image.m_pPalette[5] = RGBQUAD{30, 20, 10, 0};
    CImageFile().SaveImage(Scratch("m.tif"), image, 2);
    const Bytes f = ReadBytes(Scratch("m.tif"));
    const size_t map = 12 * 17 + 30;
    EXPECT_EQ(GetLE16(&f[map + 2 * 5]), 2570);
    EXPECT_EQ(GetLE16(&f[map + 512 + 2 * 5]), 5140);
    EXPECT_EQ(GetLE16(&f[map + 1024 + 2 * 5]), 7710);
    CImageFile info;
    info.ReadInfo(Scratch("m.tif"), 0);
    ASSERT_TRUE(info.m_pPalette);
    EXPECT_EQ(info.m_pPalette[5].rgbRed, 10);
    EXPECT_EQ(info.m_pPalette[5].rgbGreen, 20);
    EXPECT_EQ(info.m_pPalette[5].rgbBlue, 30);
    info.Close();

    // 70000 x 70000 bytes cannot be addressed by 32-bit offsets: refused
    // before anything is written.
    const std::string big = Scratch("big.tif");
    WriteBytes(big, Bytes{7});
    CRasterImage huge;
    huge.AllocateTiles(70000, 70000, 8, 4, 0, 0);
    int cause = 0;
    try {
        CImageFile().SaveImage(big, huge, 2);
    } catch (const CFileException& e) {
        cause = e.m_cause;
    }
    EXPECT_EQ(cause, CFileException::diskFull);
    EXPECT_EQ(ReadBytes(big), Bytes{7});
}

TEST_F(TiffCodec, BigEndianTwinOfOurFileKeepsColoursAndTrailer)
{
    CRasterImage image;
    FillPattern(image, 1000, 100, 8);
    image.m_nRepeatMode = 9;
    CImageFile().SaveImage(Scratch("ii.tif"), image, 2);
    Bytes f = ReadBytes(Scratch("ii.tif"));
    // Every 16- and 32-bit field of the header, directory and tables swapped;
    // strips and the trailer group stay as they are.
    auto swap16 = [&](size_t at) { std::swap(f[at], f[at + 1]); };
    auto swap32 = [&](size_t at) {
        std::swap(f[at], f[at + 3]);
        std::swap(f[at + 1], f[at + 2]);
    };
    f[0] = f[1] = 'M';
    swap16(2);
    swap32(4);
    const int entries = GetLE16(&f[8]);
    swap16(8);
    for (int i = 0; i < entries; ++i) {
        const size_t e = 10 + 12 * size_t(i);
        const int type = GetLE16(&f[e + 2]);
        const uint32_t count = GetLE32(&f[e + 4]), value = GetLE32(&f[e + 8]);
        swap16(e);
        swap16(e + 2);
        swap32(e + 4);
        if (type == 3 && count == 1)
            swap16(e + 8);
        else
            swap32(e + 8);
        if (type == 5)
            for (size_t k : {0, 4})
                swap32(value + k);
        if (type == 3 && count > 2)
            for (uint32_t k = 0; k < count; ++k)
                swap16(value + 2 * k);
        if (type == 4 && count > 1)
            for (uint32_t k = 0; k < count; ++k)
                swap32(value + 4 * k);
    }
    WriteBytes(Scratch("mm.tif"), f);
    CRasterImage loaded;
    CImageFile().LoadImage(Scratch("mm.tif"), loaded, 0);
    EXPECT_TRUE(ImageRgb(loaded) == ImageRgb(image));
    EXPECT_EQ(loaded.m_nRepeatMode, 9) << "the trailer group is little-endian in any file";
    if (HavePillow()) {
        const Decoded d = DecodeWithPillow(Scratch("mm.tif"), m_dir.Path());
        EXPECT_TRUE(d.rgb == ImageRgb(image)) << "the twin is a sound big-endian file";
    }
}

// The PackBits writer, reached through the codec's compression setting:
// Pillow, ImageMagick and libtiff read what it writes, and libtiff's own
// decoding (tiffcp to uncompressed strips) gives back every pixel.
TEST_F(TiffCodec, PackBitsFilesDecodeAlikeInPillowAndLibtiff)
{
    if (!HavePillow() || !HaveTool("/usr/bin/tiffcp") || !HaveTool("/usr/bin/tiffdump"))
        FAIL() << "Pillow or libtiff's tools are not installed; scripts/setup.sh installs them";
    const struct {
        int bits, width, height;
    } shapes[] = {{1, 37, 21}, {8, 300, 40}, {24, 41, 19}, {8, 1000, 100}, {24, 20000, 2}};
    for (const auto& s : shapes) {
        SCOPED_TRACE(std::to_string(s.bits) + " bits, width " + std::to_string(s.width));
        CRasterImage image;
        FillPattern(image, s.width, s.height, s.bits);
        // Runs of every length among the pattern's literals.
        for (int y = 0; y < s.height; y += 3)
            image.FillRowSpan(uint32_t(y * 7), y, y % s.width, std::min(s.width - y % s.width, 1 + y * 5));
        const Bytes expected = ImageRgb(image);
        const std::string path = Scratch("packed.tif"), plain = Scratch("plain.tif");
        CImageFile writer;
        writer.SaveTiff(path, image, 32773);
        writer.CommitOutput();
        EXPECT_EQ(TiffDump(path)[259].values, "32773");

        CRasterImage loaded;
        CImageFile().LoadImage(path, loaded, 0);
        EXPECT_TRUE(ImageRgb(loaded) == expected) << "our reader";
        const Decoded d = DecodeWithPillow(path, m_dir.Path());
        ASSERT_TRUE(d.ok);
        EXPECT_TRUE(d.rgb == expected) << "Pillow";
        ASSERT_EQ(RunCommand("/usr/bin/tiffcp -c none '" + path + "' '" + plain + "'"), 0);
        EXPECT_EQ(TiffDump(plain)[259].values, "1");
        CRasterImage unpacked;
        CImageFile().LoadImage(plain, unpacked, 0);
        EXPECT_TRUE(ImageRgb(unpacked) == expected) << "libtiff";
    }
    // The system's own saves stay uncompressed; LZW and the rest are refused before writing.
    CRasterImage image;
    FillPattern(image, 10, 10, 8);
    CImageFile().SaveImage(Scratch("own.tif"), image, 2);
    EXPECT_EQ(TiffDump(Scratch("own.tif"))[259].values, "1");
    EXPECT_EQ(ThrownId([&] { CImageFile().SaveTiff(Scratch("lzw.tif"), image, 5); }), 57369);
    EXPECT_FALSE(std::filesystem::exists(Scratch("lzw.tif")));
}
