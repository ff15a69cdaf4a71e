// Model-based test: random pixel, span, column, packed and fill operations on
// images of every depth with small tiles under a budget of a few tiles, so
// that tiles keep moving between memory, the swap file and their packed form.
// After each step every pixel and the preview must match a plain array.
#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/TileRle.h"
#include "platform/Exceptions.h"
#include "raster_fixture.h"

namespace corvale::test {
namespace {

// Arguments of AllocateTiles in its own order; the tile sizes are far below the defaults, so that
// even small images have many tiles.
struct Layout {
    int width, height, bits, interleave, tileWidth, tileHeight;
};

// The value a pixel reads as before its first write. The model starts from it, so it must agree
// with what the image serves for tiles that hold no bytes.
uint32_t Blank(int bits)
{
    return bits == 1 ? 0 : bits == 8 ? 0xFF : 0xFFFFFF;
}

// What an image keeps of a value written to it: at one bit any nonzero value becomes 1, not its
// low bit, so 2 gives 1; at 8 bits 0x1234 gives 0x34.
uint32_t Stored(int bits, uint32_t value)
{
    return bits == 1 ? (value != 0) : bits == 8 ? (value & 0xFF) : (value & 0xFFFFFF);
}

// The image and the plain array that shadows it.
struct Shadowed {
    std::unique_ptr<CRasterImage> image;
    int width = 0, height = 0, bits = 0;
    // One entry per pixel, row after row, already reduced as by Stored(); 24-bit values have blue
    // in the low byte.
    std::vector<uint32_t> pixels;

    // Starts over with a new image and a blank model, so anything the old image held is gone from
    // both.
    void Allocate(const Layout& l)
    {
        image = std::make_unique<CRasterImage>();
        image->AllocateTiles(l.width, l.height, l.bits, l.interleave, l.tileWidth, l.tileHeight);
        width = l.width;
        height = l.height;
        bits = l.bits;
        pixels.assign(size_t(width) * size_t(height), Blank(bits));
    }
    uint32_t& At(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The tiled file an image was loaded from, held in memory.
class MemoryTileFile : public ITileReader {
public:
    void ReadTileBytes(uint64_t offset, void* buffer, size_t count) override
    {
        // Comparing count with what is left avoids offset + count, which could wrap around; the
        // first test keeps the subtraction from going below zero.
        if (offset > m_bytes.size() || count > m_bytes.size() - offset)
            throw CFileException(CFileException::endOfFile, "memory.cvf");
        std::memcpy(buffer, m_bytes.data() + offset, count);
    }
    void FreeBuffers() override {}
    // Public because AllocateFromSource fills it after the reader has been handed to the image.
    std::vector<uint8_t> m_bytes;
};

// The raw bytes of tile (t, c) from the model, by the layout rules.
std::vector<uint8_t> TileBytesOf(Shadowed& s, int t, int c)
{
    CRasterImage& image = *s.image;
    const int d = image.GetRowInterleave(), tw = image.GetTileWidth(), th = image.GetTileHeight();
    // t % d is the tile row's place within its band and t / d the band. With d = 3 and th = 2,
    // tile row 7 starts at 1 + 3 * 2 * 2 = 13 and holds rows 13 and 16.
    const int firstRow = t % d + d * (t / d) * th;
    const int tileWidth = std::min(tw, s.width - c * tw);
    const int stride = (s.bits * tileWidth + 31) / 32 * 4;
    int rows = 0;
    // Tile rows of the last band may hold fewer than th rows, as the image ends within them.
    while (rows < th && firstRow + rows * d < s.height)
        ++rows;
    // Zeroed because the one-bit case only ORs bits in, and so that the padding has a fixed value.
    std::vector<uint8_t> bytes(size_t(stride) * size_t(rows), 0);
    for (int k = 0; k < rows; ++k) {
        uint8_t* row = bytes.data() + size_t(k) * size_t(stride);
        for (int i = 0; i < tileWidth; ++i) {
            const uint32_t v = s.At(c * tw + i, firstRow + k * d);
            // The leftmost pixel goes to the top bit of its byte; v is 0 or 1 here, so no other
            // bit is touched.
            if (s.bits == 1)
                row[i / 8] |= uint8_t(v << (7 - i % 8));
            else if (s.bits == 8)
                row[i] = uint8_t(v);
            else
                for (int b = 0; b < 3; ++b)
                    row[3 * i + b] = uint8_t(v >> (8 * b));
        }
    }
    return bytes;
}

// An image whose tiles all have a copy in its tiled file, every other one packed.
void AllocateFromSource(Shadowed& s, const Layout& l, std::mt19937& random)
{
    s.Allocate(l);
    // Runs of 1 to 9 equal pixels give the packed form both repeats and changing values to encode.
    for (size_t i = 0; i < s.pixels.size();) {
        const size_t run = std::min(s.pixels.size() - i, size_t(random() % 9 + 1));
        std::fill_n(s.pixels.begin() + long(i), run, Stored(l.bits, uint32_t(random())));
        i += run;
    }
    CRasterImage& image = *s.image;
    // Installed first, as a loader does: a new reader drops tiles that point into the old one.
    image.SetReader(std::make_unique<MemoryTileFile>());
    // The image owns the reader; this pointer is borrowed and good only while the image keeps it.
    auto* file = static_cast<MemoryTileFile*>(image.m_pReader.get());
    for (int t = 0; t < image.GetTileRows(); ++t) {
        for (int c = 0; c < image.GetTilesAcross(); ++c) {
            std::vector<uint8_t> bytes = TileBytesOf(s, t, c);
            CRasterTile& tile = image.GetTile(t * image.GetTilesAcross() + c);
            // Packed and raw tiles alternate like a chessboard, so both kinds are read from the
            // file.
            const bool packed = (t + c) % 2 == 0;
            if (packed) {
                // With no output buffer the encoder only returns the length needed; the second
                // call then writes into a buffer of that size.
                std::vector<uint8_t> code(RleEncodeBytes(bytes.data(), bytes.size(), l.bits, nullptr));
                RleEncodeBytes(bytes.data(), bytes.size(), l.bits, code.data());
                bytes = code;
            }
            tile.m_nFlags = TILE_IN_SOURCE | (packed ? TILE_SOURCE_PACKED : 0);
            // Taken before the tile's bytes are appended, so it is the position where they will
            // start.
            tile.m_nSourceOffset = int64_t(file->m_bytes.size());
            tile.m_nSourceLength = int(bytes.size());
            tile.m_nSourceCapacity = std::max(int(bytes.size()), tile.m_nRawSize);
            file->m_bytes.insert(file->m_bytes.end(), bytes.begin(), bytes.end());
        }
    }
    // The stored preview of such a file: sampled from the same pixels.
    ImagePreview& preview = *image.GetPreview();
    // The pixels entered through the file and not through a write, so the preview is still blank
    // from Allocate and has to be filled here for CheckPreview to match.
    for (int j = 0; j < preview.m_nHeight; ++j)
        for (int i = 0; i < preview.m_nWidth; ++i) {
            const uint32_t v = s.At(int(int64_t(i) * s.width / preview.m_nWidth),
                                    int(int64_t(j) * s.height / preview.m_nHeight));
            for (int b = 0; b < (l.bits == 24 ? 3 : 1); ++b)
                preview.Row(j)[(l.bits == 24 ? 3 * i : i) + b] = uint8_t(v >> (8 * b));
        }
}

class RasterStress : public CacheTest {
protected:
    // Budget in bytes for raw and packed tiles together. The largest tile in the layouts below, 4
    // x 16 at 8 bits, takes 64 bytes, so only a handful fit at once.
    static constexpr uint64_t kLimit = 600;

    // The fixed seed repeats the same run with a given standard library; the distributions may
    // draw differently in another. Adding or removing a draw shifts every later step.
    std::mt19937 m_random{20261218};

    // Both ends are included, so Uniform(0, 13) has 14 outcomes.
    int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    uint32_t Word() { return uint32_t(m_random()); }
    // Row-format bytes of a 1-bit image: mostly 0 and 1, sometimes other set bytes.
    uint8_t OneBitByte()
    {
        const int r = Uniform(0, 9);
        return r < 5 ? 0 : r < 8 ? 1 : uint8_t(Uniform(2, 255));
    }

    void Step(Shadowed& s);
    void CheckPixels(Shadowed& s);
    void CheckPreview(Shadowed& s);
    void CheckTileBytes(Shadowed& s);
    void CheckCache(std::vector<Shadowed>& images);
};

// Applies one random operation to the image and the same change to the model, or compares a read
// with the model. An operation that does not suit the depth leaves both alone. Failed checks
// return from here at once, and the caller has to notice.
void RasterStress::Step(Shadowed& s)
{
    CRasterImage& image = *s.image;
    const int w = s.width, h = s.height, bits = s.bits;
    const int bytesPerPixel = bits == 24 ? 3 : 1;
    const int y = Uniform(0, h - 1);
    const int x = Uniform(0, w - 1);
    // Spans never pass the image's edge but may be empty, and an empty span must change nothing.
    const int rowCount = Uniform(0, w - x);
    const int columnCount = Uniform(0, h - y);
    switch (Uniform(0, 13)) {
    case 0: {
        // The random shift makes small values and 0 common; unshifted words would almost never be
        // 0, leaving one-bit pixels nearly always 1.
        const uint32_t v = Word() >> Uniform(0, 31);
        image.PutPixel(v, x, y);
        s.At(x, y) = Stored(bits, v);
        break;
    }
    case 1: {
        // 2 is included because a nonzero value other than 1 must still be stored as 1.
        const uint32_t v = bits == 1 ? uint32_t(Uniform(0, 2)) : Word();
        image.FillRowSpan(v, y, x, rowCount);
        for (int k = 0; k < rowCount; ++k)
            s.At(x + k, y) = Stored(bits, v);
        break;
    }
    case 2: {
        const uint32_t v = bits == 1 ? uint32_t(Uniform(0, 2)) : Word();
        image.FillColumnSpan(v, x, y, columnCount);
        for (int k = 0; k < columnCount; ++k)
            s.At(x, y + k) = Stored(bits, v);
        break;
    }
    case 3:
    case 4: {
        // The extra byte keeps the buffer from being empty when the span is.
        std::vector<uint8_t> buffer(size_t(rowCount * bytesPerPixel) + 1);
        for (uint8_t& b : buffer)
            b = bits == 1 ? OneBitByte() : uint8_t(Uniform(0, 3) == 0 ? 0xFF : Word());
        image.PutRowSpan(buffer.data(), y, x, rowCount);
        for (int k = 0; k < rowCount; ++k) {
            const uint8_t* p = buffer.data() + k * bytesPerPixel;
            s.At(x + k, y) = bits == 1   ? (p[0] != 0)
                             : bits == 8 ? p[0]
                                         : Stored(24, p[0] | p[1] << 8 | p[2] << 16);
        }
        break;
    }
    case 5: {
        std::vector<uint8_t> buffer(size_t(columnCount * bytesPerPixel) + 1);
        for (uint8_t& b : buffer)
            b = bits == 1 ? OneBitByte() : uint8_t(Word());
        image.PutColumnSpan(buffer.data(), x, y, columnCount);
        for (int k = 0; k < columnCount; ++k) {
            const uint8_t* p = buffer.data() + k * bytesPerPixel;
            s.At(x, y + k) = bits == 1   ? (p[0] != 0)
                             : bits == 8 ? p[0]
                                         : Stored(24, p[0] | p[1] << 8 | p[2] << 16);
        }
        break;
    }
    case 6: {
        if (bits != 1)
            break;
        // Rounded up to whole bytes: 10 pixels need (10 + 7) / 8 = 2, and one more is spare.
        std::vector<uint8_t> buffer(size_t(rowCount + 7) / 8 + 1);
        for (uint8_t& b : buffer)
            b = uint8_t(Word());
        image.PutPackedRowSpan(buffer.data(), y, x, rowCount);
        // Bits count from the top of the first byte whatever x is, so at most positions the image
        // has to shift them into place.
        for (int k = 0; k < rowCount; ++k)
            s.At(x + k, y) = (buffer[size_t(k / 8)] >> (7 - k % 8)) & 1;
        break;
    }
    case 7: { // packed reads write the span's bits and no other
        if (bits != 1)
            break;
        const bool row = Uniform(0, 1);
        const int n = row ? rowCount : columnCount;
        std::vector<uint8_t> buffer(size_t(n + 7) / 8 + 2);
        for (uint8_t& b : buffer)
            b = uint8_t(Word());
        const std::vector<uint8_t> before = buffer;
        if (row)
            image.GetPackedRowSpan(buffer.data(), y, x, n);
        else
            image.GetPackedColumnSpan(buffer.data(), x, y, n);
        // Runs past the span to the buffer's end: for n = 10 the buffer has 4 bytes, and bits 10
        // to 31 must still hold their random start values.
        for (int k = 0; k < int(buffer.size()) * 8; ++k) {
            const int bit = (buffer[size_t(k / 8)] >> (7 - k % 8)) & 1;
            const int expected = k >= n ? (before[size_t(k / 8)] >> (7 - k % 8)) & 1
                                        : int(row ? s.At(x + k, y) : s.At(x, y + k));
            ASSERT_EQ(bit, expected) << "bit " << k << " of " << n;
        }
        break;
    }
    case 8: {
        std::vector<uint8_t> buffer(size_t(columnCount * bytesPerPixel) + 3, 0xA5);
        image.GetColumnSpan(buffer.data(), x, y, columnCount);
        for (int k = 0; k < columnCount; ++k) {
            const uint8_t* p = buffer.data() + k * bytesPerPixel;
            ASSERT_EQ(bits == 24 ? uint32_t(p[0] | p[1] << 8 | p[2] << 16) : p[0], s.At(x, y + k));
        }
        // The byte just after the span keeps its filler, so the read did not write one too many.
        ASSERT_EQ(buffer[size_t(columnCount * bytesPerPixel)], 0xA5);
        break;
    }
    case 9: {
        uint32_t v = 0;
        ASSERT_EQ(image.GetPixel(v, x, y), s.At(x, y));
        uint32_t colour = 0;
        image.GetPixelColor(colour, x, y);
        if (bits == 24) {
            ASSERT_EQ(colour, s.At(x, y));
        } else {
            // Below 24 bits the colour comes from the palette entry the stored value selects, its
            // reserved byte on top.
            const RGBQUAD& e = image.m_pPalette[s.At(x, y)];
            ASSERT_EQ(colour, uint32_t(e.rgbBlue | e.rgbGreen << 8 | e.rgbRed << 16 | e.rgbReserved << 24));
        }
        break;
    }
    case 10: { // hold a resident tile packed
        const int t = Uniform(0, image.GetTileCount() - 1);
        if (image.GetTile(t).m_nFlags & TILE_RESIDENT)
            theTileCache.CompressTile(&image.GetTile(t));
        break;
    }
    case 11: { // bytes as held, from wherever they are
        CRasterTile& tile = image.GetTile(Uniform(0, image.GetTileCount() - 1));
        // Noted before PeekTile, so that the expectation does not rest on flags the call may
        // change. A tile with none of the three has never been stored and must give null.
        const bool stored = tile.m_nFlags & (TILE_RESIDENT | TILE_IN_SWAP | TILE_IN_SOURCE);
        const uint8_t* held = image.PeekTile(&tile);
        ASSERT_EQ(held != nullptr, stored);
        break;
    }
    case 12: { // a copy (default tiles, small enough here for 1 bit) takes the image's place
        if (bits != 1 || Uniform(0, 9) != 0)
            break;
        auto copy = std::make_unique<CRasterImage>(image, 0);
        // Destroys the old image, so the reference above must not be used after this. The model
        // stays as it is, since the copy has the same pixels.
        s.image = std::move(copy);
        break;
    }
    default: {
        std::vector<uint8_t> buffer(size_t(w * bytesPerPixel));
        image.GetRow(buffer.data(), y);
        image.PutRow(buffer.data(), y); // same values: changes flags only
        break;
    }
    }
}

// Reads through GetRow, which needs the tiles' bytes, so checking one image can itself push out
// tiles of the others.
void RasterStress::CheckPixels(Shadowed& s)
{
    const int bytesPerPixel = s.bits == 24 ? 3 : 1;
    std::vector<uint8_t> row(size_t(s.width * bytesPerPixel));
    for (int y = 0; y < s.height; ++y) {
        s.image->GetRow(row.data(), y);
        for (int x = 0; x < s.width; ++x) {
            const uint8_t* p = row.data() + x * bytesPerPixel;
            const uint32_t v = s.bits == 24 ? uint32_t(p[0] | p[1] << 8 | p[2] << 16) : p[0];
            ASSERT_EQ(v, s.At(x, y)) << "pixel " << x << "," << y;
        }
    }
}

// Preview pixel (i, j) shows image pixel (i * width / pw, j * height / ph).
void RasterStress::CheckPreview(Shadowed& s)
{
    const ImagePreview* preview = s.image->GetPreview();
    ASSERT_NE(preview, nullptr);
    for (int j = 0; j < preview->m_nHeight; ++j) {
        for (int i = 0; i < preview->m_nWidth; ++i) {
            // For the image 1000 wide, preview column 479 samples 479 * 1000 / 480 = 997; of its 7
            // rows, preview row 2 of 3 samples 2 * 7 / 3 = 4.
            const uint32_t v = s.At(int(int64_t(i) * s.width / preview->m_nWidth),
                                    int(int64_t(j) * s.height / preview->m_nHeight));
            const uint8_t* p = preview->Row(j) + (s.bits == 24 ? 3 * i : i);
            const uint32_t shown = s.bits == 24 ? uint32_t(p[0] | p[1] << 8 | p[2] << 16) : p[0];
            ASSERT_EQ(shown, v) << "preview " << i << "," << j;
        }
    }
}

// The tile bytes against the layout rules, computed here from the rules alone.
void RasterStress::CheckTileBytes(Shadowed& s)
{
    CRasterImage& image = *s.image;
    const int d = image.GetRowInterleave(), tw = image.GetTileWidth(), th = image.GetTileHeight();
    for (int t = 0; t < image.GetTileRows(); ++t) {
        const int firstRow = t % d + d * (t / d) * th;
        for (int c = 0; c < image.GetTilesAcross(); ++c) {
            CRasterTile& tile = image.GetTile(t * image.GetTilesAcross() + c);
            // The pointer is used up before the next LockTile, which may evict this tile under so
            // small a budget.
            const uint8_t* data = image.LockTile(&tile);
            const int tileWidth = std::min(tw, s.width - c * tw);
            const int stride = (s.bits * tileWidth + 31) / 32 * 4;
            // Checked first, because the row addresses below step by this stride.
            ASSERT_EQ(tile.m_nStride, stride);
            for (int k = 0; firstRow + k * d < s.height && k < th; ++k) {
                const uint8_t* row = data + k * stride;
                for (int i = 0; i < tileWidth; ++i) {
                    const uint32_t v =
                        s.bits == 1   ? uint32_t(row[i / 8] >> (7 - i % 8)) & 1
                        : s.bits == 8 ? row[i]
                                      : uint32_t(row[3 * i] | row[3 * i + 1] << 8 | row[3 * i + 2] << 16);
                    ASSERT_EQ(v, s.At(c * tw + i, firstRow + k * d)) << "tile " << t << "," << c;
                }
            }
        }
    }
}

void RasterStress::CheckCache(std::vector<Shadowed>& images)
{
    ASSERT_TRUE(RingIsSound());
    int resident = 0;
    for (Shadowed& s : images)
        for (int i = 0; i < s.image->GetTileCount(); ++i)
            resident += (s.image->GetTile(i).m_nFlags & TILE_RESIDENT) != 0;
    // The images passed in must be all that have tiles in the cache, or the two counts could not
    // agree.
    ASSERT_EQ(resident, theTileCache.GetResidentCount());
    // A lone resident tile is exempt, so one that exceeds the limit by itself does not fail.
    if (theTileCache.GetResidentCount() > 1) {
        ASSERT_LT(theTileCache.GetPackedBytes() + theTileCache.GetRawBytes(), kLimit);
    }
}

TEST_F(RasterStress, EveryOperationAgainstAPlainArray)
{
    // The small budget is set before any image is allocated.
    InitCache(kLimit, 0);
    const Layout layouts[] = {
        {61, 37, 1, 3, 16, 3},  // 4-byte rows
        {45, 29, 8, 2, 7, 4},   // last tile column one pixel wide
        {23, 31, 24, 4, 5, 2},  // stride 16: packed passes run across the padding
        {40, 9, 1, 1, 64, 2},   // one tile column
        {1000, 7, 1, 2, 64, 2}, // previews sample: 480 x 3
        {5, 700, 8, 3, 4, 16},  // 3 x 480
    };
    const Layout fromSource[] = {
        {37, 19, 8, 2, 8, 3},
        {19, 11, 24, 3, 4, 2},
        {70, 13, 1, 4, 40, 2},
    };
    // Blank images come first and file-backed ones after them; the index decides further down how
    // an image is renewed. The vector never grows, so references into it stay good.
    std::vector<Shadowed> images(std::size(layouts) + std::size(fromSource));
    for (size_t i = 0; i < std::size(layouts); ++i)
        images[i].Allocate(layouts[i]);
    for (size_t i = 0; i < std::size(fromSource); ++i)
        AllocateFromSource(images[std::size(layouts) + i], fromSource[i], m_random);

    for (int step = 0; step < 2500; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        Shadowed& s = images[size_t(Uniform(0, int(images.size()) - 1))];
        const size_t which = size_t(&s - images.data());
        // One chance in 401, about six times over the whole run.
        if (Uniform(0, 400) == 0) { // fresh storage: blank, or the file's tiles again
            if (which < std::size(layouts))
                s.Allocate(layouts[which]);
            else
                AllocateFromSource(s, fromSource[which - std::size(layouts)], m_random);
        }
        // A fatal check inside Step only leaves Step; this wrapper ends the test, so that no later
        // step runs on a model that no longer matches.
        ASSERT_NO_FATAL_FAILURE(Step(s));
        // The image stepped on at once, the others (whose tiles it evicted) often.
        for (Shadowed& each : images) {
            if (&each == &s || step % 8 == 0) {
                ASSERT_NO_FATAL_FAILURE(CheckPixels(each));
                ASSERT_NO_FATAL_FAILURE(CheckPreview(each));
            }
        }
        ASSERT_NO_FATAL_FAILURE(CheckCache(images));
        // At steps 99, 199 and so on up to 2499, 25 times in all; it locks each tile of each
        // image.
        if (step % 100 == 99) {
            for (Shadowed& each : images)
                ASSERT_NO_FATAL_FAILURE(CheckTileBytes(each));
        }
    }
    // Shows that the budget really forced tiles out to the swap file; otherwise the run would pass
    // without testing that path.
    EXPECT_GT(theTileCache.GetSwapWrites(), 500u);
}

} // namespace
} // namespace corvale::test
