// Frames far out read reduced copies of their layers. Checked against a naive model of the repeat plane
// over the image's pixels as its plain pixel access reads them: every repeat mode and depth, steps on
// both sides of the copies' threshold, a budget that evicts the copies' tiles to the swap file, and
// every kind of write to the layer between two frames.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/Compositor.h"
#include "engine/ImageOps.h"
#include "engine/RasterImage.h"
#include "engine/ReducedCopies.h"
#include "engine/RepeatMap.h"
#include "engine/TileCache.h"
#include "engine/formats/ImageFile.h"
#include "raster_fixture.h"
#include "repeat_reference.h"

namespace corvale {
namespace {

namespace ref = repeat_reference;
using test::CacheTest;

void PaintRandom(CRasterImage& image, std::mt19937& rng)
{
    const int bits = image.GetBitsPerPixel();
    std::vector<uint8_t> row(size_t(image.GetWidth()) * (bits == 24 ? 3 : 1));
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (uint8_t& b : row)
            b = uint8_t(rng() & (bits == 1 ? 1 : 0xFF));
        image.PutRow(row.data(), y);
    }
}

std::unique_ptr<CRasterImage> RandomImage(int w, int h, int bits, int interleave, int tw, int th, std::mt19937& rng)
{
    auto image = std::make_unique<CRasterImage>();
    image->AllocateTiles(w, h, bits, interleave, tw, th);
    PaintRandom(*image, rng);
    return image;
}

// A screen of dw x dh pixels showing the plane from (sx, sy) on, every z-th pixel both ways.
struct Frame {
    int mode, z, sx, sy, dw, dh;
};

// The frame drawn into a bitmap of the image's own depth by copying: each pixel is the image's value.
std::vector<uint32_t> Draw(CRasterImage& image, const Frame& f)
{
    const int bits = image.GetBitsPerPixel();
    BITMAPINFOHEADER header;
    header.biWidth = f.dw;
    header.biHeight = f.dh;
    header.biBitCount = uint16_t(bits);
    const int64_t stride = (int64_t{f.dw} * bits + 31) / 32 * 4;
    std::vector<uint8_t> dib(size_t(stride * f.dh), 0xA5);
    const BlitResult result = BlitToDib(image, header, dib.data(), dib.size(), 0, 0, f.dw, f.dh, f.sx, f.sy,
                                        f.dw * f.z, f.dh * f.z, f.mode, BlendCopy);
    EXPECT_TRUE(result.Drawn());
    std::vector<uint32_t> out;
    for (int j = 0; j < f.dh; ++j) {
        const uint8_t* row = dib.data() + (f.dh - 1 - j) * stride;
        for (int i = 0; i < f.dw; ++i) {
            if (bits == 1)
                out.push_back((row[i / 8] >> (7 - i % 8)) & 1);
            else if (bits == 8)
                out.push_back(row[i]);
            else
                out.push_back(uint32_t(row[3 * i]) | uint32_t(row[3 * i + 1]) << 8 | uint32_t(row[3 * i + 2]) << 16);
        }
    }
    return out;
}

// The frame by the model: the plane point of each screen pixel mapped to an image pixel, read one at a time.
std::vector<uint32_t> Expected(CRasterImage& image, const Frame& f)
{
    std::vector<uint32_t> out;
    for (int j = 0; j < f.dh; ++j) {
        for (int i = 0; i < f.dw; ++i) {
            const auto p = ref::Map(f.mode, true, image.GetWidth(), image.GetHeight(), image.m_nRepeatShiftNum,
                                    image.m_nRepeatShiftDen, f.sx + int64_t{i} * f.z, f.sy + int64_t{j} * f.z);
            uint32_t v = 0;
            if (p)
                image.GetPixel(v, int(p->first), int(p->second));
            out.push_back(v);
        }
    }
    return out;
}

// A random frame of step z wholly inside the plane of the mode.
Frame RandomFrame(const CRasterImage& image, int mode, int z, std::mt19937& rng)
{
    Frame f{mode, z, 0, 0, 1 + int(rng() % 24), 1 + int(rng() % 24)};
    const auto extent = ref::Extent(mode, true, image.GetWidth(), image.GetHeight());
    if (!extent) {
        f.sx = int(rng() % 801) - 400;
        f.sy = int(rng() % 801) - 400;
        return f;
    }
    f.dw = std::min<int>(f.dw, int(extent->first / z));
    f.dh = std::min<int>(f.dh, int(extent->second / z));
    f.sx = int(rng() % (extent->first - int64_t{f.dw} * z + 1));
    f.sy = int(rng() % (extent->second - int64_t{f.dh} * z + 1));
    return f;
}

std::string Describe(const CRasterImage& image, const Frame& f)
{
    return std::to_string(image.GetBitsPerPixel()) + " bits " + std::to_string(image.GetWidth()) + "x" +
           std::to_string(image.GetHeight()) + " tiles " + std::to_string(image.GetTileWidth()) + "x" +
           std::to_string(image.GetTileHeight()) + "/" + std::to_string(image.GetRowInterleave()) + " mode " +
           std::to_string(f.mode) + " 1:" + std::to_string(f.z) + " at " + std::to_string(f.sx) + "," +
           std::to_string(f.sy) + " " + std::to_string(f.dw) + "x" + std::to_string(f.dh);
}

// Random motifs in every mode at steps 2 to 13; each frame is drawn three times (the second makes the
// copies the third reads, unless an earlier frame at the step made them already) and a fourth time
// after the copies' tiles had to make room. Returns how many frames read copies.
int FramesAgainstTheModel(uint32_t seed, int motifs)
{
    std::mt19937 rng(seed);
    int copied = 0;
    const int steps[] = {2, 3, 4, 5, 7, 12, 13};
    for (int n = 0; n < motifs; ++n) {
        const int bits = std::vector<int>{1, 8, 24}[rng() % 3];
        // Square motifs in half the cases, so that the rotating modes show every piece.
        const int w = 20 + int(rng() % 90);
        const int h = rng() % 2 ? w : 20 + int(rng() % 90);
        auto image = RandomImage(w, h, bits, 1 + int(rng() % 3), 3 + int(rng() % 40), 3 + int(rng() % 20), rng);
        image->m_nRepeatShiftNum = 1 + int(rng() % 3);
        image->m_nRepeatShiftDen = 1 + int(rng() % 4);
        for (int mode = 0; mode < kRepeatModeCount; ++mode) {
            const int z = steps[rng() % std::size(steps)];
            const Frame f = RandomFrame(*image, mode, z, rng);
            const std::vector<uint32_t> expected = Expected(*image, f);
            const int before = image->GetReducedCopies().CopyCount();
            EXPECT_EQ(Draw(*image, f), expected) << Describe(*image, f);
            EXPECT_EQ(Draw(*image, f), expected) << "second: " << Describe(*image, f);
            const int copies = image->GetReducedCopies().CopyCount();
            if (z < CReducedCopies::kMinStep) {
                EXPECT_EQ(copies, before) << "made copies: " << Describe(*image, f);
            } else {
                copied += copies > 0 ? 1 : 0;
            }
            EXPECT_EQ(Draw(*image, f), expected) << "again: " << Describe(*image, f);
            // Another image's frames (the second making its copies) take the cache's room.
            auto other = RandomImage(w, h, bits, 1, 0, 0, rng);
            const Frame g = RandomFrame(*other, mode, 4, rng);
            Draw(*other, g);
            Draw(*other, g);
            EXPECT_EQ(Draw(*image, f), expected) << "after eviction: " << Describe(*image, f);
            EXPECT_TRUE(test::RingIsSound());
        }
    }
    return copied;
}

class ReducedCopies : public CacheTest {};

TEST_F(ReducedCopies, FramesFarOutShowThePlaneLikeTheModel)
{
    EXPECT_GT(FramesAgainstTheModel(25, 24), 150);
}

TEST_F(ReducedCopies, FramesFarOutUnderABudgetThatEvictsTheCopies)
{
    // A few tiles' worth: copies and images alike go to the swap file and come back.
    InitCache(24 * 1024, 0);
    EXPECT_GT(FramesAgainstTheModel(26, 8), 50);
    EXPECT_GT(theTileCache.GetSwapWrites(), 0u);
}

// Images large enough for copies of several tiles, each filled a band of rows at a time: frames of
// every size land on tiles and bands partly filled by the frames before them.
TEST_F(ReducedCopies, CopiesOfManyTilesFilledBandByBand)
{
    std::mt19937 rng(30);
    struct Case {
        int bits, w, h;
    } cases[] = {{1, 3100, 2300}, {8, 800, 700}, {24, 560, 450}};
    int frames = 0;
    for (const Case& c : cases) {
        // Square, so that the rotating modes show every piece.
        auto image = RandomImage(c.w, c.w, c.bits, 2, 0, 0, rng);
        auto wide = RandomImage(c.w, c.h, c.bits, 3, 0, 0, rng);
        for (CRasterImage* im : {image.get(), wide.get()}) {
            for (int n = 0; n < 12; ++n) {
                const int mode = std::vector<int>{0, 1, 2, 4, 7, 13, 17}[rng() % 7];
                Frame f = RandomFrame(*im, mode, 4 + int(rng() % 3), rng);
                const auto extent = ref::Extent(mode, true, im->GetWidth(), im->GetHeight());
                f.dw = 1 + int(rng() % 180);
                f.dh = 1 + int(rng() % 180);
                if (extent) {
                    f.dw = std::min<int>(f.dw, int(extent->first / f.z));
                    f.dh = std::min<int>(f.dh, int(extent->second / f.z));
                    f.sx = int(rng() % (extent->first - int64_t{f.dw} * f.z + 1));
                    f.sy = int(rng() % (extent->second - int64_t{f.dh} * f.z + 1));
                }
                const std::vector<uint32_t> expected = Expected(*im, f);
                EXPECT_EQ(Draw(*im, f), expected) << Describe(*im, f);
                EXPECT_EQ(Draw(*im, f), expected) << "second: " << Describe(*im, f);
                EXPECT_EQ(Draw(*im, f), expected) << "again: " << Describe(*im, f);
                ++frames;
            }
        }
    }
    EXPECT_EQ(frames, 72);
}

// A phase of every residue needs copies beyond those kept: the least recently used go, and the frames
// still show the plane.
TEST_F(ReducedCopies, MorePhasesThanCopiesKept)
{
    std::mt19937 rng(27);
    auto image = RandomImage(61, 47, 8, 2, 16, 8, rng);
    for (int k = 0; k < 3 * CReducedCopies::kMaxCopies; ++k) {
        const Frame f{1, 5, k * 7 - 50, k * 3, 9, 7};
        EXPECT_EQ(Draw(*image, f), Expected(*image, f)) << Describe(*image, f);
        EXPECT_LE(image->GetReducedCopies().CopyCount(), CReducedCopies::kMaxCopies);
    }
}

// Zooming out step by step, copies are filled from the finer copies of the frames before wherever these
// hold the pixels: frames over part of the one before (the finer copy partly filled), phases that match
// and phases that do not, a finer copy dropped before the next frame, and a budget that sends the finer
// copies to the swap file.
TEST_F(ReducedCopies, CopiesFilledFromFinerCopiesZoomingOutStepByStep)
{
    std::mt19937 rng(31);
    struct Case {
        int bits, w, h, mode;
        std::vector<int> steps;
        bool dropFiner;
        uint64_t budget;
    } cases[] = {
        {1, 3100, 3100, 1, {4, 8, 16, 32}, false, 0},   {1, 3100, 3100, 4, {4, 12, 24}, false, 0},
        {8, 800, 700, 17, {4, 8, 16}, false, 0},        {24, 560, 560, 7, {5, 10, 20}, false, 0},
        {8, 800, 800, 4, {4, 8, 16}, false, 0},         {8, 800, 800, 4, {4, 8, 24}, true, 0},          {1, 3100, 2300, 2, {4, 8, 16}, false, 24 * 1024},
        {24, 560, 450, 13, {6, 12, 24}, false, 48 * 1024},
    };
    uint64_t finer = 0;
    for (const Case& c : cases) {
        if (c.budget)
            InitCache(c.budget, 0);
        auto image = RandomImage(c.w, c.h, c.bits, 2, 0, 0, rng);
        image->m_nRepeatShiftNum = 1;
        image->m_nRepeatShiftDen = 3;
        uint64_t fills = 0;
        for (int round = 0; round < 3; ++round) {
            // Each frame shows more of the plane than the one before, from the plane's origin or just
            // beside it, where the phases of a copy and of the finer copy it is filled from differ.
            const int sx = round == 0 ? 0 : 1 + int(rng() % 3);
            const int sy = round == 0 ? 0 : 1 + int(rng() % 3);
            // A tile of a copy is filled from a finer copy only where that holds all of it: large enough
            // frames for the copies' tiles of each depth.
            int size = c.bits == 1 ? 150 : c.bits == 8 ? 200 : 120;
            for (int z : c.steps) {
                Frame f{c.mode, z, sx, sy, size, size};
                if (const auto extent = ref::Extent(c.mode, true, c.w, c.h)) {
                    f.sx = std::min<int>(f.sx, int(extent->first) - 1);
                    f.sy = std::min<int>(f.sy, int(extent->second) - 1);
                    f.dw = std::min<int>(f.dw, int((extent->first - f.sx) / z));
                    f.dh = std::min<int>(f.dh, int((extent->second - f.sy) / z));
                }
                // The first frame at a step reads the image, the second fills the copies.
                const std::vector<uint32_t> expected = Expected(*image, f);
                EXPECT_EQ(Draw(*image, f), expected) << Describe(*image, f);
                EXPECT_EQ(Draw(*image, f), expected) << "second: " << Describe(*image, f);
                size = size * 3 / 2;
                if (c.dropFiner) {
                    // Phases of another step take every place kept.
                    for (int k = 0; k < CReducedCopies::kMaxCopies; ++k) {
                        Draw(*image, Frame{0, 11, k, 0, 3, 3});
                        Draw(*image, Frame{0, 11, k, 0, 3, 3});
                    }
                }
            }
            // A write drops them all; the next round starts afresh.
            fills += image->GetReducedCopies().FinerFills();
            uint32_t value = 0;
            image->GetPixel(value, 1, 1);
            image->PutPixel(value ^ 1, 1, 1);
        }
        if (c.dropFiner)
            EXPECT_EQ(fills, 0u) << c.bits << " bits mode " << c.mode;
        else
            EXPECT_GT(fills, 0u) << c.bits << " bits mode " << c.mode;
        finer += fills;
        EXPECT_TRUE(test::RingIsSound());
    }
    EXPECT_GT(finer, 20u);
}

struct Write {
    const char* name;
    std::function<void(CRasterImage& image, std::mt19937& rng, const std::string& folder)> apply;
    std::vector<int> depths = {1, 8, 24}; // of the images it changes
};

// The same random row, in the row format, as a buffer of count pixels.
std::vector<uint8_t> RandomPixels(const CRasterImage& image, int count, std::mt19937& rng)
{
    std::vector<uint8_t> row(size_t(count) * (image.GetBitsPerPixel() == 24 ? 3 : 1));
    for (uint8_t& b : row)
        b = uint8_t(rng() & (image.GetBitsPerPixel() == 1 ? 1 : 0xFF));
    return row;
}

void SaveNewBacking(CRasterImage& image, const std::string& path)
{
    if (!image.m_pReader)
        image.SetReader(std::make_unique<CImageFile>());
    static_cast<CImageFile*>(image.m_pReader.get())->SaveCvf(path, image, CVF_SAVE_NEW_BACKING);
}

const Write kWrites[] = {
    {"PutPixel", [](CRasterImage& im, std::mt19937& rng, const std::string&) { im.PutPixel(rng(), 5, 9); }},
    {"PutRow",
     [](CRasterImage& im, std::mt19937& rng, const std::string&) {
         im.PutRow(RandomPixels(im, im.GetWidth(), rng).data(), 12);
     }},
    {"PutRowSpan",
     [](CRasterImage& im, std::mt19937& rng, const std::string&) {
         im.PutRowSpan(RandomPixels(im, 30, rng).data(), 20, 10, 30);
     }},
    {"PutColumn",
     [](CRasterImage& im, std::mt19937& rng, const std::string&) {
         im.PutColumn(RandomPixels(im, im.GetHeight(), rng).data(), 15);
     }},
    {"PutColumnSpan",
     [](CRasterImage& im, std::mt19937& rng, const std::string&) {
         im.PutColumnSpan(RandomPixels(im, 25, rng).data(), 40, 5, 25);
     }},
    {"FillRowSpan", [](CRasterImage& im, std::mt19937& rng, const std::string&) { im.FillRowSpan(rng(), 4, 0, 50); }},
    {"FillColumnSpan",
     [](CRasterImage& im, std::mt19937& rng, const std::string&) { im.FillColumnSpan(rng(), 0, 0, 40); }},
    {"PutPackedRow",
     [](CRasterImage& im, std::mt19937& rng, const std::string&) {
         std::vector<uint8_t> packed(size_t(im.GetLineBytes()));
         for (uint8_t& b : packed)
             b = uint8_t(rng());
         im.PutPackedRow(packed.data(), 8);
     },
     {1}},
    {"PutPackedRowSpan",
     [](CRasterImage& im, std::mt19937& rng, const std::string&) {
         const std::vector<uint8_t> packed = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
         im.PutPackedRowSpan(packed.data(), 16, 3, 20);
     },
     {1}},
    {"CopyPixelsFrom",
     [](CRasterImage& im, std::mt19937& rng, const std::string&) {
         auto other = RandomImage(im.GetWidth(), im.GetHeight(), im.GetBitsPerPixel(), 1, 0, 0, rng);
         im.CopyPixelsFrom(*other, 0);
     }},
    {"AllocateTiles",
     [](CRasterImage& im, std::mt19937&, const std::string&) {
         im.AllocateTiles(im.GetWidth(), im.GetHeight(), im.GetBitsPerPixel(), 3, 11, 4);
     }},
    {"CreateBlank",
     [](CRasterImage& im, std::mt19937&, const std::string&) {
         im.CreateBlank(im.GetWidth(), im.GetHeight(), uint16_t(im.GetBitsPerPixel()), 0x102030);
     }},
    {"LoadFromFile (BMP)",
     [](CRasterImage& im, std::mt19937& rng, const std::string& folder) {
         auto other = RandomImage(im.GetWidth(), im.GetHeight(), im.GetBitsPerPixel(), 1, 0, 0, rng);
         CImageFile().SaveImage(folder + "other.bmp", *other, 3);
         im.LoadFromFile(folder + "other.bmp");
     }},
    {"LoadFromFile (tiled file)",
     [](CRasterImage& im, std::mt19937& rng, const std::string& folder) {
         {
             auto other = RandomImage(im.GetWidth(), im.GetHeight(), im.GetBitsPerPixel(), 2, 13, 9, rng);
             SaveNewBacking(*other, folder + "other.cvf");
         }
         im.LoadFromFile(folder + "other.cvf");
     }},
    {"write after a save into a new tiled file",
     [](CRasterImage& im, std::mt19937& rng, const std::string& folder) {
         SaveNewBacking(im, folder + "self.cvf");
         im.FillRowSpan(rng(), 30, 0, im.GetWidth());
     }},
    {"PutRow through the plane",
     [](CRasterImage& im, std::mt19937& rng, const std::string&) {
         std::vector<uint8_t> row = RandomPixels(im, 150, rng);
         CRepeatAccess(im, RepeatPlaneOf(im, 4)).PutRow(0, 25, 150, row.data());
     }},
    {"FillRect through the plane",
     [](CRasterImage& im, std::mt19937& rng, const std::string&) {
         im.m_nRepeatMode = 4;
         im.m_bRepeatOn = 1;
         FillRectRepeat(im, 50, 50, 40, 40, rng());
         im.m_bRepeatOn = 0;
     }},
    {"MirrorImage across", [](CRasterImage& im, std::mt19937&, const std::string&) { MirrorImage(im, 0); }},
    {"MirrorImage down", [](CRasterImage& im, std::mt19937&, const std::string&) { MirrorImage(im, 1); }},
    {"InvertImage", [](CRasterImage& im, std::mt19937&, const std::string&) { InvertImage(&im); }, {24}},
    {"ConvertPaletteToGrey",
     [](CRasterImage& im, std::mt19937& rng, const std::string&) {
         for (int e = 0; e < 256; ++e)
             im.m_pPalette[e] = RGBQUAD{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 0};
         ConvertPaletteToGrey(im);
     },
     {8}},
    {"RotateImage into it",
     [](CRasterImage& im, std::mt19937& rng, const std::string&) {
         auto other = RandomImage(im.GetWidth(), im.GetHeight(), im.GetBitsPerPixel(), 1, 0, 0, rng);
         const int w = im.GetWidth() - 1;
         const int h = im.GetHeight() - 1;
         const int r = im.GetBitsPerPixel() == 24
                           ? RotateImageRGB(3.14159265358979, 0, 0, w, h, w / 2, h / 2, *other, im, 0, 0)
                           : RotateImage(3.14159265358979, 0, 0, w, h, w / 2, h / 2, *other, im, 0, 0);
         EXPECT_EQ(r, kImageOpDone);
     }},
    {"ZoomImage into it",
     [](CRasterImage& im, std::mt19937& rng, const std::string&) {
         auto other = RandomImage(im.GetWidth() / 2, im.GetHeight() / 3, im.GetBitsPerPixel(), 1, 0, 0, rng);
         EXPECT_EQ(ZoomImage(*other, im, 0), 0);
     },
     {8, 24}},
    {"BlitToImage into it",
     [](CRasterImage& im, std::mt19937& rng, const std::string&) {
         auto other = RandomImage(40, 30, im.GetBitsPerPixel(), 1, 0, 0, rng);
         EXPECT_TRUE(BlitToImage(*other, im, 7, 9, 40, 30, 0, 0, 40, 30, 0, BlendCopy).Drawn());
     }},
};

// Between two frames of the same view the layer is written: the second frame shows the new pixels and
// the copies of the old ones are gone.
TEST_F(ReducedCopies, EveryWriteBetweenTwoFramesIsShown)
{
    std::mt19937 rng(28);
    int checked = 0;
    for (const Write& write : kWrites) {
        for (int bits : write.depths) {
            auto image = RandomImage(96, 96, bits, 2, 9, 7, rng);
            const Frame views[] = {{4, 4, 0, 0, 40, 40}, {1, 5, -97, 13, 31, 23}};
            for (const Frame& f : views) {
                for (int k = 0; k < 2; ++k)
                    ASSERT_EQ(Draw(*image, f), Expected(*image, f)) << write.name << ", before: " << Describe(*image, f);
            }
            ASSERT_GT(image->GetReducedCopies().CopyCount(), 0) << write.name;
            try {
                write.apply(*image, rng, m_swap.Folder());
            } catch (int id) {
                ADD_FAILURE() << write.name << " on " << bits << " bits threw " << id;
                continue;
            }
            EXPECT_EQ(image->GetReducedCopies().CopyCount(), 0) << write.name << ": copies of the old pixels kept";
            // Read from the image, then from copies of the new pixels.
            for (const Frame& f : views) {
                for (int k = 0; k < 2; ++k)
                    EXPECT_EQ(Draw(*image, f), Expected(*image, f)) << write.name << ", after: " << Describe(*image, f);
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 60);
}

// After a write, the first frame at a step reads the image and makes no copy (as fast as without
// copies), the second makes the copies and the third reads them without making more; a frame at another
// step is again first read from the image. Every frame against the model, across a write between them.
TEST_F(ReducedCopies, FirstFrameAfterAWriteReadsTheImage)
{
    std::mt19937 rng(32);
    struct Case {
        int bits, w, h, mode, z, other;
    } cases[] = {
        {1, 3100, 2300, 1, 16, 8}, {1, 900, 900, 4, 12, 24}, {8, 800, 700, 17, 4, 5},
        {24, 560, 560, 7, 5, 10},  {8, 300, 200, 0, 3, 6},
    };
    for (const Case& c : cases) {
        auto image = RandomImage(c.w, c.h, c.bits, 2, 0, 0, rng);
        const bool copied = c.z >= CReducedCopies::kMinStep;
        for (int round = 0; round < 2; ++round) {
            // A write: new pixels, and no copies of the old ones.
            uint32_t value = 0;
            image->GetPixel(value, 2, 3);
            image->PutPixel(value ^ 1, 2, 3);
            Frame f = RandomFrame(*image, c.mode, c.z, rng);
            f.dw = std::max(f.dw, 16);
            f.dh = std::max(f.dh, 16);
            if (const auto extent = ref::Extent(c.mode, true, c.w, c.h)) {
                f.sx = int(rng() % (extent->first - int64_t{f.dw} * f.z + 1));
                f.sy = int(rng() % (extent->second - int64_t{f.dh} * f.z + 1));
            }
            const std::vector<uint32_t> expected = Expected(*image, f);
            const std::string what = Describe(*image, f) + " round " + std::to_string(round);
            EXPECT_EQ(Draw(*image, f), expected) << "first: " << what;
            EXPECT_EQ(image->GetReducedCopies().CopyCount(), 0) << "first made copies: " << what;
            const uint64_t bytes = theTileCache.GetRawBytes() + theTileCache.GetPackedBytes();
            EXPECT_EQ(Draw(*image, f), expected) << "second: " << what;
            const int copies = image->GetReducedCopies().CopyCount();
            const uint64_t filled = theTileCache.GetRawBytes() + theTileCache.GetPackedBytes();
            if (copied) {
                EXPECT_GT(copies, 0) << "second made no copies: " << what;
                EXPECT_GT(filled, bytes) << "second filled nothing: " << what;
            } else {
                EXPECT_EQ(copies, 0) << what;
            }
            EXPECT_EQ(Draw(*image, f), expected) << "third: " << what;
            EXPECT_EQ(image->GetReducedCopies().CopyCount(), copies) << "third: " << what;
            EXPECT_EQ(theTileCache.GetRawBytes() + theTileCache.GetPackedBytes(), filled) << "third filled: " << what;
            // Another step: first read from the image again, the copies kept.
            Frame g = RandomFrame(*image, c.mode, c.other, rng);
            EXPECT_EQ(Draw(*image, g), Expected(*image, g)) << "other step: " << Describe(*image, g);
            EXPECT_EQ(image->GetReducedCopies().CopyCount(), copies) << "other step made copies: " << what;
            EXPECT_EQ(Draw(*image, g), Expected(*image, g)) << "other step again: " << Describe(*image, g);
            if (c.other >= CReducedCopies::kMinStep && copies < CReducedCopies::kMaxCopies)
                EXPECT_GT(image->GetReducedCopies().CopyCount(), copies) << "other step again: " << what;
        }
    }
    EXPECT_TRUE(test::RingIsSound());
}

// The copies' tiles are the cache's: counted while the image lives, gone with it.
TEST_F(ReducedCopies, CopiesAreCountedAndGoWithTheImage)
{
    std::mt19937 rng(29);
    auto image = RandomImage(400, 300, 8, 1, 0, 0, rng);
    const uint64_t before = theTileCache.GetRawBytes() + theTileCache.GetPackedBytes();
    const Frame f{0, 4, 0, 0, 100, 75};
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(Draw(*image, f), Expected(*image, f));
    EXPECT_GE(theTileCache.GetRawBytes() + theTileCache.GetPackedBytes(), before + 100 * 75);
    image.reset();
    EXPECT_EQ(theTileCache.GetResidentCount(), 0);
    EXPECT_EQ(theTileCache.GetRawBytes() + theTileCache.GetPackedBytes(), 0u);
}

} // namespace
} // namespace corvale
