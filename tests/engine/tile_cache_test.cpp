// The tile cache: run-length codes, slot runs, the budget, the swap file and
// the reading of tiles from an image's tiled file.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "engine/EngineHost.h"
#include "engine/TileRle.h"
#include "platform/Exceptions.h"
#include "platform/MemoryStatus.h"
#include "raster_fixture.h"

namespace corvale::test {
namespace {

constexpr uint64_t kMB = uint64_t(1) << 20;

// --- run-length codes -----------------------------------------------------------

// Reference decoder written from the description of the code, pass by pass.
std::vector<uint8_t> NaiveDecode(const std::vector<uint8_t>& code, size_t rawSize, int bits)
{
    std::vector<uint8_t> raw(rawSize, 0xEE);
    const size_t step = bits == 24 ? 3 : 1;
    size_t in = 0;
    for (size_t p = 0; p < step; ++p) {
        size_t at = p;
        while (at < rawSize) {
            const size_t n = size_t(code.at(in)) + 1;
            const uint8_t v = code.at(in + 1);
            in += 2;
            for (size_t i = 0; i < n; ++i, at += step)
                raw.at(at) = v;
        }
    }
    return raw;
}

TEST(TileRle, ExamplesAndReferenceRoundTrip)
{
    // 24 bits, 4 pixels of blue 1, green 2, red 3: three passes of one run each.
    const std::vector<uint8_t> pixels = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3};
    std::vector<uint8_t> code(RleWorstCase(pixels.size()), 0xAA);
    ASSERT_EQ(RleEncodeBytes(pixels.data(), pixels.size(), 24, code.data()), 8u);
    EXPECT_EQ((std::vector<uint8_t>(code.begin(), code.begin() + 6)),
              (std::vector<uint8_t>{3, 1, 3, 2, 3, 3}));

    std::vector<uint8_t> white(262144, 0xFF);
    EXPECT_EQ(RleEncodeBytes(white.data(), white.size(), 8, nullptr), 2048u);

    std::mt19937 random(7);
    for (int bits : {1, 8, 24}) {
        for (size_t rawSize : {size_t(4), size_t(16), size_t(1000), size_t(4096)}) {
            std::vector<uint8_t> raw(rawSize);
            for (size_t i = 0; i < rawSize;) { // runs of random length, some longer than 256
                const size_t run = std::min(rawSize - i, size_t(random() % 300 + 1));
                const uint8_t v = uint8_t(random() % 4);
                std::fill_n(raw.begin() + long(i), run, v);
                i += run;
            }
            const size_t size = RleEncodeBytes(raw.data(), rawSize, bits, nullptr);
            ASSERT_EQ(size % 4, 0u);
            ASSERT_LE(size, RleWorstCase(rawSize));
            std::vector<uint8_t> coded(size);
            ASSERT_EQ(RleEncodeBytes(raw.data(), rawSize, bits, coded.data()), size);
            EXPECT_EQ(NaiveDecode(coded, rawSize, bits), raw) << bits << " bits, " << rawSize;
            std::vector<uint8_t> back(rawSize, 0);
            RleDecodeBytes(coded.data(), coded.size(), bits, back.data(), rawSize);
            EXPECT_EQ(back, raw);
        }
    }
}

TEST(TileRle, DamagedCodeIsRefusedWithinItsBuffers)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> code;
        int bits;
        size_t rawSize;
    };
    const Case cases[] = {
        {"input ends before the tile is full", {3, 1}, 8, 8},
        {"odd byte at the end", {3, 1, 3}, 8, 8},
        {"run past the end of the tile", {8, 1}, 8, 8},
        {"run past the end of its pass", {3, 1, 3, 2, 3, 3}, 24, 9},
        {"nothing at all", {}, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Exactly sized buffers: the sanitizer build sees any read or write past them.
        auto input = std::make_unique<uint8_t[]>(std::max<size_t>(c.code.size(), 1));
        std::copy(c.code.begin(), c.code.end(), input.get());
        auto raw = std::make_unique<uint8_t[]>(c.rawSize);
        EXPECT_EQ(ThrownId([&] { RleDecodeBytes(input.get(), c.code.size(), c.bits, raw.get(), c.rawSize); }),
                  57368);
    }
}

// --- slots ------------------------------------------------------------------------

class TileCache : public CacheTest {};

TEST_F(TileCache, SlotRunsFirstFit)
{
    std::vector<SwapSlot>& table = theTileCache.SlotTable();
    table = {{1, 10}, {0, 0}, {1, 10}, {0, 0}, {0, 0}};
    EXPECT_EQ(theTileCache.AllocSlots(259200), 3);
    EXPECT_EQ(table.size(), 5u);
    EXPECT_EQ(table[3].used, 1);
    EXPECT_EQ(table[4].size, 259200);
    EXPECT_EQ(table[1].used, 0);

    table = {{1, 10}, {0, 0}, {1, 10}, {0, 0}};
    EXPECT_EQ(theTileCache.AllocSlots(259200), 3);
    ASSERT_EQ(table.size(), 5u); // a fifth entry was appended
    EXPECT_EQ(table[4].used, 1);

    CRasterTile tile; // freeing a run recorded with 259200 bytes frees two entries
    tile.m_nFirstSwapSlot = 3;
    tile.m_nFlags = TILE_IN_SWAP | TILE_SWAP_PACKED;
    theTileCache.FreeSlots(&tile);
    EXPECT_EQ(table[3].used, 0);
    EXPECT_EQ(table[4].used, 0);
    EXPECT_EQ(table[2].used, 1);
    EXPECT_EQ(tile.m_nFirstSwapSlot, -1);
    EXPECT_EQ(tile.m_nFlags, 0);
    EXPECT_EQ(theTileCache.AllocSlots(1), 1);
    table.clear();
}

// --- budget -----------------------------------------------------------------------

TEST_F(TileCache, MakeRoomEvictsLeastRecentlyUsedDownToTheReserve)
{
    InitCache(100 * kMB, 0);
    CRasterImage image;
    image.AllocateTiles(1024, 256 * 241, 8, 1, 0, 0); // tiles of 262144 bytes
    for (int t = 0; t < 240; ++t)                     // 60 MB resident
        image.PutPixel(1, 0, t * 256);
    ASSERT_EQ(theTileCache.GetRawBytes(), 60 * kMB);

    theTileCache.SetReserve(40 * kMB); // takes effect with the next tile made resident
    EXPECT_EQ(theTileCache.GetResidentCount(), 240);
    const uint64_t writes = theTileCache.GetSwapWrites();

    image.PutPixel(1, 0, 240 * 256);
    EXPECT_EQ(theTileCache.GetResidentCount(), 239); // two evicted, one added
    EXPECT_FALSE(image.GetTile(0).m_nFlags & TILE_RESIDENT);
    EXPECT_FALSE(image.GetTile(1).m_nFlags & TILE_RESIDENT);
    EXPECT_TRUE(image.GetTile(2).m_nFlags & TILE_RESIDENT);
    EXPECT_EQ(theTileCache.GetSwapWrites(), writes + 2);
    EXPECT_LT(theTileCache.GetRawBytes() + theTileCache.GetReserve(), 100 * kMB);
    EXPECT_TRUE(RingIsSound());

    // The head stays even when the budget cannot be met.
    theTileCache.SetReserve(200 * kMB);
    image.PutPixel(2, 0, 0);
    EXPECT_EQ(theTileCache.GetResidentCount(), 2);
    EXPECT_TRUE(image.GetTile(240).m_nFlags & TILE_RESIDENT);
    EXPECT_EQ(theTileCache.GetHead(), &image.GetTile(0));
    uint32_t v = 0;
    EXPECT_EQ(image.GetPixel(v, 0, 256), 1u);
    EXPECT_TRUE(RingIsSound());
}

// An 8-bit image of 4 x 4 tiles of 16 x 2 pixels (32 bytes) without interleave.
// --- writing ahead ---------------------------------------------------------------

// Byte k of row y in the given pass: every tile differs from pass to pass.
uint8_t AheadPattern(int pass, int y, size_t k)
{
    return uint8_t(k * 7 + size_t(y) * 13 + size_t(pass) * 101);
}

// Rows in order, or shuffled within blocks of 4896 rows (56 MB of tiles: more
// than the budget holds beside the bytes it writes ahead, less than all of
// it), so that tiles written ahead are changed again while still resident.
void WriteAheadPass(CRasterImage& image, int pass, bool shuffled = false)
{
    std::vector<uint8_t> row(size_t(image.GetWidth()) * 3);
    const int block = 4896;
    for (int base = 0; base < image.GetHeight(); base += block) {
        const int n = std::min(block, image.GetHeight() - base);
        for (int i = 0; i < n; ++i) {
            const int y = base + (shuffled ? int(int64_t(i) * 769 % n) : i); // 769 is prime to n
            for (size_t k = 0; k < row.size(); ++k)
                row[k] = AheadPattern(pass, y, k);
            image.PutRow(row.data(), y);
        }
    }
}

::testing::AssertionResult HoldsAheadPass(CRasterImage& image, int pass)
{
    std::vector<uint8_t> row(size_t(image.GetWidth()) * 3);
    for (int y = 0; y < image.GetHeight(); ++y) {
        image.GetRow(row.data(), y);
        for (size_t k = 0; k < row.size(); ++k)
            if (row[k] != AheadPattern(pass, y, k))
                return ::testing::AssertionFailure() << "row " << y << " byte " << k;
    }
    return ::testing::AssertionSuccess();
}

// With a budget large enough to write the oldest tiles ahead, a 24-bit image
// of about 1.5 budgets written twice over (the second time shuffled) and read
// back holds the second pass everywhere: a tile written ahead and changed
// afterwards is written again.
TEST_F(TileCache, TilesWrittenAheadAndChangedAfterwardsKeepTheirLastPixels)
{
    InitCache(64 * kMB, 0);
    CRasterImage image;
    image.AllocateTiles(4000, 8000, 24, 4, 0, 0); // 96 MB
    WriteAheadPass(image, 1);
    EXPECT_TRUE(HoldsAheadPass(image, 1));
    WriteAheadPass(image, 2, true);
    EXPECT_TRUE(HoldsAheadPass(image, 2));
    EXPECT_TRUE(RingIsSound());
    EXPECT_LE(theTileCache.GetRawBytes(), 64 * kMB);
}

// Swap writes start failing (the file size limit, in a child process) while
// tiles are written ahead: no tile whose write failed is dropped. The save
// of the rows fails with "disk full", and once the limit is lifted the same
// rows go through and every pixel reads back.
TEST_F(TileCache, FailedWritesAheadLoseNoTile)
{
    auto run = [&] {
        signal(SIGXFSZ, SIG_IGN);
        InitCache(64 * kMB, 0);
        CRasterImage image;
        image.AllocateTiles(4000, 8000, 24, 4, 0, 0);
        const rlimit capped{rlim_t(20) << 20, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &capped);
        int cause = -1;
        try {
            WriteAheadPass(image, 1);
        } catch (const CFileException& e) {
            cause = e.m_cause;
        }
        const rlimit lifted{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &lifted);
        WriteAheadPass(image, 1);
        const bool ok = cause == CFileException::diskFull && HoldsAheadPass(image, 1) && RingIsSound();
        _exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

class SmallTiles : public CacheTest {
protected:
    void SetUp() override
    {
        InitCache(100, 0); // room for about three tiles
        m_image = std::make_unique<CRasterImage>();
        m_image->AllocateTiles(64, 8, 8, 1, 16, 2);
    }
    void TearDown() override
    {
        m_image.reset();
        CacheTest::TearDown();
    }
    CRasterTile& Tile(int i) { return m_image->GetTile(i); }
    uint32_t Pixel(int x, int y)
    {
        uint32_t v = 0;
        return m_image->GetPixel(v, x, y);
    }

    std::unique_ptr<CRasterImage> m_image;
};

TEST_F(SmallTiles, ValidSwapCopiesAreWrittenOnce)
{
    for (int t = 0; t < 16; ++t)
        m_image->PutPixel(uint32_t(t), (t % 4) * 16, (t / 4) * 2);
    for (int t = 0; t < 16; ++t) // the last tiles filled leave for the first time
        ASSERT_EQ(Pixel((t % 4) * 16, (t / 4) * 2), uint32_t(t));
    const uint64_t afterFill = theTileCache.GetSwapWrites();
    EXPECT_EQ(afterFill, 16u);
    for (int round = 0; round < 5; ++round)
        for (int t = 0; t < 16; ++t)
            ASSERT_EQ(Pixel((t % 4) * 16, (t / 4) * 2), uint32_t(t));
    // Reading back keeps the swap copy valid: evicting again costs nothing.
    EXPECT_EQ(theTileCache.GetSwapWrites(), afterFill);
    EXPECT_TRUE(RingIsSound());

    ASSERT_TRUE(Tile(0).m_nFlags & TILE_IN_SWAP);
    ASSERT_EQ(Pixel(1, 1), 0xFFu);
    EXPECT_TRUE(Tile(0).m_nFlags & TILE_IN_SWAP);
    m_image->PutPixel(9, 1, 1);
    EXPECT_FALSE(Tile(0).m_nFlags & TILE_IN_SWAP);
    for (int t = 4; t < 16; ++t)
        Pixel((t % 4) * 16, (t / 4) * 2);
    EXPECT_EQ(theTileCache.GetSwapWrites(), afterFill + 1);
    EXPECT_EQ(Pixel(1, 1), 9u);
    EXPECT_EQ(Pixel(0, 0), 0u);
}

TEST_F(SmallTiles, FullDiskWhileEvictingLeavesTheTileResident)
{
    m_image->FillRowSpan(0x11, 0, 0, 16);  // tile 0
    m_image->FillRowSpan(0x22, 0, 16, 16); // tile 1
    m_image->FillRowSpan(0x33, 0, 32, 16); // tile 2
    ASSERT_EQ(theTileCache.GetResidentCount(), 3);
    std::vector<uint8_t> before(Tile(0).Data(), Tile(0).Data() + Tile(0).m_nRawSize);

    theTileCache.SetSwapWriteError(ENOSPC);
    try {
        m_image->FillRowSpan(0x44, 0, 48, 16); // tile 3 needs room: tile 0 goes first
        FAIL() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::diskFull);
        EXPECT_EQ(e.m_lOsError, ENOSPC);
        EXPECT_EQ(e.m_strFileName, theTileCache.GetSwapPath());
    }
    EXPECT_EQ(Tile(0).m_nFlags, TILE_RESIDENT);
    EXPECT_EQ(std::vector<uint8_t>(Tile(0).Data(), Tile(0).Data() + Tile(0).m_nRawSize), before);
    EXPECT_EQ(Tile(3).m_nFlags, 0);
    EXPECT_TRUE(RingIsSound());

    theTileCache.SetSwapWriteError(0);
    m_image->FillRowSpan(0x44, 0, 48, 16);
    EXPECT_EQ(Pixel(5, 0), 0x11u);
    EXPECT_EQ(Pixel(50, 0), 0x44u);
    EXPECT_EQ(Pixel(20, 0), 0x22u);
    EXPECT_TRUE(RingIsSound());
}

TEST_F(SmallTiles, ShortSwapReadIsAnErrorNotPixels)
{
    m_image->FillRowSpan(0x5A, 0, 0, 16);
    for (int t = 1; t < 6; ++t)
        m_image->PutPixel(1, (t % 4) * 16, (t / 4) * 2);
    for (int t = 1; t < 4; ++t) // leaves only tiles whose swap copy is valid resident
        Pixel(t * 16, 0);
    for (CRasterTile* tile = theTileCache.GetHead(); tile;
         tile = tile->m_pOlder == theTileCache.GetHead() ? nullptr : tile->m_pOlder)
        ASSERT_TRUE(tile->m_nFlags & TILE_IN_SWAP);
    ASSERT_TRUE(Tile(0).m_nFlags & TILE_IN_SWAP);
    ASSERT_FALSE(Tile(0).m_nFlags & TILE_RESIDENT);
    const uint64_t writes = theTileCache.GetSwapWrites();
    ASSERT_EQ(truncate(theTileCache.GetSwapPath().c_str(), 10), 0);
    try {
        Pixel(0, 0);
        FAIL() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::endOfFile);
    }
    EXPECT_EQ(theTileCache.GetSwapWrites(), writes);
    EXPECT_FALSE(Tile(0).m_nFlags & TILE_RESIDENT);
    EXPECT_TRUE(Tile(0).m_nFlags & TILE_IN_SWAP);
    EXPECT_TRUE(RingIsSound());
}

TEST_F(SmallTiles, CompressedTilesSwapPackedAndARunOfAnotherSizeIsReplaced)
{
    m_image->FillRowSpan(0x07, 0, 0, 16);
    CRasterTile& tile = Tile(0);
    theTileCache.CompressTile(&tile);
    ASSERT_TRUE(tile.m_nFlags & TILE_PACKED);
    EXPECT_EQ(tile.m_nHeldBytes, 4); // (15, 7) (15, 0xFF)
    EXPECT_TRUE(RingIsSound());

    for (int t = 1; t < 5; ++t) // tile 0 leaves packed
        m_image->PutPixel(1, (t % 4) * 16, (t / 4) * 2);
    ASSERT_EQ(tile.m_nFlags & (TILE_IN_SWAP | TILE_SWAP_PACKED | TILE_RESIDENT),
              TILE_IN_SWAP | TILE_SWAP_PACKED);
    EXPECT_EQ(Pixel(3, 0), 7u); // back packed, expanded on the lock
    EXPECT_EQ(tile.m_nFlags & TILE_PACKED, 0);
    EXPECT_EQ(tile.m_nHeldBytes, 32);

    m_image->PutPixel(8, 3, 1); // now raw and changed: its 8-byte run no longer fits
    for (int t = 1; t < 5; ++t)
        m_image->PutPixel(2, (t % 4) * 16, (t / 4) * 2);
    ASSERT_FALSE(tile.m_nFlags & TILE_RESIDENT);
    EXPECT_EQ(theTileCache.GetSlotTable()[size_t(tile.m_nFirstSwapSlot)].size, 32);
    EXPECT_EQ(Pixel(3, 0), 7u);
    EXPECT_EQ(Pixel(3, 1), 8u);
    EXPECT_EQ(Pixel(4, 1), 0xFFu);
    EXPECT_TRUE(RingIsSound());
}

// --- the tiled file as a source -------------------------------------------------

class FakeTileFile : public ITileReader {
public:
    explicit FakeTileFile(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    void ReadTileBytes(uint64_t offset, void* buffer, size_t count) override
    {
        ++m_nReads;
        if (offset > m_bytes.size() || count > m_bytes.size() - offset)
            throw CFileException(CFileException::endOfFile, "fake.cvf");
        std::memcpy(buffer, m_bytes.data() + offset, count);
    }
    void FreeBuffers() override {}
    int m_nReads = 0;

private:
    std::vector<uint8_t> m_bytes;
};

void StoreInSource(CRasterTile& tile, int64_t offset, int length, bool packed)
{
    tile.m_nFlags = TILE_IN_SOURCE | (packed ? TILE_SOURCE_PACKED : 0);
    tile.m_nSourceOffset = offset;
    tile.m_nSourceLength = length;
    tile.m_nSourceCapacity = std::max(length, tile.m_nRawSize);
}

TEST_F(SmallTiles, TilesReadFromTheSourceFile)
{
    // Offset 0: a raw tile of 32 bytes 0..31; offset 32: a packed tile of two runs;
    // offset 40: 64 bytes of a packed form larger than the tile.
    std::vector<uint8_t> file(32);
    for (int i = 0; i < 32; ++i)
        file[size_t(i)] = uint8_t(i);
    const std::vector<uint8_t> packed = {15, 0x61, 15, 0x62, 0, 0, 0, 0};
    file.insert(file.end(), packed.begin(), packed.end());
    for (int i = 0; i < 32; ++i) {
        file.push_back(0);
        file.push_back(uint8_t(i));
    }
    auto reader = std::make_unique<FakeTileFile>(file);
    FakeTileFile* fake = reader.get();
    m_image->SetReader(std::move(reader));

    StoreInSource(Tile(0), 0, 32, false);
    StoreInSource(Tile(1), 32, 8, true);
    StoreInSource(Tile(2), 40, 64, true);
    StoreInSource(Tile(3), 0, 31, false);   // a raw copy of another size
    StoreInSource(Tile(4), 0, 68, true);    // beyond the worst case of the code
    StoreInSource(Tile(5), 36, 4, true);    // decodes to too few bytes
    StoreInSource(Tile(6), 100, 32, false); // past the end of the file

    EXPECT_EQ(Pixel(1, 1), 17u);
    EXPECT_EQ(Pixel(31, 0), 0x61u);
    EXPECT_EQ(Pixel(16, 1), 0x62u);
    EXPECT_EQ(Pixel(32 + 9, 1), 16 + 9u);
    // Expanding a packed form larger than the tile needs no room: tile 1 stays.
    EXPECT_TRUE(Tile(1).m_nFlags & TILE_RESIDENT);
    EXPECT_EQ(Tile(2).m_nHeldBytes, 32);
    EXPECT_TRUE(Tile(2).m_nFlags & TILE_IN_SOURCE);
    EXPECT_TRUE(RingIsSound());

    EXPECT_EQ(ThrownId([&] { Pixel(48, 0); }), 57368);
    EXPECT_EQ(ThrownId([&] { Pixel(0, 2); }), 57368);
    EXPECT_EQ(ThrownId([&] { Pixel(16, 2); }), 57368);
    const int reads = fake->m_nReads;
    EXPECT_THROW(Pixel(32, 2), CFileException);
    EXPECT_EQ(fake->m_nReads, reads + 1);
    EXPECT_FALSE(Tile(6).m_nFlags & TILE_RESIDENT);
    EXPECT_FALSE(Tile(3).m_nFlags & TILE_RESIDENT);
    EXPECT_TRUE(RingIsSound());

    // Tiles with a valid copy in the file are dropped without a swap write.
    for (int x = 0; x < 48; x += 16)
        m_image->PutPixel(1, x, 4);
    EXPECT_EQ(theTileCache.GetSwapWrites(), 0u);
    ASSERT_FALSE(Tile(1).m_nFlags & TILE_RESIDENT);

    // A tile as held: packed as the file has it, not expanded.
    const uint8_t* held = m_image->PeekTile(&Tile(1));
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(Tile(1).m_nFlags & TILE_PACKED);
    EXPECT_EQ(Tile(1).m_nHeldBytes, 8);
    EXPECT_EQ(std::vector<uint8_t>(held, held + 8), packed);
    EXPECT_EQ(m_image->PeekTile(&Tile(15)), nullptr);
    EXPECT_TRUE(RingIsSound());

    // A new reader: nothing may point into the old file any more.
    m_image->SetReader(nullptr);
    EXPECT_EQ(m_image->GetTileCount(), 0);
    EXPECT_EQ(theTileCache.GetResidentCount(), 0);
}

TEST_F(SmallTiles, AWriteForgetsThePackedSizeOfTheCopyItCameFrom)
{
    // Two runs: the packed size read with the tile is 4 bytes.
    m_image->SetReader(std::make_unique<FakeTileFile>(std::vector<uint8_t>{15, 0x61, 15, 0x62}));
    StoreInSource(Tile(0), 0, 4, true);
    std::vector<uint8_t> varied(16);
    for (int i = 0; i < 16; ++i)
        varied[size_t(i)] = uint8_t(i * 3);
    m_image->PutRowSpan(varied.data(), 0, 0, 16);
    EXPECT_EQ(Tile(0).m_nRleSize, 0);
    EXPECT_EQ(Tile(0).m_nFlags & (TILE_IN_SOURCE | TILE_PACKED), 0);
    // Packing it now sizes its new contents: 16 runs of one plus one run.
    theTileCache.CompressTile(&Tile(0));
    EXPECT_EQ(Tile(0).m_nRleSize, 36);
    EXPECT_FALSE(Tile(0).m_nFlags & TILE_PACKED); // not below half the raw size
    EXPECT_EQ(Pixel(5, 0), 15u);
    EXPECT_EQ(Pixel(5, 1), 0x62u);
}

TEST_F(SmallTiles, PackingATileSizesItsOwnFormNotTheFilesCopy)
{
    // Tile 0: one run of 32 bytes stored without padding, 2 bytes where the
    // code's own form takes 4. Tile 1: the same run split in three and padded,
    // 8 bytes. Packed again, each holds the code's 4 bytes.
    m_image->SetReader(
        std::make_unique<FakeTileFile>(std::vector<uint8_t>{31, 0x55, 7, 0x66, 7, 0x66, 15, 0x66, 0, 0}));
    StoreInSource(Tile(0), 0, 2, true);
    StoreInSource(Tile(1), 2, 8, true);
    for (int t = 0; t < 2; ++t) {
        const uint8_t value = t == 0 ? 0x55 : 0x66;
        ASSERT_EQ(Pixel(16 * t + 5, 1), value);
        CRasterTile& tile = Tile(t);
        theTileCache.CompressTile(&tile);
        ASSERT_TRUE(tile.m_nFlags & TILE_PACKED);
        EXPECT_EQ(tile.m_nHeldBytes, 4);
        EXPECT_EQ(tile.m_nRleSize, 4);
        EXPECT_EQ(std::vector<uint8_t>(tile.Data(), tile.Data() + 2), (std::vector<uint8_t>{31, value}));
        EXPECT_TRUE(RingIsSound());
        std::vector<uint8_t> row(16);
        m_image->GetRowSpan(row.data(), 1, 16 * t, 16);
        EXPECT_EQ(row, std::vector<uint8_t>(16, value));
    }
}

TEST_F(SmallTiles, RemovingAReaderKeepsPixelsThatAreNotInIt)
{
    m_image->SetReader(std::make_unique<FakeTileFile>(std::vector<uint8_t>{}));
    m_image->PutPixel(3, 5, 5);
    m_image->SetReader(nullptr);
    EXPECT_EQ(Pixel(5, 5), 3u);
}

// --- the swap file and the profile ----------------------------------------------

TEST_F(TileCache, SwapFileNamesLocksAndMode)
{
    EXPECT_EQ(theTileCache.GetSwapPath(), m_swap.Folder() + "_@browseLumo.tmp");
    struct stat info {};
    ASSERT_EQ(stat(theTileCache.GetSwapPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    CTileCache second;
    second.Init(UINT64_MAX, 0, m_swap.Folder());
    EXPECT_EQ(second.GetSwapPath(), m_swap.Folder() + "_@rareriZ.tmp");

    CTileCache third;
    try {
        third.Init(UINT64_MAX, 0, m_swap.Folder());
        FAIL() << "a third cache found a free swap file";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
        EXPECT_EQ(e.m_strFileName, m_swap.Folder() + "_@rareriZ.tmp");
        EXPECT_EQ(e.m_lOsError, -1);
    }

    // A link planted at the first name is not followed.
    TempFolder other;
    const std::string target = other.Folder() + "victim";
    std::ofstream(target) << "keep";
    ASSERT_EQ(symlink(target.c_str(), (other.Folder() + "_@browseLumo.tmp").c_str()), 0);
    CTileCache linked;
    linked.Init(UINT64_MAX, 0, other.Folder());
    EXPECT_EQ(linked.GetSwapPath(), other.Folder() + "_@rareriZ.tmp");
    std::ifstream kept(target);
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "keep");
}

// A swap file left by an earlier run: the cache starts with an empty private
// file of that name. One that another holder keeps locked is left as it is,
// and the second name is taken.
TEST_F(TileCache, StaleSwapFileIsEmptiedUnlessHeld)
{
    TempFolder folder;
    const std::string first = folder.Folder() + "_@browseLumo.tmp";
    auto plant = [&](const std::string& bytes) {
        std::ofstream(first, std::ios::binary) << bytes;
        ASSERT_EQ(chmod(first.c_str(), 0600), 0);
    };
    plant(std::string(3 << 20, 'x'));
    {
        CTileCache cache;
        cache.Init(UINT64_MAX, 0, folder.Folder());
        EXPECT_EQ(cache.GetSwapPath(), first);
        struct stat info {};
        ASSERT_EQ(stat(first.c_str(), &info), 0);
        EXPECT_EQ(info.st_size, 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    plant("held");
    CFile holder(first, CFile::modeReadWrite | CFile::shareExclusive);
    {
        CTileCache cache;
        cache.Init(UINT64_MAX, 0, folder.Folder());
        EXPECT_EQ(cache.GetSwapPath(), folder.Folder() + "_@rareriZ.tmp");
    }
    std::ifstream kept(first);
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "held");
}

TEST_F(TileCache, BudgetFromTheProfile)
{
    TempFolder profileDir;
    setenv("CORVALE_PROFILE_DIR", profileDir.Path().c_str(), 1);
    setenv("TMPDIR", m_swap.Path().c_str(), 1);
    struct Case {
        const char* freeMem;
        uint64_t physical;
        uint64_t reserve;
    };
    const Case cases[] = {
        {"10", 4096 * kMB, 20 * kMB},    {"4096", 4096 * kMB, 2048 * kMB}, {"-3", 4096 * kMB, 20 * kMB},
        {nullptr, 4096 * kMB, 25 * kMB}, {"25", 30 * kMB, 15 * kMB},       {"100", 8192 * kMB, 100 * kMB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freeMem ? c.freeMem : "missing");
        std::ofstream ini(profileDir.Path() / "Corvale.INI");
        ini << "[SystemSetUp]\n";
        if (c.freeMem)
            ini << "FreeMem=" << c.freeMem << "\n";
        ini << "TmpDisk=" << m_swap.Folder() << "\n";
        ini.close();
        MemoryStatus status{c.physical, c.physical};
        SetMemoryStatusOverride(&status);
        CTileCache cache;
        cache.Init();
        EXPECT_EQ(cache.GetLimit(), c.physical);
        EXPECT_EQ(cache.GetReserve(), c.reserve);
        EXPECT_EQ(cache.GetSwapPath(), m_swap.Folder() + "_@rareriZ.tmp"); // the test's cache holds the first
    }

    // A drive letter is no folder here: the second name in the temporary folder.
    std::ofstream(profileDir.Path() / "Corvale.INI") << "[SystemSetUp]\nTmpDisk=C:\\\n";
    TempFolder spare;
    setenv("TMPDIR", spare.Path().c_str(), 1);
    CTileCache cache;
    cache.Init();
    EXPECT_EQ(cache.GetSwapPath(), spare.Folder() + "_@rareriZ.tmp");
    SetMemoryStatusOverride(nullptr);
    unsetenv("CORVALE_PROFILE_DIR");
    unsetenv("TMPDIR");
}

// The swap file is only ever one the cache made: a TmpDisk value cut short by
// a NUL byte must not reach the user's file its first part names, and a FIFO
// in place of the profile must not stop the start-up.
TEST_F(TileCache, ProfileCannotPointTheSwapFileAtAnotherFile)
{
    using namespace std::string_literals;
    TempFolder profileDir;
    TempFolder spare;
    setenv("CORVALE_PROFILE_DIR", profileDir.Path().c_str(), 1);
    setenv("TMPDIR", spare.Path().c_str(), 1);
    const std::string design = spare.Folder() + "design.pcx";
    std::ofstream(design) << "the user's design";
    chmod(design.c_str(), 0600);
    std::ofstream(profileDir.Path() / "Corvale.INI", std::ios::binary)
        << "[SystemSetUp]\nTmpDisk="s << design << "\0/"s
        << "\n";
    {
        CTileCache cache;
        cache.Init();
        EXPECT_EQ(cache.GetSwapPath(), spare.Folder() + "_@browseLumo.tmp");
    }
    // Named in full as a folder whose swap name is an existing file of the user's.
    const std::string planted = spare.Folder() + "x_@browseLumo.tmp";
    std::ofstream(planted) << "not a swap file";
    chmod(planted.c_str(), 0644);
    std::ofstream(profileDir.Path() / "Corvale.INI") << "[SystemSetUp]\nTmpDisk=" << spare.Folder() << "x\n";
    {
        CTileCache cache;
        cache.Init();
        EXPECT_EQ(cache.GetSwapPath(), spare.Folder() + "_@rareriZ.tmp");
    }
    std::ifstream kept(design);
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "the user's design");
    std::ifstream keptToo(planted);
    std::getline(keptToo, text);
    EXPECT_EQ(text, "not a swap file");

    std::filesystem::remove(profileDir.Path() / "Corvale.INI");
    ASSERT_EQ(mkfifo((profileDir.Path() / "Corvale.INI").c_str(), 0600), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(20);
        CTileCache cache;
        cache.Init();
        _exit(cache.GetSwapPath() == spare.Folder() + "_@browseLumo.tmp" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the start-up hung on the FIFO";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    unsetenv("CORVALE_PROFILE_DIR");
    unsetenv("TMPDIR");
}

// --- copies -----------------------------------------------------------------------

class EscHost : public IEngineHost {
public:
    explicit EscHost(int escAtCall) : m_nEscAt(escAtCall) {}
    void BeginProgress(const std::string&) override { ++m_nBegun; }
    void ShowProgress(const std::string&, int) override {}
    void EndProgress() override { ++m_nEnded; }
    bool TakeKeyPress(bool& wasEsc) override
    {
        wasEsc = ++m_nCalls == m_nEscAt;
        return wasEsc;
    }
    void ShowMessage(const std::string&) override {}
    int m_nEscAt;
    int m_nCalls = 0;
    int m_nBegun = 0;
    int m_nEnded = 0;
};

TEST_F(TileCache, CopyKeepsPixelsMaskListsAndAttributes)
{
    InitCache(64 * 1024, 0); // the copy runs through the swap file
    CRasterImage source;
    source.AllocateTiles(300, 90, 8, 3, 32, 8);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 300; x += 7)
            source.PutPixel(uint32_t(x ^ y), x, y);
    source.m_maskList[0].resize(3);
    source.m_maskList[0][2].bytes[11] = 0x5C;
    source.m_nMaskCount[0] = 3;
    source.m_maskList[1].resize(1);
    source.m_nMaskCount[1] = 1;
    source.m_nRepeatMode = 9;
    source.m_pPalette[3].rgbRed = 0x77;
    source.m_strName = "rose";
    source.m_bModified = 0;

    CRasterImage copy(source, 0);
    EXPECT_EQ(copy.m_bModified, 1);
    EXPECT_EQ(copy.GetTileWidth(), 1024); // default tiles and interleave
    EXPECT_EQ(copy.GetRowInterleave(), 4);
    ASSERT_EQ(copy.m_nMaskCount[0], 3);
    ASSERT_EQ(copy.m_maskList[0].size(), 3u);
    EXPECT_EQ(copy.m_maskList[0][2].bytes[11], 0x5C);
    EXPECT_EQ(copy.m_nMaskCount[1], 1);
    EXPECT_EQ(copy.m_nRepeatMode, 9);
    EXPECT_EQ(copy.m_pPalette[3].rgbRed, 0x77);
    EXPECT_TRUE(copy.m_strName.empty());
    EXPECT_EQ(copy.m_pReader, nullptr);
    std::vector<uint8_t> a(300), b(300);
    for (int y = 0; y < 90; ++y) {
        source.GetRow(a.data(), y);
        copy.GetRow(b.data(), y);
        ASSERT_EQ(a, b) << "row " << y;
    }
    EXPECT_EQ(source.GetPreview()->m_pixels, copy.GetPreview()->m_pixels);
    EXPECT_TRUE(RingIsSound());

    CRasterImage narrower;
    narrower.AllocateTiles(299, 90, 8, 4, 0, 0);
    CRasterImage taller;
    taller.AllocateTiles(300, 91, 8, 4, 0, 0);
    CRasterImage oneBit;
    oneBit.AllocateTiles(300, 90, 1, 4, 0, 0);
    for (CRasterImage* target : {&narrower, &taller, &oneBit})
        EXPECT_EQ(ThrownId([&] { target->CopyPixelsFrom(source, 0); }), 57368);
    CRasterImage shorter;
    shorter.AllocateTiles(300, 50, 8, 4, 0, 0);
    shorter.CopyPixelsFrom(source, 0); // at least this height is enough
    uint32_t v = 0;
    EXPECT_EQ(shorter.GetPixel(v, 7, 49), uint32_t(7 ^ 49));
}

TEST_F(TileCache, EscDuringACopyRaisesUserBreakAndLeaksNothing)
{
    InitCache(64 * 1024, 0);
    CRasterImage source;
    source.AllocateTiles(200, 100, 1, 4, 64, 4);
    for (int y = 0; y < 100; ++y)
        source.FillRowSpan(1, y, y, 100);
    const int residentBefore = theTileCache.GetResidentCount();

    EscHost host(40);
    SetEngineHost(&host);
    int id = 0;
    try {
        CRasterImage copy(source, 1);
    } catch (int thrown) {
        id = thrown;
    }
    SetEngineHost(nullptr);
    EXPECT_EQ(id, 57370);
    EXPECT_EQ(host.m_nCalls, 40);
    EXPECT_EQ(host.m_nBegun, 1);
    EXPECT_EQ(host.m_nEnded, 1);
    // The half-made copy's tiles and swap slots are all gone.
    EXPECT_LE(theTileCache.GetResidentCount(), residentBefore);
    EXPECT_TRUE(RingIsSound());
    int slotsInUse = 0;
    for (const SwapSlot& slot : theTileCache.GetSlotTable())
        slotsInUse += slot.used;
    int sourceSlots = 0;
    for (int i = 0; i < source.GetTileCount(); ++i)
        sourceSlots += source.GetTile(i).m_nFirstSwapSlot >= 0;
    EXPECT_EQ(slotsInUse, sourceSlots);
}

} // namespace
} // namespace corvale::test
