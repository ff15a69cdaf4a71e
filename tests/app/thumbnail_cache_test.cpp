// Thumbnails for the file dialogs: read by the information reader, checked
// before use, kept until the file changes; the Browse list over a folder of
// mixed files.
#include <gtest/gtest.h>

#include <chrono>

#include "app/ThumbnailCache.h"
#include "app/dialogs/BrowseList.h"
#include "design_files.h"
#include "engine/formats/ByteOrder.h"

namespace corvale::test {
namespace {

// Solid one-colour designs make thumbnails predictable: however a picture is reduced, each pixel
// must keep the colour it was filled with. WriteSolid puts such files in the test folder, the
// cache or the Browse list reads them back, and AllPixels checks the colour. Files are written
// before they are asked for, because the cache answers a repeated request from memory until the
// file changes.
class Thumbnails : public DesignTest {
protected:
    // A solid 24-bit design: every thumbnail pixel is that colour.
    void WriteSolid(const std::string& path, int width, int height, uint32_t bgr)
    {
        CRasterImage image;
        image.CreateBlank(width, height, 24, 0xFFFFFF);
        for (int y = 0; y < height; ++y) {
            image.FillRowSpan(bgr, y, 0, width);
        }
        // A CVF is saved through the image's own reader, so SetReader must hand one over first;
        // the cast reaches SaveCvf, and being a reference cast it throws if the reader is of
        // another type. The other formats need only a temporary codec.
        if (GetImageFileType(path) == FILE_TYPE_CVF) {
            image.SetReader(std::make_unique<CImageFile>());
            dynamic_cast<CImageFile&>(*image.m_pReader).SaveCvf(path, image, CVF_SAVE_NEW_BACKING);
        } else {
            CImageFile codec;
            codec.SaveImage(path, image, FILE_TYPE_NONE);
        }
    }
    static bool AllPixels(const FileThumbnail& t, uint32_t bgr)
    {
        for (int y = 0; y < t.nThumbHeight; ++y) {
            // Rows are stepped by RowBytes, not 3 * width, because they may be padded. Within a
            // pixel the lowest byte comes first: 0x0A141E is stored as 1E 14 0A.
            const uint8_t* row = t.Pixels() + static_cast<size_t>(y) * t.RowBytes();
            for (int x = 0; x < t.nThumbWidth; ++x) {
                if ((row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16) != static_cast<int>(bgr)) {
                    return false;
                }
            }
        }
        return true;
    }
};

TEST_F(Thumbnails, EveryFormatGivesItsSizeDepthAndThumbnail)
{
    CThumbnailCache cache;
    for (const char* name : {"s.pcx", "s.bmp", "s.tif", "s.cvf"}) {
        WriteSolid(At(name), 300, 150, 0x0A141E);
        auto info = cache.Get(At(name));
        ASSERT_TRUE(info->bReadable) << name;
        EXPECT_EQ(info->nWidth, 300);
        EXPECT_EQ(info->nHeight, 150);
        EXPECT_EQ(info->nBits, 24);
        // This has to stop the test before AllPixels, which would answer true for a thumbnail of
        // height 0.
        ASSERT_TRUE(info->HasThumbnail()) << name;
        EXPECT_GE(info->nThumbWidth, 10);
        EXPECT_LE(info->nThumbWidth, 120);
        EXPECT_GE(info->nThumbHeight, 10);
        EXPECT_LE(info->nThumbHeight, 120);
        EXPECT_EQ(info->PixelBytes(), static_cast<size_t>(info->RowBytes()) * info->nThumbHeight);
        EXPECT_TRUE(AllPixels(*info, 0x0A141E)) << name;
    }
}

TEST_F(Thumbnails, AThumbnailIsUsedOnlyWhenItsBytesFitItsGeometry)
{
    // Width and height must each lie in 10 to 120 and the bytes must be exactly padded row times
    // height. A width of 33 needs 99 bytes a row, padded to 100, so 99 * 10 is refused. Widths 9
    // and 121 have matching byte counts (28 and 364 a row) and fail on the range alone.
    struct Case {
        int32_t width, height;
        int bytes; // after the 8 bytes of width and height
        bool used;
    } cases[] = {
        {100, 100, 300 * 100, true},
        {33, 10, 100 * 10, true}, // rows padded to 4 bytes
        {33, 10, 99 * 10, false},
        {100, 100, 300 * 99, false},
        {9, 100, 28 * 100, false},
        {121, 10, 364 * 10, false},
        {-100, -100, 0, false},
    };
    for (const Case& c : cases) {
        CImageFile codec;
        codec.m_pThumbnail = std::make_unique<uint8_t[]>(static_cast<size_t>(c.bytes) + 8);
        PutLE32s(codec.m_pThumbnail.get(), c.width);
        PutLE32s(codec.m_pThumbnail.get() + 4, c.height);
        // The count includes the 8 bytes of width and height in front of the pixels.
        codec.m_nThumbnailBytes = c.bytes + 8;
        FileThumbnail t;
        EXPECT_EQ(TakeThumbnail(codec, t), c.used) << c.width << " x " << c.height;
        EXPECT_EQ(t.HasThumbnail(), c.used);
        // An accepted thumbnail's buffer leaves the codec; a refused one stays there.
        EXPECT_EQ(codec.m_pThumbnail == nullptr, c.used);
    }
}

TEST_F(Thumbnails, WarmReadsNoFileAndAChangedFileIsReadAgain)
{
    CThumbnailCache cache;
    std::vector<std::string> paths;
    for (int i = 0; i < 6; ++i) {
        paths.push_back(At("d" + std::to_string(i) + (i % 2 ? ".pcx" : ".cvf")));
        WriteSolid(paths.back(), 64, 64, 0x101010 * static_cast<uint32_t>(i + 1));
    }
    for (const std::string& path : paths) {
        cache.Get(path);
    }
    EXPECT_EQ(cache.ReadCount(), 6u);
    for (const std::string& path : paths) {
        cache.Get(path);
    }
    EXPECT_EQ(cache.ReadCount(), 6u);

    WriteSolid(paths[1], 64, 64, 0x0000FF);
    // The time is moved on explicitly, since a rewrite straight after the first could leave a time
    // too close to tell apart.
    std::filesystem::last_write_time(paths[1], std::filesystem::last_write_time(paths[1]) + std::chrono::seconds(5));
    auto info = cache.Get(paths[1]);
    EXPECT_EQ(cache.ReadCount(), 7u);
    EXPECT_TRUE(AllPixels(*info, 0x0000FF));
    std::filesystem::remove(paths[2]);
    // A deleted file still gives an entry, marked unreadable, even though its earlier contents
    // were cached.
    EXPECT_FALSE(cache.Get(paths[2])->bReadable);

    // A small cache forgets the least recently used.
    CThumbnailCache small(4);
    // With room for four, 0, 1, 3 and 4 fill the cache. Asking for 0 again makes 1 the oldest, so
    // 5 pushes out 1; dropping by order of arrival would have lost 0 instead. File 2 is left out
    // because it was removed above.
    for (int i : {0, 1, 3, 4, 0, 5}) {
        small.Get(paths[static_cast<size_t>(i)]);
    }
    const uint64_t reads = small.ReadCount();
    small.Get(paths[0]);
    EXPECT_EQ(small.ReadCount(), reads);
    small.Get(paths[1]);
    EXPECT_EQ(small.ReadCount(), reads + 1);
}

TEST_F(Thumbnails, BrowseListsDesignsOfAMixedFolder)
{
    WriteSolid(At("b-rose.tif"), 40, 40, 0x00FF00);
    WriteSolid(At("A-tulip.PCX"), 200, 100, 0xFF0000);
    WriteSolid(At("c-lily.cvf"), 100, 200, 0x0000FF);
    WriteFileBytes(At("d-broken.pcx"), std::string(300, '\x0A'));
    WriteFileBytes(At("e-empty.bmp"), "");
    WriteFileBytes(At("notes.txt"), "hello");
    std::filesystem::create_directory(At("f-folder.pcx"));
    // Written by another program: readable, no thumbnail.
    ASSERT_EQ(std::system(("/usr/bin/python3 -c \"from PIL import Image; Image.new('RGB',(30,20)).save('" +
                           At("g-other.bmp") + "')\"")
                              .c_str()),
              0)
        << "Pillow is needed";
    // Held open as a layer: listed once it is free.
    auto held = std::make_unique<CRasterImage>();
    held->LoadFromFile(At("c-lily.cvf"));

    CThumbnailCache cache;
    CBrowseList list;
    list.Build(Dir(), "*.*", "b-ROSE.tif", cache);
    std::vector<std::string> names;
    for (const BrowseItem& item : list.m_items) {
        names.push_back(item.fileName);
    }
    // The broken and empty files, the text file, the folder, the held design and the one without a
    // thumbnail are all left out, although the pattern is *.*.
    EXPECT_EQ(names, (std::vector<std::string>{"A-tulip.PCX", "b-rose.tif"}));
    // The name to select is matched without regard to case: b-ROSE.tif finds b-rose.tif at index
    // 1.
    EXPECT_EQ(list.m_nSelected, 1);
    ASSERT_EQ(list.m_items.size(), 2u);
    EXPECT_EQ(list.m_items[0].infoText, "200 X 100 24 bit");
    EXPECT_EQ(list.m_items[1].infoText, "40 X 40 24 bit");
    EXPECT_EQ(list.m_nCellWidth, std::max(list.m_items[0].thumbnail->nThumbWidth, list.m_items[1].thumbnail->nThumbWidth));
    EXPECT_EQ(list.m_nCellHeight,
              std::max(list.m_items[0].thumbnail->nThumbHeight, list.m_items[1].thumbnail->nThumbHeight));
    EXPECT_TRUE(cache.Get(At("g-other.bmp"))->bReadable);
    EXPECT_FALSE(cache.Get(At("g-other.bmp"))->HasThumbnail());

    held.reset();
    // Patterns are separated by semicolons and also ignore case, so *.CVF finds c-lily.cvf. The
    // same cache is used again, so the earlier failure to list the held file must not stick.
    list.Build(Dir(), "*.CVF;*.tif", "", cache);
    ASSERT_EQ(list.m_items.size(), 2u);
    EXPECT_EQ(list.m_items[0].fileName, "b-rose.tif");
    EXPECT_EQ(list.m_items[1].fileName, "c-lily.cvf");
    EXPECT_EQ(list.m_nSelected, -1);
    // Nothing matches: an empty list.
    list.Build(Dir(), "*.jpg", "", cache);
    EXPECT_TRUE(list.m_items.empty());
    // Files that could not be listed are passed over without a message to the user.
    EXPECT_TRUE(m_host.messages.empty());
}

} // namespace
} // namespace corvale::test
