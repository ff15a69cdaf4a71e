/*
 * Tests the TIFF directory reader, the layout calculation and the PackBits coder without touching
 * the disk. Directory tests describe a file as a list of tags, turn it into bytes with MakeTiff
 * and parse those through an in-memory source. Bad input shows up as a thrown int id, either while
 * the directory is read or later from CheckDecodable, which judges a directory that was read
 * successfully. The layout tests compare computed offsets with fixed numbers, and the PackBits
 * tests feed the decoder through callbacks that keep their own input position.
 */
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/formats/TiffDirectory.h"
#include "engine/formats/TiffLayout.h"
#include "engine/formats/TiffPackBits.h"

using namespace corvale;
using Bytes = std::vector<uint8_t>;

namespace {

// Serves reads from its own copy of the bytes. A read that runs over the end is shortened and not
// refused, so the parser sees a truncated file as a short count.
class CMemorySource : public ITiffByteSource {
public:
    explicit CMemorySource(Bytes bytes) : m_bytes(std::move(bytes)) {}
    uint64_t Length() const override { return m_bytes.size(); }
    size_t ReadAt(uint64_t offset, void* buffer, size_t count) override
    {
        // This test must precede the subtraction below, which is unsigned and would wrap for an
        // offset past the end. With 10 bytes, a read of 4 at offset 8 gives 2 and at offset 10
        // gives 0.
        if (offset >= m_bytes.size())
            return 0;
        const size_t n = std::min<size_t>(count, m_bytes.size() - offset);
        std::memcpy(buffer, m_bytes.data() + offset, n);
        return n;
    }

private:
    Bytes m_bytes;
};

struct Tag {
    uint16_t tag;
    uint16_t type; // 3 SHORT, 4 LONG, 5 RATIONAL (values in pairs), 7 UNDEFINED
    std::vector<uint32_t> values;
    // When not zero, this goes into the entry's count field while the stored values stay as they
    // are, so an entry can claim far more data than the file holds.
    uint32_t countOverride = 0;
};

// A naive TIFF writer: the header, one directory in the given order, then
// every value that does not fit its field.
Bytes MakeTiff(const std::vector<Tag>& tags, bool bigEndian, size_t padding = 64)
{
    Bytes out;
    // Grows the buffer with zeros as needed, so fields can be written in any order and gaps read
    // as zero. As a 2-byte value, 300 (0x012C) becomes 01 2C in big-endian order and 2C 01 in
    // little-endian.
    auto put = [&](size_t at, uint32_t v, int size) {
        if (out.size() < at + size)
            out.resize(at + size);
        for (int i = 0; i < size; ++i)
            out[at + i] = uint8_t(v >> (8 * (bigEndian ? size - 1 - i : i)));
    };
    out = {uint8_t(bigEndian ? 'M' : 'I'), uint8_t(bigEndian ? 'M' : 'I')};
    put(2, 42, 2);
    put(4, 8, 4);
    put(8, uint32_t(tags.size()), 2);
    // First byte behind the directory: header 8, entry count 2, 12 per entry and 4 for the
    // next-directory offset. Eight tags give 110.
    size_t extra = 8 + 2 + 12 * tags.size() + 4;
    for (size_t i = 0; i < tags.size(); ++i) {
        const Tag& t = tags[i];
        const size_t at = 10 + 12 * i;
        const int size = t.type == 3 ? 2 : 4;
        // A RATIONAL is two 32-bit numbers but counts as one value, so {600, 2} is written with
        // count 1.
        const uint32_t count =
            t.countOverride ? t.countOverride : uint32_t(t.type == 5 ? t.values.size() / 2 : t.values.size());
        put(at, t.tag, 2);
        put(at + 2, t.type, 2);
        put(at + 4, count, 4);
        size_t where = at + 8;
        // Up to 4 bytes stay in the entry itself, starting at its first byte; anything longer
        // moves to the extra area and the entry holds its offset. Two SHORTs stay, three move.
        if (t.values.size() * size > 4) {
            put(at + 8, uint32_t(extra), 4);
            where = extra;
            extra += t.values.size() * size;
        }
        for (size_t k = 0; k < t.values.size(); ++k)
            put(where + k * size, t.values[k], size);
    }
    // Extends the file past the next-directory offset, which is not written explicitly: its zero,
    // meaning no further directory, comes from the buffer's growth.
    put(extra, 0, 4);
    out.resize(out.size() + padding);
    return out;
}

// The smallest directory these tests treat as good: 8-bit grey, uncompressed, one strip holding
// all rows. Some tests pick entries by position, so the order here matters.
std::vector<Tag> GreyTags(uint32_t width, uint32_t height)
{
    return {{256, 4, {width}}, {257, 4, {height}}, {258, 3, {8}},      {259, 3, {1}},
            {262, 3, {1}},     {273, 4, {0}},      {278, 4, {height}}, {279, 4, {width * height}}};
}

// Returns 0 when reading succeeds. Only int ids are caught; another exception type escapes and
// fails the test.
int ErrorOf(const Bytes& file)
{
    CMemorySource source(file);
    try {
        ReadTiffDirectory(source);
    } catch (int id) {
        return id;
    }
    return 0;
}

// The source is gone once this returns, so callers work only with what the directory took from it
// during the read.
TiffDirectory Read(const Bytes& file)
{
    CMemorySource source(file);
    return ReadTiffDirectory(source);
}

// Replaces in place and keeps the order. A tag that is not in the list is not added; callers use
// push_back for that.
std::vector<Tag> With(std::vector<Tag> tags, Tag replacement)
{
    for (auto& t : tags)
        if (t.tag == replacement.tag)
            t = replacement;
    return tags;
}

} // namespace

// A missed swap would be obvious in the width: 300 stored as a LONG would read as 0x2C010000.
TEST(TiffDirectory, BothByteOrdersGiveTheSameFacts)
{
    auto tags = GreyTags(300, 7);
    tags.push_back({282, 5, {600, 2}});
    tags.push_back({kTiffTrailerTag, 7, {1, 2, 3, 4, 5, 6}});
    for (bool be : {false, true}) {
        const TiffDirectory d = Read(MakeTiff(tags, be));
        EXPECT_EQ(d.bigEndian, be);
        EXPECT_EQ(d.width, 300u);
        EXPECT_EQ(d.height, 7u);
        EXPECT_EQ(d.bits, 8);
        EXPECT_EQ(d.resolution, 300); // 600 / 2
        EXPECT_TRUE(d.hasTrailer);
        EXPECT_EQ(d.trailerCount, 6u);
        EXPECT_FALSE(d.tiled);
        EXPECT_NO_THROW(d.CheckDecodable());
    }
}

// In these cases 57367 stands for a header that is not TIFF, 57368 for a directory with impossible
// counts, sizes or offsets, and 57369 for a sample layout that is not supported.
TEST(TiffDirectory, RefusalsCarryTheirIds)
{
    const auto grey = GreyTags(4, 4);
    std::vector<Tag> many = grey;
    while (many.size() < 200)
        many.push_back({65000, 3, {0}});
    Bytes notTiff = MakeTiff(grey, false);
    notTiff[0] = 'X';
    const struct {
        const char* what;
        Bytes file;
        int id;
    } cases[] = {
        {"foreign byte order", notTiff, 57367},
        {"shorter than 8 bytes", Bytes{'I', 'I', 42, 0, 8}, 57367},
        {"three entries", MakeTiff({grey[0], grey[1], grey[2]}, false), 57368},
        {"200 entries", MakeTiff(many, false), 57368},
        {"directory beyond the end", Bytes{'I', 'I', 42, 0, 0xFF, 0xFF, 0, 0, 0, 0}, 57368},
        {"BitsPerSample 8,8,8,8", MakeTiff(With(grey, {258, 3, {8, 8, 8, 8}}), false), 57369},
        {"BitsPerSample 16", MakeTiff(With(grey, {258, 3, {16}}), false), 57369},
        {"BitsPerSample 4", MakeTiff(With(grey, {258, 3, {4}}), false), 57369},
        {"unequal samples", MakeTiff(With(grey, {258, 3, {8, 8, 16}}), false), 57369},
        {"16-bit samples, 3 per pixel", MakeTiff(With(grey, {258, 3, {16, 16, 16}}), true), 57369},
        {"width 0", MakeTiff(With(grey, {256, 4, {0}}), false), 57368},
        {"height past 2^31 - 1", MakeTiff(With(grey, {257, 4, {0x80000000u}}), false), 57368},
        {"strip offsets outside the file", MakeTiff(With(grey, {273, 4, {0, 0}, 100000}), false), 57368},
        {"colour map outside the file",
         [&] {
             auto t = grey;
             // The map claims 768 SHORTs, 1536 bytes. Cut to three values it still exceeds 4
             // bytes, so MakeTiff stores an offset: 122 in a file of 132 bytes, with a claimed end
             // at 1658.
             t.push_back({320, 3, {0}, 768});
             t.back().values.resize(3); // the field points past the end
             return MakeTiff(t, false, 0);
         }(),
         57368},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(c.file), c.id) << c.what;
}

TEST(TiffDirectory, SampleLayoutsGiveDepthAndOrientation)
{
    // Missing SamplesPerPixel is made up for by the number of BitsPerSample values, and a single
    // BitsPerSample value applies to every sample: both {8, 8, 8} with no entry and {8} with 3
    // samples give 24 bits.
    const struct {
        std::vector<uint32_t> bitsPerSample;
        uint32_t samples; // 0: no SamplesPerPixel entry
        uint32_t photometric;
        uint32_t planarConfig;
        int bits;
        bool invert;
        bool planar;
    } cases[] = {
        {{1}, 1, 0, 1, 1, false, false}, // WhiteIsZero: a set bit is ink as stored
        {{1}, 1, 1, 1, 1, true, false},  // BlackIsZero: inverted
        {{8}, 1, 0, 1, 8, true, false},  // descending grey ramp
        {{8}, 1, 1, 2, 8, false, false}, // one sample: always chunky
        {{8, 8, 8}, 3, 2, 2, 24, false, true}, {{8, 8, 8}, 0, 2, 1, 24, false, false},
        {{8}, 3, 2, 1, 24, false, false},
    };
    for (const auto& c : cases) {
        // Photometric before BitsPerSample: interpreted only once every entry is in.
        std::vector<Tag> tags = {{262, 3, {c.photometric}}, {256, 4, {9}},      {257, 4, {2}},
                                 {258, 3, c.bitsPerSample}, {273, 4, {0, 100}}, {278, 4, {1}},
                                 {284, 3, {c.planarConfig}}};
        if (c.samples)
            tags.push_back({277, 3, {c.samples}});
        // Big-endian order also checks that a SHORT is read as two bytes: 3 is stored as 00 03 00
        // 00, which would be 196608 if taken as a LONG.
        const TiffDirectory d = Read(MakeTiff(tags, true));
        EXPECT_EQ(d.bits, c.bits);
        EXPECT_EQ(d.invert, c.invert) << "photometric " << c.photometric << " bits " << c.bits;
        EXPECT_EQ(d.planar, c.planar);
    }
}

TEST(TiffDirectory, ReadableButNotDecodable)
{
    const auto grey = GreyTags(5, 5);
    auto tiled = grey;
    // Index 5 is tag 273 only because of the order in GreyTags.
    tiled.erase(tiled.begin() + 5); // no StripOffsets
    auto withTiles = grey;
    // The strip entries remain, so the tile tag alone has to cause the refusal.
    withTiles.push_back({322, 3, {16}});
    auto fillOrder = grey;
    fillOrder.push_back({266, 3, {2}});
    auto fewStrips = With(grey, {278, 4, {2}}); // 3 strips needed, 1 given
    const struct {
        const char* what;
        Bytes file;
        int id;
    } cases[] = {
        {"LZW", MakeTiff(With(grey, {259, 3, {5}}), false), 57369},
        {"Deflate", MakeTiff(With(grey, {259, 3, {8}}), true), 57369},
        {"no strips", MakeTiff(tiled, false), 57369},
        {"tile tags", MakeTiff(withTiles, false), 57369},
        {"FillOrder 2", MakeTiff(fillOrder, false), 57369},
        {"too few strips", MakeTiff(fewStrips, false), 57368},
    };
    for (const auto& c : cases) {
        const TiffDirectory d = Read(c.file);
        EXPECT_EQ(d.width, 5u) << c.what;
        EXPECT_EQ(d.bits, 8) << c.what;
        int id = 0;
        try {
            d.CheckDecodable();
        } catch (int e) {
            id = e;
        }
        EXPECT_EQ(id, c.id) << c.what;
    }
    // PackBits (32773) is the one compressed form here that must pass.
    EXPECT_NO_THROW(Read(MakeTiff(With(grey, {259, 3, {32773}}), false)).CheckDecodable());
}

TEST(TiffDirectory, ColourMapRuleAfterByteSwapping)
{
    std::vector<uint32_t> scaled257(768), scaled256(768);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) {
            const uint32_t v = (i + 40 * c) & 0xFF;
            // The map holds all reds, then all greens, then all blues. Value 10 is 0x0A0A in this
            // scaling and 0x0A00 in the other, and both must come back as 10. Only the second
            // exposes a missing byte swap, since 0x0A0A reads the same either way round.
            scaled257[256 * c + i] = v * 257;
            scaled256[256 * c + i] = v << 8;
        }
    for (bool be : {false, true})
        for (const auto* map : {&scaled257, &scaled256}) {
            auto tags = With(GreyTags(2, 2), {262, 3, {3}});
            tags.push_back({320, 3, *map});
            const TiffDirectory d = Read(MakeTiff(tags, be));
            ASSERT_TRUE(d.hasColorMap);
            for (int i : {0, 10, 200, 255}) {
                const auto rgb = d.ColorMapEntry(i);
                EXPECT_EQ(rgb[0], i & 0xFF);
                EXPECT_EQ(rgb[1], (i + 40) & 0xFF);
                EXPECT_EQ(rgb[2], (i + 80) & 0xFF) << (be ? "MM" : "II");
            }
        }
}

TEST(TiffLayout, ReferenceValues)
{
    // The expected numbers follow from each other. A row of 1000 bytes fits 30 times into 30720,
    // giving 4 strips for 100 rows, while a 60000-byte row still gets a strip of its own. With 17
    // entries the directory ends at 8 + 2 + 204 + 4 = 218, two 8-byte resolutions lead to 234, and
    // the colour map's 1536 bytes to 1770. Four strips need 32 bytes of tables, hence 1802; a
    // single strip needs none, as its offset and size fit their entries.
    const struct {
        uint32_t width, height;
        int bits;
        bool colorMap, trailer;
        uint32_t rowBytes, rowsPerStrip;
        uint64_t strips;
        uint32_t entries;
        uint64_t xres, values, stripTables, firstStrip;
    } cases[] = {
        {1000, 100, 8, true, true, 1000, 30, 4, 17, 218, 234, 1770, 1802},
        {1000, 100, 8, false, false, 1000, 30, 4, 15, 194, 210, 210, 242},
        {20000, 5, 24, false, true, 60000, 1, 5, 16, 206, 222, 228, 268},
        {300, 30, 24, false, true, 900, 34, 1, 16, 206, 222, 228, 228},
        {240, 2048, 1, false, false, 30, 1024, 2, 15, 194, 210, 210, 226},
        {33, 1, 1, false, false, 5, 6144, 1, 15, 194, 210, 210, 210},
    };
    for (const auto& c : cases) {
        const TiffLayout t = MakeTiffLayout(c.width, c.height, c.bits, c.colorMap, c.trailer);
        EXPECT_EQ(t.rowBytes, c.rowBytes);
        EXPECT_EQ(t.rowsPerStrip, c.rowsPerStrip);
        EXPECT_EQ(t.strips, c.strips);
        EXPECT_EQ(t.entries, c.entries);
        EXPECT_EQ(t.xResolution, c.xres);
        EXPECT_EQ(t.yResolution, c.xres + 8);
        EXPECT_EQ(t.values, c.values);
        EXPECT_EQ(t.stripTables, c.stripTables);
        EXPECT_EQ(t.firstStrip, c.firstStrip) << c.width << " x " << c.height << " x " << c.bits;
    }
    const TiffLayout t = MakeTiffLayout(1000, 100, 8, false, false);
    EXPECT_EQ(t.StripRows(0, 100), 30u);
    // The last strip holds what remains: 100 - 3 * 30.
    EXPECT_EQ(t.StripRows(3, 100), 10u);
}

TEST(TiffPackBits, RunsLiteralsAndRowEnds)
{
    // Row 1 (4 bytes): a literal of 6 is consumed whole, its last 2 dropped;
    // row 2 (4 bytes): a no-op, a repeat of 5 cut at 4.
    const Bytes coded = {0x05, 1, 2, 3, 4, 5, 6, 0x80, 0xFC, 9};
    // The position outlives each call, so a row begins at the code following the one that ended
    // the row before.
    size_t pos = 0;
    // End of input is -1, which no byte value can equal.
    auto next = [&]() { return pos < coded.size() ? int(coded[pos++]) : -1; };
    uint8_t row[4];
    auto put = [&](size_t i, uint8_t v) { row[i] = v; };
    DecodePackBits(next, put, 4);
    EXPECT_EQ(Bytes(row, row + 4), (Bytes{1, 2, 3, 4}));
    DecodePackBits(next, put, 4);
    EXPECT_EQ(Bytes(row, row + 4), (Bytes{9, 9, 9, 9}));
    EXPECT_EQ(pos, coded.size());
    // Running out of input ends the row where it stands.
    EXPECT_EQ(DecodePackBits(next, put, 4), 0u);
    // The second 0x02 is data, the third byte of the first literal. The final 1 then announces two
    // literals with no input left, so the row stops at 3.
    const Bytes cut = {0x02, 7, 8, 0x02, 1};
    pos = 0;
    auto nextCut = [&]() { return pos < cut.size() ? int(cut[pos++]) : -1; };
    EXPECT_EQ(DecodePackBits(nextCut, put, 4), 3u);
    EXPECT_EQ(Bytes(row, row + 3), (Bytes{7, 8, 2}));
}

// The writer's run rules, byte for byte, and a round trip through the reader
// for rows of every mix of runs and literals.
TEST(TiffPackBits, WriterRunRules)
{
    // Even positions take 0 to 99 and odd ones 101 to 200 (0, 200, 1, 199, ...), so neighbours
    // never match and no repeat can form.
    auto distinct = [](size_t n) {
        Bytes b(n);
        for (size_t i = 0; i < n; ++i)
            b[i] = uint8_t(i % 2 ? 200 - i / 2 % 100 : i / 2 % 100);
        return b;
    };
    auto code = [](const Bytes& row) {
        // The encoder writes straight into this buffer, so it needs the worst-case size first and
        // is cut to the returned length afterwards.
        Bytes out(PackBitsWorstCase(row.size()));
        out.resize(EncodePackBits(row.data(), row.size(), out.data()));
        return out;
    };
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // These lengths straddle the 128-byte limit of a literal. A literal of n has the header n - 1
    // and a repeat of n has 257 - n, so 128 equal bytes start with 0x81 and 44 with 213. A pair
    // joins 126 literals to make exactly 128, but after 127 it would make 129 and becomes a
    // repeat.
    const Bytes d126 = distinct(126), d127 = distinct(127), d128 = distinct(128);
    const struct {
        const char* what;
        Bytes row, coded;
    } cases[] = {
        {"literal", {1, 2, 3}, {0x02, 1, 2, 3}},
        {"pair alone is a repeat", {5, 5}, {0xFF, 5}},
        {"pair after a literal joins it", {1, 5, 5}, {0x02, 1, 5, 5}},
        {"pair then a literal", {5, 5, 1}, {0xFF, 5, 0x00, 1}},
        {"three make a repeat", {1, 7, 7, 7, 2}, {0x00, 1, 0xFE, 7, 0x00, 2}},
        {"pair after 126 literals joins: 128", cat({d126, {9, 9}}), cat({{127}, d126, {9, 9}})},
        {"pair after 127 literals is a repeat", cat({d127, {9, 9}}), cat({{126}, d127, {0xFF, 9}})},
        {"129 literals: 128 and 1", cat({d128, {250}}), cat({{127}, d128, {0x00, 250}})},
        {"300 equal: 128, 128, 44", Bytes(300, 4), {0x81, 4, 0x81, 4, 213, 4}},
        {"129 equal: 128 and a single", Bytes(129, 4), {0x81, 4, 0x00, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(code(c.row), c.coded);
    }
    std::mt19937 random(5);
    for (int trial = 0; trial < 200; ++trial) {
        Bytes row;
        const size_t n = 1 + random() % 700;
        while (row.size() < n) {
            const size_t run = 1 + random() % (random() % 2 ? 3 : 200);
            // With only three values, adjacent pieces often merge into longer runs. The last piece
            // is cut so that the row has exactly n bytes.
            row.insert(row.end(), std::min(run, n - row.size()), uint8_t(random() % 3));
        }
        const Bytes coded = code(row);
        ASSERT_LE(coded.size(), PackBitsWorstCase(n));
        size_t pos = 0;
        Bytes back(n);
        EXPECT_EQ(DecodePackBits([&] { return pos < coded.size() ? int(coded[pos++]) : -1; },
                                 [&](size_t i, uint8_t v) { back[i] = v; }, n),
                  n);
        // The decoder must stop exactly at the end of the code; leftover bytes would be taken as
        // the start of the next row.
        EXPECT_EQ(pos, coded.size()) << "each row coded by itself";
        EXPECT_EQ(back, row);
    }
}
