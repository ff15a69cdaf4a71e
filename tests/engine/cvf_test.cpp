// The tiled format: stored layout read back by an outside parser, round trips
// in all three save modes, in-place saves into old slots, crash safety of the
// in-place save, and refusal of damaged files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sstream>
#include <unistd.h>

#include "cvf_fixture.h"
#include "engine/TileRle.h"
#include "engine/formats/CvfSpace.h"
#include "progress_recording_host.h"

namespace corvale::test {
namespace {

// Independent reader of the stored structures: prints the header, the
// entries, the present records and whether the pieces lie one after the other
// as a newly written file lays them out.
constexpr const char* kCvfParser = R"PY(
import struct, sys
d = open(sys.argv[1], 'rb').read()
magic, n, off = struct.unpack_from('<Iii', d, 0)
print('magic %x entries %d zero %d' % (magic, n, d[12:92] == bytes(80)))
ents = [struct.unpack_from('<7i', d, off + 28 * i) for i in range(n)]
print('tags ' + ' '.join(str(e[0]) for e in ents))
for e in ents:
    print('entry ' + ' '.join(str(v) for v in e))
t = [e for e in ents if e[0] == 40003][0]
recs = [struct.unpack_from('<9i', d, t[2] + 36 * i) for i in range(t[1])]
print('present ' + ' '.join(str(i) for i, r in enumerate(recs) if r[0]))
print('tails zero %d' % all(r[5:] == (0, 0, 0, 0) for r in recs))
at = 92
ok = True
for r in recs:
    if r[0]:
        ok = ok and r[4] == at
        at += r[2]
sizes = {40003: t[1] * 36, 40001: None, 40004: 208, 40005: None, 40006: None, 320: 1024, 40007: None}
for e in ents:
    if e[0] in (40002, 40008):
        continue
    ok = ok and e[2] == at
    size = {40003: e[1] * 36, 40001: e[1], 40004: 208, 40005: e[1] * 12, 40006: e[1] * 12, 320: 1024, 40007: e[1]}[e[0]]
    at += size
ok = ok and off == at and len(d) == at + 28 * n
print('layout %d' % ok)
)PY";

// The cast is unchecked, so the image must already hold a reader and that reader must be a
// CImageFile. In these tests LoadFromFile or SetReader has put one there first; an image without a
// reader would dereference null here.
CImageFile& Reader(CRasterImage& image)
{
    return *static_cast<CImageFile*>(image.m_pReader.get());
}

// Saves the image as a new file that becomes its backing. The reader then keeps that file open, so
// another image can load the path once this one is destroyed or its reader is dropped, which is
// why the tests save inside a block of their own.
void SaveNew(CRasterImage& image, const std::string& path)
{
    // Reader() dereferences m_pReader, so an image that was never loaded needs one before the
    // save. A reader that is already there is kept.
    if (!image.m_pReader) {
        image.SetReader(std::make_unique<CImageFile>());
    }
    Reader(image).SaveCvf(path, image, CVF_SAVE_NEW_BACKING);
}

// Gives the image attributes that ExpectAttributes checks value by value after a reload; the two
// must be changed together. The bit depth must be settled before the call, since it decides
// whether separations and a palette are filled in.
void SetAttributes(CRasterImage& image)
{
    image.m_nRepeatShiftNum = 2;
    image.m_nRepeatShiftDen = 3;
    image.m_nRepeatMode = 7;
    for (int k = 0; k < 2; ++k) {
        // The two lists get different lengths, 2 and 3, so a reader that swapped them or used one
        // count for both would be noticed.
        image.m_nMaskCount[k] = 2 + k;
        image.m_maskList[k].resize(size_t(2 + k));
        for (size_t e = 0; e < image.m_maskList[k].size(); ++e) {
            for (int b = 0; b < 12; ++b) {
                // No byte value occurs twice across the lists: list 0 holds 0 to 23 and list 1
                // holds 50 to 85. A shifted entry or a list read from the wrong place therefore
                // shows up.
                image.m_maskList[k][e].bytes[b] = uint8_t(k * 50 + e * 12 + b);
            }
        }
    }
    if (image.GetBitsPerPixel() == 8) {
        image.m_nSeparationKind = 2;
        image.m_nSeparatedCount = 2;
        image.m_separations[0] = {0, 10};
        image.m_separations[1] = {20, 5};
        for (int i = 0; i < 256; ++i) {
            // RGBQUAD stores blue, green, red, reserved. Entry 200 becomes blue 200, green 55, red
            // 100, so the channels of most entries differ and an exchange of channels is caught.
            image.m_pPalette[i] = RGBQUAD{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
        }
    }
}

// Recomputes the values of SetAttributes and compares them. A failed ASSERT leaves this function
// but not the calling test, which goes on with its next check.
void ExpectAttributes(CRasterImage& image)
{
    EXPECT_EQ(image.m_nRepeatShiftNum, 2);
    EXPECT_EQ(image.m_nRepeatShiftDen, 3);
    EXPECT_EQ(image.m_nRepeatMode, 7);
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(image.m_nMaskCount[k], 2 + k);
        // The size must be right before the loop below indexes the list; an ASSERT stops here
        // instead of comparing lists of the wrong length.
        ASSERT_EQ(image.m_maskList[k].size(), size_t(2 + k));
        for (size_t e = 0; e < image.m_maskList[k].size(); ++e) {
            for (int b = 0; b < 12; ++b) {
                EXPECT_EQ(image.m_maskList[k][e].bytes[b], uint8_t(k * 50 + e * 12 + b));
            }
        }
    }
    if (image.GetBitsPerPixel() == 8) {
        EXPECT_EQ(image.m_nSeparationKind, 2);
        EXPECT_EQ(image.m_nSeparatedCount, 2);
        EXPECT_EQ(image.m_separations[1].nFirst, 20);
        EXPECT_EQ(image.m_separations[1].nCount, 5);
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(image.m_pPalette[i].rgbGreen, uint8_t(255 - i));
            EXPECT_EQ(image.m_pPalette[i].rgbRed, uint8_t(i / 2));
        }
    }
    // SetAttributes sets no colours for 1-bit images. The ink comes from the round-trip test, and
    // 0x0000FF as a colour value has red in its low byte, so palette entry 1 must be red 255 and
    // blue 0.
    if (image.GetBitsPerPixel() == 1) {
        EXPECT_EQ(image.m_crInkColor, 0x0000FFu);
        EXPECT_EQ(image.m_pPalette[1].rgbRed, 255);
        EXPECT_EQ(image.m_pPalette[1].rgbBlue, 0);
    }
}

class CvfTest : public CacheTest {
protected:
    std::string PathOf(const std::string& name) const { return (m_files.Path() / name).string(); }
    // googletest builds a new fixture for each test, so each test starts with a folder of its own.
    // The tests that count the directory entries to find leftover files depend on that.
    TempFolder m_files;
};

// Draws into two of 24 tiles, has the Python parser print what was stored, and compares the lines
// with numbers worked out by hand. Loading the file back afterwards shows that the reader agrees
// with the same bytes.
TEST_F(CvfTest, NewFileHoldsOnlyDrawnTilesInTheStoredLayout)
{
    const std::string path = PathOf("design.cvf");
    {
        CRasterImage image;
        image.AllocateTiles(3000, 2000, 8, 4, 0, 0);
        // 3000 columns make 3 tile columns of up to 1024. With a row interleave of 4, each band of
        // 1024 rows has 4 row phases of up to 256 rows, and 2000 rows need two bands, so there are
        // 3 x 8 = 24 tiles.
        ASSERT_EQ(image.GetTileCount(), 24);
        // Row 5 leaves 1 when divided by 4, so it belongs to the second phase of the first band:
        // tile 1 x 3 + 0 = 3. The pixel below lies in the second band at phase 0 and column 2500 /
        // 1024 = 2: tile 4 x 3 + 2 = 14.
        image.FillRowSpan(7, 5, 100, 10); // tile row 1, column 0
        image.PutPixel(9, 2500, 1500);    // tile row 4, column 2
        SaveNew(image, path);
    }
    std::istringstream out(RunPython(kCvfParser, path));
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(out, line)) {
        lines.push_back(line);
    }
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[0], "magic 8866679 entries 6 zero 1");
    EXPECT_EQ(lines[1], "tags 40002 40008 40003 40001 40004 40007");
    // After the tag come a count and an offset, both zero because this entry has no data outside
    // the directory, then width, height, bits and the resolution 300.
    EXPECT_EQ(lines[2], "entry 40002 0 0 3000 2000 8 300");
    EXPECT_EQ(lines[3], "entry 40008 0 0 4 0 0 0");
    // Two slots of the raw tile size, then the 864-byte table.
    // Slots of the two tiles' raw sizes (a full tile, and 952 x 244 at the
    // corner), then the 864-byte table and the 100 x 67 thumbnail.
    const int table = 92 + 262144 + 952 * 244;
    // The table starts after the 92 header bytes and both slots: 92 + 262144 + 232288 = 494524.
    // Its entry counts all 24 records although two tiles are stored, since undrawn tiles have a
    // record without a slot.
    EXPECT_EQ(lines[4], "entry 40003 24 " + std::to_string(table) + " 3 8 1024 256");
    // The thumbnail has 67 rows of 100 pixels at 3 bytes, 20100 bytes, and 20 bytes more. It
    // follows the table, whose size is 24 x 36 = 864.
    EXPECT_EQ(lines[5], "entry 40001 " + std::to_string(300 * 67 + 20) + " " + std::to_string(table + 864) +
                            " 100 67 0 0");
    EXPECT_EQ(lines[8], "present 3 14");
    EXPECT_EQ(lines[9], "tails zero 1");
    EXPECT_EQ(lines.back(), "layout 1");

    CRasterImage loaded;
    loaded.LoadFromFile(path);
    uint32_t v = 0;
    EXPECT_EQ(loaded.GetPixel(v, 105, 5), 7u);
    EXPECT_EQ(loaded.GetPixel(v, 2500, 1500), 9u);
    // Tile 0 was never drawn and has no slot, so its pixels read as the background 0xFF.
    EXPECT_EQ(loaded.GetPixel(v, 0, 0), 0xFFu);
}

// A blank image must store its metadata but no tile data. The parser then expects the table
// straight after the header at offset 92, so the layout check fails if a slot or a hole was
// written.
TEST_F(CvfTest, BlankImageHasNoSlots)
{
    const std::string path = PathOf("blank.cvf");
    {
        CRasterImage image;
        image.CreateBlank(3000, 2000, 8, 0xFFFFFF);
        SaveNew(image, path);
    }
    const std::string out = RunPython(kCvfParser, path);
    // The line break in the searched text makes the tag list end there, so an extra entry such as
    // a palette would fail the test.
    EXPECT_NE(out.find("tags 40002 40008 40003 40001 40004 40007\n"), std::string::npos) << out;
    // With no present record the parser joins an empty list, which leaves a space before the line
    // break. Any tile number after it would break the match.
    EXPECT_NE(out.find("present \n"), std::string::npos) << out;
    EXPECT_NE(out.find("layout 1"), std::string::npos) << out;
}

struct RoundTrip {
    // The mode is compared with the CVF_SAVE_ constants; the parameter list gives it as a plain
    // number.
    int bits, width, height, mode;
};

class CvfRoundTrip : public CvfTest, public ::testing::WithParamInterface<RoundTrip> {};

// Saves a nearly full image as a new backing file, then, depending on the mode, paints the
// remaining rows and saves a copy or saves in place. Whichever file the mode wrote last is loaded
// again and checked for pixels, attributes and thumbnail.
TEST_P(CvfRoundTrip, PixelsAttributesAndThumbnailSurvive)
{
    const RoundTrip c = GetParam();
    const std::string first = PathOf("first.cvf"), second = PathOf("second.cvf");
    // The last 7 rows stay unpainted until the second save. At height 1100, rows 1093 to 1099
    // therefore tell whether the second save stored what changed after the first.
    const int painted = c.height - 7;
    std::vector<uint8_t> thumbnail;
    {
        CRasterImage image;
        // ExpectAttributes later looks for this ink in palette entry 1 of the 1-bit images, so it
        // is set before the tiles are allocated.
        image.m_crInkColor = 0x0000FF;
        image.AllocateTiles(c.width, c.height, c.bits, 4, 0, 0);
        SetAttributes(image);
        PaintRows(image, 3, 0, painted);
        SaveNew(image, first);
        EXPECT_EQ(image.m_bModified, 0);
        // After the save the new file backs the image; the pixels must still read as painted
        // through it.
        EXPECT_TRUE(PixelsMatch(image, 3, 0, painted));
        // The expected thumbnail comes from a separate CImageFile, so that the test doesn't
        // compare the reader's stored thumbnail with itself. It is built before any further
        // painting and so shows the image as first saved.
        CImageFile made;
        made.m_info.m_crInk = 0x0000FF;
        made.MakeThumbnailFromImage(image, image.m_pPalette);
        // The byte count includes 20 bytes that are not kept. ReadInfo below counts 8 bytes more
        // than what is kept and has the matching bytes start at offset 8.
        thumbnail.assign(made.m_pThumbnail.get(), made.m_pThumbnail.get() + made.m_nThumbnailBytes - 20);
        if (c.mode == CVF_SAVE_COPY) {
            PaintRows(image, 3, painted, c.height); // the copy has rows the first file lacks
            // The copy goes through a CImageFile of its own, so the image's reader and the first
            // file stay in use as its backing.
            CImageFile copier;
            copier.SaveCvf(second, image, CVF_SAVE_COPY);
            // A copy is not the image's own file, so the edits still count as unsaved. The other
            // two modes write the backing file and clear the flag.
            EXPECT_EQ(image.m_bModified, 1);
            EXPECT_TRUE(PixelsMatch(image, 3, 0, c.height));
        } else if (c.mode == CVF_SAVE_IN_PLACE) {
            PaintRows(image, 3, painted, c.height);
            Reader(image).SaveCvf(first, image, CVF_SAVE_IN_PLACE);
            EXPECT_EQ(image.m_bModified, 0);
        }
    }
    const std::string path = c.mode == CVF_SAVE_COPY ? second : first;
    // With a new backing file nothing is painted after the save, so the last 7 rows are not
    // checked; the other modes must have stored the full height.
    const int rows = c.mode == CVF_SAVE_NEW_BACKING ? painted : c.height;
    CRasterImage loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.m_nFileType, FILE_TYPE_CVF);
    ASSERT_EQ(loaded.GetWidth(), c.width);
    ASSERT_EQ(loaded.GetBitsPerPixel(), c.bits);
    EXPECT_TRUE(PixelsMatch(loaded, 3, 0, rows));
    ExpectAttributes(loaded);

    loaded.SetReader(nullptr); // lets the information reader open the file

    CImageFile info;
    info.ReadInfo(path, 0);
    EXPECT_EQ(info.m_nWidth, c.width);
    EXPECT_EQ(info.m_nBits, c.bits);
    ASSERT_EQ(info.m_nThumbnailBytes, int(thumbnail.size()) + 8);
    // The other modes painted 7 more rows after the expected thumbnail was made, so their pixels
    // may differ. The size is checked in all modes because it follows from the unchanged image
    // dimensions.
    if (c.mode == CVF_SAVE_NEW_BACKING) {
        EXPECT_TRUE(std::equal(thumbnail.begin(), thumbnail.end(), info.m_pThumbnail.get() + 8));
    }
}

// Each of the three depths runs once in each of the three modes; the last number of a case is the
// mode.
INSTANTIATE_TEST_SUITE_P(Depths, CvfRoundTrip,
                         ::testing::Values(RoundTrip{1, 3000, 900, 1}, RoundTrip{8, 1100, 1100, 1},
                                           RoundTrip{24, 700, 400, 1}, RoundTrip{1, 300, 200, 2},
                                           RoundTrip{8, 1100, 1100, 2}, RoundTrip{24, 700, 400, 2},
                                           RoundTrip{1, 3000, 900, 0}, RoundTrip{8, 1100, 1100, 0},
                                           RoundTrip{24, 700, 400, 0}));

// The first five of the nine 32-bit values in a 36-byte tile record. The length is what the tile's
// data uses, the capacity is what its slot reserves, and compressed is 1 for packed data.
struct Record {
    int32_t present, length, capacity, compressed, offset;
};

// The record of tile i, read from the bytes of a file.
Record RecordOf(const std::vector<uint8_t>& file, int i)
{
    // Finds the table by its tag rather than by its position. Entries are 28 bytes with the offset
    // at byte 8, records are 36 bytes, so tile 3 is read 108 bytes into the table. The index is
    // not checked against the record count.
    const int32_t dir = Get32(file, 8), n = Get32(file, 4);
    for (int e = 0; e < n; ++e) {
        const size_t at = size_t(dir) + 28 * size_t(e);
        if (Get32(file, at) == 40003) {
            const size_t r = size_t(Get32(file, at + 8)) + 36 * size_t(i);
            return {Get32(file, r), Get32(file, r + 4), Get32(file, r + 8), Get32(file, r + 12),
                    Get32(file, r + 16)};
        }
    }
    // Without a table the result is all zeros, which reads as a tile that is not present.
    return {};
}

// The byte ranges that a file's header names, read from the bytes as the
// format lays them out: header, directory, every item and every tile slot.
std::vector<std::pair<size_t, size_t>> NamedRanges(const std::vector<uint8_t>& file)
{
    const size_t dir = size_t(Get32(file, 8)), n = size_t(Get32(file, 4));
    // Ranges are half open, in the order they are found rather than sorted. The header is the one
    // that starts at 0, and ChangedTileNeverOverwritesWhatTheHeaderNames uses that to skip it.
    std::vector<std::pair<size_t, size_t>> ranges = {{0, 92}, {dir, dir + 28 * n}};
    for (size_t e = 0; e < n; ++e) {
        const size_t at = dir + 28 * e;
        const int32_t tag = Get32(file, at), count = Get32(file, at + 4);
        const size_t offset = size_t(Get32(file, at + 8));
        // The count means something different for each tag: records of 36 bytes for the table,
        // list entries of 12 bytes for 40005 and 40006, plain bytes for the thumbnail, block and
        // preview. The palette has a fixed size of 256 x 4 bytes whatever its count.
        switch (tag) {
        case 40003:
            ranges.push_back({offset, offset + 36 * size_t(count)});
            for (int32_t i = 0; i < count; ++i) {
                const size_t r = offset + 36 * size_t(i);
                // A tile that was never stored has no slot, so its record names no bytes.
                if (Get32(file, r) != 0) {
                    // The range ends at the capacity, not the length, so unused bytes at the end
                    // of a slot are protected too.
                    ranges.push_back(
                        {size_t(Get32(file, r + 16)), size_t(Get32(file, r + 16) + Get32(file, r + 8))});
                }
            }
            break;
        case 40001:
        case 40004:
        case 40007:
            ranges.push_back({offset, offset + size_t(count)});
            break;
        case 40005:
        case 40006:
            ranges.push_back({offset, offset + 12 * size_t(count)});
            break;
        case 320:
            ranges.push_back({offset, offset + 1024});
            break;
        // Tags 40002 and 40008 keep their values inside the directory entry and name no other
        // bytes.
        default:
            break;
        }
    }
    return ranges;
}

// Changes one pixel and saves in place, then compares the old and new file byte by byte over all
// that the old header named. Tile 3 must appear in a new slot and its old slot must be intact, so
// that the old image could still be loaded until the header is replaced.
TEST_F(CvfTest, ChangedTileNeverOverwritesWhatTheHeaderNames)
{
    const std::string path = PathOf("place.cvf");
    {
        CRasterImage image;
        image.AllocateTiles(1100, 1100, 8, 4, 0, 0);
        PaintRows(image, 1, 0, 1100);
        SaveNew(image, path);
    }
    const std::vector<uint8_t> before = ReadBytes(path);
    {
        CRasterImage image;
        image.LoadFromFile(path);
        image.PutPixel(0, 1030, 1); // tile row 1, column 1: tile 3
        Reader(image).SaveCvf(path, image, CVF_SAVE_IN_PLACE);
    }
    const std::vector<uint8_t> after = ReadBytes(path);
    // Only the header changed among the bytes the old header named.
    for (const auto& [start, end] : NamedRanges(before)) {
        // The header is the one part that has to change, since it must point to the new directory.
        if (start == 0) {
            continue;
        }
        // The file must not have become shorter than a named range; otherwise the comparison would
        // read past the end of the new bytes.
        ASSERT_LE(end, after.size());
        EXPECT_TRUE(
            std::equal(before.begin() + long(start), before.begin() + long(end), after.begin() + long(start)))
            << "bytes " << start << " to " << end;
    }
    EXPECT_NE(RecordOf(after, 3).offset, RecordOf(before, 3).offset);
    // Tiles without a change keep their slots. The list takes the neighbours of tile 3 and tile
    // 15, the last of the 16.
    for (int t : {0, 1, 2, 4, 15}) {
        EXPECT_EQ(RecordOf(after, t).offset, RecordOf(before, t).offset) << t;
    }
    CRasterImage loaded;
    loaded.LoadFromFile(path);
    uint32_t v = 0;
    EXPECT_EQ(loaded.GetPixel(v, 1030, 1), 0u);
    // The neighbouring pixel shares the moved tile, so this shows that the whole tile was carried
    // over and not just the changed pixel.
    EXPECT_EQ(loaded.GetPixel(v, 1031, 1), Pattern(8, 1, 1031, 1));
}

// Space the header no longer names is used again: twenty saves of one
// changed tile keep the file within the image plus two tiles and two copies
// of the metadata, and each save still reads back.
TEST_F(CvfTest, RepeatedSavesKeepTheFileSizeBounded)
{
    const std::string path = PathOf("grow.cvf");
    {
        CRasterImage image;
        image.AllocateTiles(1100, 1100, 8, 4, 0, 0);
        PaintRows(image, 1, 0, 1100);
        SaveNew(image, path);
    }
    const size_t first = ReadBytes(path).size();
    CRasterImage image;
    image.LoadFromFile(path);
    const size_t tile = size_t(image.GetTile(3).m_nRawSize);
    const size_t metadata = first - CvfHeader::kSize - size_t(image.GetTileCount()) * tile;
    for (int save = 0; save < 20; ++save) {
        // The loop number is the pixel value, so the byte read back below belongs to this save and
        // not to an earlier one whose slot is still in the file.
        image.PutPixel(uint32_t(save), 1030, 1);
        Reader(image).SaveCvf(path, image, CVF_SAVE_IN_PLACE);
        const std::vector<uint8_t> bytes = ReadBytes(path);
        EXPECT_LE(bytes.size(), first + 2 * tile + 2 * metadata) << "save " << save;
        const Record r = RecordOf(bytes, 3);
        // Pixel (1030, 1) is byte 6 of tile 3 (first row of the second row phase, second column).
        EXPECT_EQ(bytes[size_t(r.offset) + 6], uint8_t(save)) << "save " << save;
    }
    // Dropping the reader closes the file; while this image holds it, a second image could not
    // load it.
    image.SetReader(nullptr);
    CRasterImage loaded;
    loaded.LoadFromFile(path);
    uint32_t v = 0;
    EXPECT_EQ(loaded.GetPixel(v, 1030, 1), 19u);
    EXPECT_EQ(loaded.GetPixel(v, 1029, 1), Pattern(8, 1, 1029, 1));
}

// The base file of the crash tests: an 8-bit 1100 x 1100 image (16 tiles) whose
// first band (8 tiles) is painted with seed 1; tile 0 can be stored packed in
// a slot of the raw size, as a file of the original program may hold it.
void MakeBase(const std::string& path, bool packTileZero)
{
    {
        // With 1024 of 1100 rows painted, tiles 0 to 7 are stored and tiles 8 to 15 are absent and
        // read as 0xFF. Packing tile 0 appends a new slot at the end and redirects record 0 to it;
        // the old raw slot stays behind as bytes that nothing names.
        CRasterImage image;
        image.AllocateTiles(1100, 1100, 8, 4, 0, 0);
        PaintRows(image, 1, 0, 1024);
        SaveNew(image, path);
    }
    if (!packTileZero) {
        return;
    }
    std::vector<uint8_t> file = ReadBytes(path);
    const Record r = RecordOf(file, 0);
    // The buffer is first as large as packed data can get, because the encoder writes straight
    // into it, and is then cut to the size the encoder returned.
    std::vector<uint8_t> packed(RleWorstCase(size_t(r.length)));
    packed.resize(RleEncodeBytes(file.data() + r.offset, size_t(r.length), 8, packed.data()));
    // The slot holds the raw size at least, so the raw tile would fit it.
    const size_t slot = file.size(), capacity = std::max(packed.size(), size_t(r.length));
    file.resize(slot + capacity, 0);
    std::copy(packed.begin(), packed.end(), file.begin() + long(slot));
    const size_t dir = size_t(Get32(file, 8));
    // The table is the third directory entry, after 40002 and 40008, and its offset is at byte 8
    // of the entry.
    const size_t table = size_t(Get32(file, dir + 28 * 2 + 8));
    // Tile 0 has the first record, so its fields lie directly at the table's start: length at 4,
    // capacity at 8, compressed at 12, offset at 16. The present value at 0 was already set by the
    // save.
    Put32(file, table + 4, int32_t(packed.size()));
    Put32(file, table + 8, int32_t(capacity));
    Put32(file, table + 12, 1);
    Put32(file, table + 16, int32_t(slot));
    WriteBytes(path, file);
}

// What the edits of the crash tests leave: rows 0 to 3 (all 8 tiles of the
// first band) and row 1030 (two tiles never stored) painted with seed 2.
uint32_t EditedValue(int x, int y)
{
    // Rows 0 to 3 are one row from each of the four row phases, which is why four rows change all
    // eight tiles of the band. Row 1030 leaves 2 when divided by 4 and falls into tiles 12 and 13.
    // The edits in the crash test must match these rows.
    if (y < 4 || y == 1030) {
        return Pattern(8, 2, x, y);
    }
    return y < 1024 ? Pattern(8, 1, x, y) : 0xFF;
}

// The pixels of a file from MakeBase. It has the same signature as EditedValue, so ImageIs can
// take either.
uint32_t BaseValue(int x, int y)
{
    return y < 1024 ? Pattern(8, 1, x, y) : 0xFF;
}

// Each tile of the image holds all old or all new pixels.
::testing::AssertionResult TilesOldOrNew(CRasterImage& image)
{
    // Rows of one tile are the interleave apart: with 4, a tile that starts at row 1 holds rows 1,
    // 5, 9 and so on. A tile the edits don't touch matches both values and passes. A mix of whole
    // old and whole new tiles also passes here; ImageIs rules that out.
    const int d = image.GetRowInterleave();
    for (int t = 0; t < image.GetTileCount(); ++t) {
        const CRasterTile& tile = image.GetTile(t);
        bool isOld = true, isNew = true;
        std::vector<uint8_t> row(size_t(tile.m_nWidth));
        for (int r = 0; r < tile.m_nRows; ++r) {
            const int y = tile.m_nFirstRow + r * d;
            image.GetRowSpan(row.data(), y, tile.m_nFirstColumn, tile.m_nWidth);
            for (int i = 0; i < tile.m_nWidth; ++i) {
                const int x = tile.m_nFirstColumn + i;
                isOld = isOld && row[size_t(i)] == BaseValue(x, y);
                isNew = isNew && row[size_t(i)] == EditedValue(x, y);
            }
        }
        if (!isOld && !isNew) {
            return ::testing::AssertionFailure() << "tile " << t << " is neither old nor new";
        }
    }
    return ::testing::AssertionSuccess();
}

// The whole image is one of the two: old everywhere or new everywhere.
::testing::AssertionResult ImageIs(CRasterImage& image, uint32_t (*value)(int, int))
{
    // The buffer has one byte for each pixel, so this works for 8-bit images. The first difference
    // ends the check and is reported.
    std::vector<uint8_t> row(size_t(image.GetWidth()));
    for (int y = 0; y < image.GetHeight(); ++y) {
        image.GetRow(row.data(), y);
        for (int x = 0; x < image.GetWidth(); ++x) {
            if (row[size_t(x)] != value(x, y)) {
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ")";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// How the failing write ends: before any byte, or torn after a prefix, cut
// where the kernel stops a write (a page boundary), where a disk tears (a
// sector boundary), or anywhere. A write within one sector is whole or not
// there at all.
enum class Tear { none, page, sector, odd };

// Tells how many leading bytes of a failing write still get into the file. The result is below
// count, so the write fails in every case. The count must be at least 1, since count - 1 gives the
// last byte.
size_t BytesReaching(Tear tear, uint64_t offset, size_t count)
{
    // First and last byte in the same sector means all or nothing, and the failing write then
    // leaves nothing. The header's 92 bytes at offset 0 have to fall under this rule for the test
    // to find either the old or the new header.
    const bool oneSector = offset / kSectorSize == (offset + count - 1) / kSectorSize;
    if (tear == Tear::none || oneSector) {
        return 0;
    }
    if (tear == Tear::odd) {
        // Setting the lowest bit makes the cut odd, so it meets no page or sector boundary: 100
        // bytes give 51. A write that reaches this line spans two sectors and has at least 2
        // bytes, and the result stays below the count.
        return count / 2 | 1;
    }
    const uint64_t unit = tear == Tear::page ? 4096 : kSectorSize;
    // The last boundary at or below the final byte. A write of 5000 bytes at 5000 ends at 9999, so
    // with pages the boundary is 8192 and 3192 bytes arrive.
    const uint64_t boundary = (offset + count - 1) / unit * unit;
    // A write of 1000 bytes at 5000 stays within its page and the boundary 4096 lies before it.
    // Nothing arrives then, and the unsigned subtraction that would wrap is avoided.
    return boundary > offset ? size_t(boundary - offset) : 0;
}

class CvfCrash : public CvfTest, public ::testing::WithParamInterface<std::tuple<bool, Tear>> {};

// Run k lets the first k writes through and breaks the next one. The loop ends when k equals the
// number of writes, because then no write fails and the save returns, so the last run checks a
// completed save with the same conditions.
TEST_P(CvfCrash, InterruptedInPlaceSaveLeavesTheOldOrTheNewImage)
{
    const auto [packed, tear] = GetParam();
    const std::string base = PathOf("base.cvf"), path = PathOf("crash.cvf");
    MakeBase(base, packed);
    const std::vector<uint8_t> baseBytes = ReadBytes(base);
    int writes = 0;
    bool finished = false;
    for (int k = 0; !finished; ++k) {
        // Ends the test if saves keep failing, for instance because each run makes more writes
        // than the one before.
        ASSERT_LT(k, 100);
        // A failed run may leave bytes behind, so each run begins with the unchanged base file.
        std::filesystem::copy_file(base, path, std::filesystem::copy_options::overwrite_existing);
        {
            CRasterImage image;
            image.LoadFromFile(path);
            PaintRows(image, 2, 0, 4);
            PaintRows(image, 2, 1030, 1031);
            int seen = 0;
            // The hook is asked before each write how many bytes may reach the file; fewer than
            // count makes the save fail. The tear is copied by name because lambdas could not
            // capture structured bindings before C++20.
            Reader(image).m_cvfWriteReach = [&, tear = tear](uint64_t offset, size_t count) -> size_t {
                // The counter moves on with every write, so exactly one fails in a run and its
                // final value is the number of writes.
                if (seen++ == k) {
                    if (tear == Tear::none) {
                        throw CFileException(CFileException::diskFull, path);
                    }
                    return BytesReaching(tear, offset, count);
                }
                return count;
            };
            try {
                Reader(image).SaveCvf(path, image, CVF_SAVE_IN_PLACE);
                finished = true;
                writes = seen;
                EXPECT_EQ(image.m_bModified, 0);
            } catch (const CFileException& e) {
                // For Tear::none the exception thrown by the hook comes through unchanged. A write
                // cut short is reported by the save as hardIO, even if none of its bytes arrived.
                EXPECT_EQ(e.m_cause, tear == Tear::none ? CFileException::diskFull : CFileException::hardIO);
                EXPECT_EQ(image.m_bModified, 1);
                // The image itself still holds the edits, wherever its tiles now lie.
                for (int y : {0, 3, 1030, 500}) {
                    // Column 1050 lies in the second tile column. Rows 0 and 3 are edits of stored
                    // tiles, row 1030 is in a tile that had no slot before, and row 500 was not
                    // edited.
                    uint32_t v = 0;
                    EXPECT_EQ(image.GetPixel(v, 1050, y), EditedValue(1050, y)) << "after write " << k;
                }
            }
        }
        const std::vector<uint8_t> after = ReadBytes(path);
        // The header decides which image the file holds, so it selects what the reloaded pixels
        // are compared with.
        const bool oldHeader =
            std::equal(baseBytes.begin(), baseBytes.begin() + CvfHeader::kSize, after.begin());
        if (oldHeader) {
            // Every byte the old header names is as it was.
            for (const auto& [start, end] : NamedRanges(baseBytes)) {
                ASSERT_LE(end, after.size());
                EXPECT_TRUE(std::equal(baseBytes.begin() + long(start), baseBytes.begin() + long(end),
                                       after.begin() + long(start)))
                    << "bytes " << start << " to " << end << " changed; failure at write " << k;
            }
        }
        CRasterImage reloaded;
        reloaded.LoadFromFile(path);
        EXPECT_TRUE(TilesOldOrNew(reloaded)) << "failure at write " << k;
        EXPECT_TRUE(ImageIs(reloaded, oldHeader ? BaseValue : EditedValue)) << "failure at write " << k;
        // The header is the last write, and a header that fails leaves the old one whole. It
        // therefore differs from the base if and only if the save returned.
        EXPECT_EQ(finished, !oldHeader) << "write " << k;
    }
    // 10 tiles, table, thumbnail, block, preview, directory and header.
    EXPECT_EQ(writes, 16);
}

// Two bases and four kinds of failure give eight runs; packing tile 0 must not change the number
// of writes.
INSTANTIATE_TEST_SUITE_P(RawAndPackedBase, CvfCrash,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(Tear::none, Tear::page,
                                                                                 Tear::sector, Tear::odd)));

TEST_F(CvfTest, UntouchedPackedRecordsStayPacked)
{
    const std::string path = PathOf("packed.cvf");
    MakeBase(path, true);
    const Record before = RecordOf(ReadBytes(path), 0);
    {
        CRasterImage image;
        image.LoadFromFile(path);
        // Row 1030 touches tiles 12 and 13, so tile 0 is loaded as a packed record but not
        // changed. Its bytes must stay where they are instead of being written again raw.
        PaintRows(image, 2, 1030, 1031);
        Reader(image).SaveCvf(path, image, CVF_SAVE_IN_PLACE);
    }
    const Record after = RecordOf(ReadBytes(path), 0);
    EXPECT_EQ(after.compressed, 1);
    EXPECT_EQ(after.offset, before.offset);
    EXPECT_EQ(after.length, before.length);
    CRasterImage loaded;
    loaded.LoadFromFile(path);
    // All three rows are divisible by 4, so they lie in tile 0, as its rows 0, 1 and 255. Reading
    // the first and last row shows that the packed data still decodes to its end.
    for (int y : {0, 4, 1020}) {
        uint32_t v = 0;
        EXPECT_EQ(loaded.GetPixel(v, 3, y), BaseValue(3, y));
    }
}

// Breaks off an in-place save and a copy over an existing file. Both files must keep their bytes,
// the edits must still count as unsaved, and no other file may be left in the folder.
TEST_F(CvfTest, EscLeavesTheFileAsItWas)
{
    const std::string path = PathOf("esc.cvf"), copy = PathOf("copy.cvf");
    MakeBase(path, false);
    const std::vector<uint8_t> before = ReadBytes(path);
    WriteBytes(copy, before);
    CRecordingHost host;
    {
        CRasterImage image;
        image.LoadFromFile(path);
        PaintRows(image, 2, 0, 4);
        host.keys.push_back(CRecordingHost::kEsc);
        EXPECT_EQ(ThrownId([&] { Reader(image).SaveCvf(path, image, CVF_SAVE_IN_PLACE); }), IDS_USER_BREAK);
        EXPECT_EQ(image.m_bModified, 1);
        // One key is queued for each save that is to be broken off.
        host.keys.push_back(CRecordingHost::kEsc);
        CImageFile copier;
        EXPECT_EQ(ThrownId([&] { copier.SaveCvf(copy, image, CVF_SAVE_COPY); }), IDS_USER_BREAK);
    }
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(ReadBytes(copy), before);
    // The two files made above are the complete contents; a temporary file left by the copy would
    // make it three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_files.Path()), {}), 2);
    EXPECT_EQ(host.begun.back(), "Saving  copy.cvf");
}

TEST_F(CvfTest, FailedNewBackingSaveLeavesImageAndOldFileWhole)
{
    const std::string path = PathOf("new.cvf");
    // The bytes are no image at all, so the comparison in the loop shows that the target was not
    // touched before the new file was complete.
    const std::vector<uint8_t> old = {9, 8, 7};
    WriteBytes(path, old);
    CRasterImage image;
    image.AllocateTiles(1100, 1100, 8, 4, 0, 0);
    PaintRows(image, 4, 0, 1100);
    image.SetReader(std::make_unique<CImageFile>());
    // Fails the first write, one among the 16 tiles, and one after them in the metadata. The last
    // needs the save to make at least 21 writes, or nothing would be thrown.
    for (int k : {0, 5, 20}) {
        int seen = 0;
        Reader(image).m_cvfWriteReach = [&](uint64_t, size_t count) {
            if (seen++ == k) {
                throw CFileException(CFileException::diskFull, path);
            }
            return count;
        };
        EXPECT_THROW(Reader(image).SaveCvf(path, image, CVF_SAVE_NEW_BACKING), CFileException) << k;
        EXPECT_EQ(ReadBytes(path), old);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_files.Path()), {}), 1);
        // The image had no file before, so after the failure its reader must not hold a
        // half-written one.
        EXPECT_FALSE(Reader(image).m_file.IsOpen());
        // No tile claims a copy in a file that never came to be.
        for (int t = 0; t < image.GetTileCount(); ++t) {
            EXPECT_FALSE(image.GetTile(t).m_nFlags & TILE_IN_SOURCE);
        }
        // The pixels must survive each failure, also because the next round and the final save
        // start from the same image.
        EXPECT_TRUE(PixelsMatch(image, 4, 0, 1100));
    }
    // The last hook refers to variables of the finished loop, so it has to be removed before the
    // next save calls it.
    Reader(image).m_cvfWriteReach = nullptr;
    Reader(image).SaveCvf(path, image, CVF_SAVE_NEW_BACKING);
    EXPECT_TRUE(Reader(image).m_file.IsOpen());
    EXPECT_TRUE(image.GetTile(5).m_nFlags & TILE_IN_SOURCE);
    image.SetReader(nullptr);
    CRasterImage loaded;
    loaded.LoadFromFile(path);
    EXPECT_TRUE(PixelsMatch(loaded, 4, 0, 1100));
}

// While one image has the file open, a second load, the information reader, a new backing save and
// a copy to that path must all fail and change nothing.
TEST_F(CvfTest, OpenFileIsHeldExclusively)
{
    const std::string path = PathOf("held.cvf");
    MakeBase(path, false);
    const std::vector<uint8_t> before = ReadBytes(path);
    CRasterImage image;
    image.LoadFromFile(path);
    CRasterImage second;
    try {
        second.LoadFromFile(path);
        ADD_FAILURE() << "a held file loaded twice";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
    }
    CImageFile info;
    EXPECT_THROW(info.ReadInfo(path, 0), CFileException);
    // Neither a new backing file nor a copy may replace a file another image holds.
    CRasterImage other;
    other.AllocateTiles(300, 300, 8, 4, 0, 0);
    EXPECT_THROW(SaveNew(other, path), CFileException);
    CImageFile copier;
    EXPECT_THROW(copier.SaveCvf(path, other, CVF_SAVE_COPY), CFileException);
    EXPECT_EQ(ReadBytes(path), before);
    // The holder can still read its tiles, so the refused attempts did not disturb its open file.
    EXPECT_TRUE(PixelsMatch(image, 1, 0, 1024));
}

TEST_F(CvfTest, SaveThatWouldPassTheOffsetLimitIsRefused)
{
    const std::string path = PathOf("limit.cvf");
    MakeBase(path, false);
    const std::vector<uint8_t> before = ReadBytes(path);
    {
        CRasterImage image;
        image.LoadFromFile(path);
        PaintRows(image, 2, 1030, 1031);
        // A file already near the limit (sparse): the new slot would pass it.
        ASSERT_EQ(::truncate(path.c_str(), kCvfOffsetLimit - 1000), 0);
        // The base has no gaps, so new slots go to the end, where 1000 bytes remain below the
        // limit. Tile 12 alone needs 1024 x 19 = 19456. The refusal counts as a full disk and must
        // come before any named byte changes.
        try {
            Reader(image).SaveCvf(path, image, CVF_SAVE_IN_PLACE);
            ADD_FAILURE() << "saved past the offset limit";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_cause, CFileException::diskFull);
        }
    }
    // Just the part that existed before is read. The file is now nearly as long as the offset
    // limit, and reading it whole would fill memory with the zeros of the hole.
    std::vector<uint8_t> after(before.size());
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_EQ(::pread(fd, after.data(), after.size(), 0), ssize_t(after.size()));
    ::close(fd);
    EXPECT_EQ(after, before);
}

TEST_F(CvfTest, StoredResolutionIsClamped)
{
    const std::string path = PathOf("dpi.cvf");
    MakeBase(path, false);
    std::vector<uint8_t> file = ReadBytes(path);
    const size_t dir = size_t(Get32(file, 8));
    // Each pair is the stored value and what loading makes of it. 10 and 10000 are the ends of the
    // accepted range; 5 and 10001 lie outside and become 300.
    for (auto [stored, loaded] : {std::pair{5, 300}, {10, 10}, {10000, 10000}, {10001, 300}}) {
        // Byte 24 of the first entry is its seventh value, the resolution.
        Put32(file, dir + 24, stored);
        WriteBytes(path, file);
        CRasterImage image;
        image.LoadFromFile(path);
        EXPECT_EQ(image.m_nResolution, loaded) << stored;
        // The factor is the number of inches in a millimetre, so this converts to dots per metre
        // with rounding: 300 gives 11811 and 10 gives 394.
        EXPECT_EQ(image.m_pBitmapInfo->bmiHeader.biXPelsPerMeter,
                  int(loaded * 1000 * 0.03937007874015748 + 0.5));
    }
}

// Damaged files: each mutation of a valid file and the id it must raise from
// loading and from the information reader (0: it loads).
struct Damage {
    const char* what;
    // Receives the offsets of the directory and the tile table in the undamaged file, so that a
    // case can address fields directly.
    std::function<void(std::vector<uint8_t>&, size_t dir, size_t table)> mutate;
    int load;
    // The information reader doesn't check the tile structure, so many cases that loading refuses
    // have 0 here.
    int info;
};

TEST_F(CvfTest, DamagedFilesAreRefused)
{
    const std::string path = PathOf("damaged.cvf");
    MakeBase(path, false);
    {
        CRasterImage image;
        image.LoadFromFile(path);
        // Adds the mask lists and the palette, so that those entries exist and can be damaged. The
        // fields are set directly, so the modified flag is set by hand below.
        SetAttributes(image);
        image.m_bModified = 1;
        Reader(image).SaveCvf(path, image, CVF_SAVE_IN_PLACE);
    }
    const std::vector<uint8_t> good = ReadBytes(path);
    // The in-place save wrote a new directory, so its place is taken from the saved bytes.
    const size_t dir0 = size_t(Get32(good, 8));
    auto entryAt = [](const std::vector<uint8_t>& f, size_t dir, int tag) {
        for (int e = 0; e < Get32(f, 4); ++e) {
            if (Get32(f, dir + 28 * size_t(e)) == tag) {
                return dir + 28 * size_t(e);
            }
        }
        // Offset 0 is the header and can't be an entry, so it stands for a tag that was not found.
        return size_t(0);
    };
    const size_t table0 = size_t(Get32(good, entryAt(good, dir0, 40003) + 8));
    const Damage cases[] = {
        {"magic", [](auto& f, size_t, size_t) { f[0] ^= 1; }, IDS_NOT_SUPPORT_FORMAT, IDS_NOT_SUPPORT_FORMAT},
        {"short header", [](auto& f, size_t, size_t) { f.resize(50); }, IDS_NOT_SUPPORT_FORMAT,
         IDS_NOT_SUPPORT_FORMAT},
        {"20000 entries", [](auto& f, size_t, size_t) { Put32(f, 4, 20000); }, IDS_FILE_BAD_DATA,
         IDS_FILE_BAD_DATA},
        {"no entries", [](auto& f, size_t, size_t) { Put32(f, 4, 0); }, IDS_FILE_BAD_DATA, IDS_FILE_BAD_DATA},
        {"negative entries", [](auto& f, size_t, size_t) { Put32(f, 4, -3); }, IDS_FILE_BAD_DATA,
         IDS_FILE_BAD_DATA},
        {"directory past the end", [](auto& f, size_t, size_t) { Put32(f, 8, int32_t(f.size()) - 20); },
         IDS_FILE_BAD_DATA, IDS_FILE_BAD_DATA},
        {"directory in the header", [](auto& f, size_t, size_t) { Put32(f, 8, 8); }, IDS_FILE_BAD_DATA,
         IDS_FILE_BAD_DATA},
        {"bits 4", [](auto& f, size_t d, size_t) { Put32(f, d + 20, 4); }, IDS_NOT_SUPPORT_COMPRESSION,
         IDS_NOT_SUPPORT_COMPRESSION},
        {"width 0", [](auto& f, size_t d, size_t) { Put32(f, d + 12, 0); }, IDS_FILE_BAD_DATA,
         IDS_FILE_BAD_DATA},
        {"height -1", [](auto& f, size_t d, size_t) { Put32(f, d + 16, -1); }, IDS_FILE_BAD_DATA,
         IDS_FILE_BAD_DATA},
        {"interleave 0", [](auto& f, size_t d, size_t) { Put32(f, d + 28 + 12, 0); }, IDS_FILE_BAD_DATA, 0},
        {"tile width 0", [](auto& f, size_t d, size_t) { Put32(f, d + 56 + 20, 0); }, IDS_FILE_BAD_DATA, 0},
        {"huge tiles count", [](auto& f, size_t d, size_t) { Put32(f, d + 56 + 4, 0x7FFFFFFF); },
         IDS_FILE_BAD_DATA, 0},
        {"record count", [](auto& f, size_t d, size_t) { Put32(f, d + 56 + 4, 15); }, IDS_FILE_BAD_DATA, 0},
        {"tiny tiles", [](auto& f, size_t d, size_t) { Put32(f, d + 56 + 20, 1), Put32(f, d + 56 + 24, 1); },
         IDS_FILE_BAD_DATA, 0},
        {"tiles before image",
         [](auto& f, size_t d, size_t) {
             // Exchanges the first and third entries, so the tile table comes before the entry
             // with the image size it has to be checked against.
             std::swap_ranges(f.begin() + long(d), f.begin() + long(d + 28), f.begin() + long(d + 56));
         },
         IDS_FILE_BAD_DATA, 0},
        {"slot past the end", [](auto& f, size_t, size_t t) { Put32(f, t + 16, int32_t(f.size()) - 100); },
         IDS_FILE_BAD_DATA, 0},
        {"slot in the header", [](auto& f, size_t, size_t t) { Put32(f, t + 16, 40); }, IDS_FILE_BAD_DATA, 0},
        {"negative slot", [](auto& f, size_t, size_t t) { Put32(f, t + 16, -4096); }, IDS_FILE_BAD_DATA, 0},
        {"raw length not the tile's", [](auto& f, size_t, size_t t) { Put32(f, t + 4, Get32(f, t + 4) - 4); },
         IDS_FILE_BAD_DATA, 0},
        {"packed past the worst case",
         [](auto& f, size_t, size_t t) {
             // Marked as packed, the record is not held to the tile's raw length. Length and
             // capacity are equal, so the record is not taken for one longer than its slot, and
             // together with an offset of at least 92 the slot's end no longer fits in 32 bits.
             Put32(f, t + 12, 1);
             Put32(f, t + 8, 0x7FFFFFF0);
             Put32(f, t + 4, 0x7FFFFFF0);
         },
         IDS_FILE_BAD_DATA, 0},
        {"overlapping slots",
         [](auto& f, size_t, size_t t) { Put32(f, t + 36 + 16, Get32(f, t + 16) + 100); }, IDS_FILE_BAD_DATA,
         0},
        {"slot over the table",
         [](auto& f, size_t, size_t t) { Put32(f, t + 8, Get32(f, t + 8) + 2 * 262144); }, IDS_FILE_BAD_DATA,
         0},
        {"mask count differs from the block", [](auto& f, size_t d, size_t) { Put32(f, d + 5 * 28 + 4, 3); },
         IDS_FILE_BAD_DATA, IDS_FILE_BAD_DATA},
        {"mask list past the end",
         [](auto& f, size_t d, size_t) { Put32(f, d + 5 * 28 + 8, int32_t(f.size()) - 10); },
         IDS_FILE_BAD_DATA, IDS_FILE_BAD_DATA},
        {"block counts a list without its entry",
         [](auto& f, size_t d, size_t) { Put32(f, d + 5 * 28, 12345); }, IDS_FILE_BAD_DATA, 0},
        {"palette past the end",
         [](auto& f, size_t d, size_t) { Put32(f, d + 7 * 28 + 8, int32_t(f.size()) - 8); },
         IDS_FILE_BAD_DATA, IDS_FILE_BAD_DATA},
        {"preview larger than the image's", [](auto& f, size_t d, size_t) { Put32(f, d + 8 * 28 + 12, 481); },
         IDS_FILE_BAD_DATA, 0},
        {"preview count differs", [](auto& f, size_t d, size_t) { Put32(f, d + 8 * 28 + 4, 1000); },
         IDS_FILE_BAD_DATA, 0},
        {"preview of other bits is ignored", [](auto& f, size_t d, size_t) { Put32(f, d + 8 * 28 + 20, 24); },
         0, 0},
        {"zero-length record reads as new", [](auto& f, size_t, size_t t) { Put32(f, t + 4, 0); }, 0, 0},
        {"record longer than its slot reads as new",
         [](auto& f, size_t, size_t t) { Put32(f, t + 8, Get32(f, t + 4) - 1); }, 0, 0},
        {"thumbnail past the end",
         [](auto& f, size_t d, size_t) { Put32(f, d + 3 * 28 + 8, int32_t(f.size())); }, 0, 0},
    };
    const std::vector<int> tags = {40002, 40008, 40003, 40001, 40004, 40005, 40006, 320, 40007};
    for (int e = 0; e < int(tags.size()); ++e) {
        // The cases address entries by position, such as 5 for the first mask list and 7 for the
        // palette. If the saved order changed, they would damage something else, so the test stops
        // here.
        ASSERT_EQ(Get32(good, dir0 + 28 * size_t(e)), tags[size_t(e)]);
    }
    for (const Damage& c : cases) {
        std::vector<uint8_t> file = good;
        c.mutate(file, dir0, table0);
        WriteBytes(path, file);
        int load = 0;
        // Refusals of damaged data are thrown as an int id. Other exceptions are not caught and
        // fail the test.
        try {
            CRasterImage image;
            image.LoadFromFile(path);
            // Whatever loads reads every pixel without fault.
            uint32_t v = 0;
            // Column 1099 is the last one. A step of 97 leaves 1 when divided by 4, so successive
            // rows pass through all four row phases and reach tiles in both bands.
            for (int y = 0; y < image.GetHeight(); y += 97) {
                image.GetPixel(v, 1099, y);
            }
        } catch (int id) {
            load = id;
        }
        EXPECT_EQ(load, c.load) << c.what;
        int info = 0;
        try {
            // The loaded image ended with its try block and released the file, which ReadInfo
            // needs to open it.
            CImageFile codec;
            codec.ReadInfo(path, 0);
        } catch (int id) {
            info = id;
        }
        EXPECT_EQ(info, c.info) << c.what;
    }
}

} // namespace
} // namespace corvale::test

namespace corvale::test {
namespace {

// Free space of a file: the gaps between what is in use, first fit, then the
// end; never the tail past the last byte in use, never a byte in use.
TEST(CvfSpaceTest, FirstFitInTheGapsThenTheEnd)
{
    // In use: header, [100, 200), [150, 260) overlapping, [400, 500); file of 600 bytes.
    CvfSpace space({{100, 200}, {400, 500}, {150, 260}}, 600);
    // The header is in use although the list doesn't name it. The ranges come unsorted and [100,
    // 200) and [150, 260) count as one, so the first gap is 92 to 100, which 8 bytes fill exactly.
    EXPECT_EQ(space.Allocate(8), 92);    // between the header and 100
    EXPECT_EQ(space.Allocate(100), 260); // the gap 260..400 holds it
    EXPECT_EQ(space.Allocate(40), 360);  // what is left of that gap
    // The 100 bytes from 500 to 600 would hold the request but lie behind the last range in use,
    // so they are not offered. The next request starts at 610, since the end moves with each
    // allocation.
    EXPECT_EQ(space.Allocate(10), 600);  // no gap holds it: the end
    EXPECT_EQ(space.Allocate(1), 610);
    // Something named past the end of the file is never handed out.
    CvfSpace cut({{92, 1000}}, 500);
    // The end is the larger of the file size and the last named byte, here 1000 rather than 500.
    EXPECT_EQ(cut.Allocate(4), 1000);
}

} // namespace
} // namespace corvale::test
