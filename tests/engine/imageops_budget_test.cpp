// Every operation on images four times larger than the memory budget gives
// the pixels it gives with room for everything, the tiles going through the
// swap file meanwhile.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <numbers>
#include <string>

#include "engine/ImageOps.h"
#include "engine/StatusProgress.h"
#include "imageops_fixture.h"
#include "progress_recording_host.h"

namespace corvale::test {
namespace {

// At eight bits this makes 6 by 16 tiles of 64 bytes, 6144 bytes in all.
constexpr int kW = 96, kH = 64; // on tiles of 16 x 4 pixels
constexpr int kTile = 16, kTileRows = 4;

// Copies 256 entries whatever the depth, so the image's palette array must be that long even at
// one bit per pixel.
Bytes PaletteBytes(const CRasterImage& image)
{
    Bytes bytes(256 * sizeof(RGBQUAD));
    std::memcpy(bytes.data(), image.m_pPalette, bytes.size());
    return bytes;
}

// The same seed gives the same pixels, which lets a test run an operation twice under different
// budgets and compare the results.
std::unique_ptr<CRasterImage> Source(int bits, uint32_t seed, int w = kW, int h = kH)
{
    return MakeImage(w, h, bits, PatternPixels(w, h, bits, seed), kTile, kTileRows);
}

Bytes Rotated(int bits, double angle, int interpolate)
{
    auto source = Source(bits, 1);
    const PixelRect b = RotatedBounds(angle, 3, 2, kW - 2, kH - 4, kW / 2, kH / 3);
    const int dw = b.right - b.left, dh = b.bottom - b.top;
    // The destination has exactly the size that RotatedBounds gives for the same angle, rectangle
    // and centre, so those arguments must stay equal in the calls. Its pixels start as zeros, so
    // one that the rotation leaves alone can't differ between two runs.
    auto destination = MakeImage(dw, dh, bits, Bytes(size_t(dw) * dh * PixelBytesOf(bits)), kTile, kTileRows);
    const int result = bits == 24 ? RotateImageRGB(angle, 3, 2, kW - 2, kH - 4, kW / 2, kH / 3, *source,
                                                   *destination, interpolate, 0x405060)
                                  : RotateImage(angle, 3, 2, kW - 2, kH - 4, kW / 2, kH / 3, *source,
                                                *destination, interpolate, 0x4F);
    EXPECT_EQ(result, kImageOpDone);
    return ReadPixels(*destination);
}

Bytes Zoomed(int bits, int flags, int dw, int dh)
{
    auto source = Source(bits, 2);
    auto destination = MakeImage(dw, dh, bits, Bytes(size_t(dw) * dh * PixelBytesOf(bits)), kTile, kTileRows);
    EXPECT_EQ(ZoomImage(*source, *destination, flags), kImageOpDone);
    return ReadPixels(*destination);
}

void SetColourfulPalette(CRasterImage& image)
{
    if (image.GetBitsPerPixel() == 24)
        return;
    // The casts wrap at 256, which spreads the colours: entry 100 gets blue 701 - 512 = 189, green
    // 1302 - 1280 = 22 and red 2903 - 2816 = 87. The three channels differ, so a conversion to
    // grey has something to change.
    for (int i = 0; i < image.GetPaletteSize(); ++i)
        image.m_pPalette[i] = RGBQUAD{uint8_t(i * 7 + 1), uint8_t(i * 13 + 2), uint8_t(i * 29 + 3), 0};
}

Bytes InPlace(int bits, const std::function<void(CRasterImage&)>& op)
{
    auto image = Source(bits, 3);
    SetColourfulPalette(*image);
    op(*image);
    Bytes result = ReadPixels(*image);
    // The palette is appended to the pixels so that one comparison also covers operations that
    // change colours through the palette. A 24-bit image has none to add.
    if (bits != 24) {
        const Bytes palette = PaletteBytes(*image);
        result.insert(result.end(), palette.begin(), palette.end());
    }
    return result;
}

// New images get the default tiles; these sources fill four of them.
constexpr int kBigW = 1024, kBigH = 1024;

Bytes Created(int bits, std::unique_ptr<CRasterImage> (*op)(CRasterImage&))
{
    auto source = MakeImage(kBigW, kBigH, bits, PatternPixels(kBigW, kBigH, bits, 4), 64, 16);
    std::unique_ptr<CRasterImage> image = op(*source);
    EXPECT_TRUE(image);
    // EXPECT_TRUE doesn't stop the function, so a null result must not be dereferenced. The empty
    // bytes returned instead end the test at its check that the roomy result isn't empty.
    return image ? ReadPixels(*image) : Bytes();
}

void ColorChange(CRasterImage& image, bool grow)
{
    image.m_nRepeatMode = 5;
    image.m_bRepeatOn = 1;
    // The count 13 passed to GrowColor and ShrinkColor is the length of this list; change them
    // together.
    const int listed[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 200, 201, 202};
    CStatusProgress progress(image.GetHeight(), nullptr);
    if (grow)
        GrowColor(image, listed, 13, 100, progress, 0);
    else
        ShrinkColor(image, listed, 13, 100, progress, 0);
}

class BudgetTest : public CacheTest {};

TEST_F(BudgetTest, TinyBudgetGivesTheSamePixels)
{
    const size_t small8 = size_t(kW) * kH;
    const struct {
        const char* name;
        size_t imageBytes; // of the largest image involved
        // Each run builds its own images and frees them before it returns. It can therefore be
        // repeated from the same input, and no image is alive when InitCache changes the budget.
        std::function<Bytes()> run;
    } ops[] = {
        {"invert", 3 * small8, [] { return InPlace(24, [](CRasterImage& i) { InvertImage(&i); }); }},
        {"rotate 8-bit interpolated", 2 * small8, [] { return Rotated(8, 0.5, 1); }},
        {"rotate 24-bit nearest", 6 * small8, [] { return Rotated(24, 2.0, 0); }},
        {"rotate 1-bit interpolated", 2 * small8, [] { return Rotated(1, 4.0, 1); }},
        {"rotate quarter turn", 3 * small8, [] { return Rotated(24, std::numbers::pi / 2, 0); }},
        {"rotate half turn", small8, [] { return Rotated(8, std::numbers::pi, 0); }},
        {"zoom plain", 3 * small8, [] { return Zoomed(8, 0, 150, 120); }},
        {"zoom smooth", 9 * small8, [] { return Zoomed(24, kZoomSmooth, 140, 130); }},
        {"mirror vertical", small8, [] { return InPlace(8, [](CRasterImage& i) { MirrorImage(i, 1); }); }},
        {"mirror horizontal", 3 * small8,
         [] { return InPlace(24, [](CRasterImage& i) { MirrorImage(i, 0); }); }},
        {"mirror one bit", small8, [] { return InPlace(1, [](CRasterImage& i) { MirrorImage(i, 0); }); }},
        {"palette to grey", small8,
         [] {
             return InPlace(8, [](CRasterImage& i) {
                 i.m_nSeparationKind = 0;
                 ConvertPaletteToGrey(i);
             });
         }},
        {"grow", small8, [] { return InPlace(8, [](CRasterImage& i) { ColorChange(i, true); }); }},
        {"shrink", small8, [] { return InPlace(8, [](CRasterImage& i) { ColorChange(i, false); }); }},
        {"expand one bit", size_t(kBigW) * kBigH, [] { return Created(1, ExpandOneBitImage); }},
        {"grey image", size_t(kBigW) * kBigH * 3, [] { return Created(24, ConvertToGreyImage); }},
    };
    for (const auto& op : ops) {
        SCOPED_TRACE(op.name);
        // The unlimited budget produces the reference result. InitCache also has to set the count
        // of swap writes back to zero, since the check below expects 0 although the previous
        // operation has swapped.
        InitCache(UINT64_MAX, 0);
        const Bytes roomy = op.run();
        ASSERT_FALSE(roomy.empty());
        EXPECT_EQ(theTileCache.GetSwapWrites(), 0u);
        // A quarter of the largest image: for "invert" that is 18432 / 4 = 4608 bytes, room for 24
        // of its 96 tiles of 192 bytes.
        InitCache(op.imageBytes / 4, 0);
        EXPECT_EQ(op.run(), roomy);
        // Without this check equal pixels would prove nothing, because an operation that fits in
        // memory passes trivially. If it fails, imageBytes is too large for that operation.
        EXPECT_GT(theTileCache.GetSwapWrites(), 0u) << "the budget never bound";
    }
}

TEST_F(BudgetTest, RowWorkBeyondTheBudgetSaysSoFirstAndGoesOn)
{
    // A band of these images (4 tile rows of 6 tiles of 64 bytes) is 1536 bytes.
    const struct {
        const char* name;
        std::function<Bytes()> run;
    } ops[] = {
        {"zoom", [] { return Zoomed(8, 0, 90, 70); }},
        {"mirror", [] { return InPlace(8, [](CRasterImage& i) { MirrorImage(i, 1); }); }},
        {"rotate", [] { return Rotated(8, std::numbers::pi, 0); }},
        {"grow", [] { return InPlace(8, [](CRasterImage& i) { ColorChange(i, true); }); }},
    };
    for (const auto& op : ops) {
        SCOPED_TRACE(op.name);
        // A new host for each operation starts with no messages, so the counts below belong to
        // this operation alone.
        CRecordingHost host;
        InitCache(UINT64_MAX, 0);
        const Bytes roomy = op.run();
        EXPECT_TRUE(host.messages.empty());
        // Just below the 1536 bytes of one band, so even a single band doesn't fit. The operation
        // must still finish with the same pixels and give one message, however many bands it works
        // through.
        InitCache(1500, 0);
        EXPECT_EQ(op.run(), roomy);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_NE(host.messages[0].find("swap file"), std::string::npos);
    }
}

// Operations that treat every pixel on its own walk the tiles in order: each
// tile goes out to the swap file at most once, however small the budget.
TEST_F(BudgetTest, PixelByPixelOperationsWriteEachTileOnce)
{
    // This is 2304 bytes, an eighth of the 24-bit image (18432 bytes) and three eighths of the
    // 8-bit one (6144 bytes), so neither fits.
    InitCache(size_t(kW) * kH * 3 / 8, 0);
    CRecordingHost host;
    // Each answers the swap writes of the operation and the tiles it may write:
    // those of the images it writes and, for sources last written in row order,
    // theirs.
    const struct {
        const char* name;
        std::function<std::pair<uint64_t, int>()> run;
    } ops[] = {
        {"invert",
         [] {
             auto image = Source(24, 5);
             // Read after the source is built, so that swapping caused by filling it isn't charged
             // to the operation.
             const uint64_t before = theTileCache.GetSwapWrites();
             InvertImage(image.get());
             return std::pair{theTileCache.GetSwapWrites() - before, image->GetTileCount()};
         }},
        {"palette to grey",
         [] {
             auto image = Source(8, 6);
             image->m_nSeparationKind = 0;
             const uint64_t before = theTileCache.GetSwapWrites();
             ConvertPaletteToGrey(*image);
             return std::pair{theTileCache.GetSwapWrites() - before, image->GetTileCount()};
         }},
        {"expand one bit",
         [] {
             auto source = Source(1, 7);
             const uint64_t before = theTileCache.GetSwapWrites();
             auto image = ExpandOneBitImage(*source);
             // The source's tiles count too: those still unsaved in memory when the operation
             // starts may have to go out to the swap file during it.
             return std::pair{theTileCache.GetSwapWrites() - before,
                              source->GetTileCount() + image->GetTileCount()};
         }},
        {"grey image",
         [] {
             auto source = Source(24, 8);
             const uint64_t before = theTileCache.GetSwapWrites();
             auto image = ConvertToGreyImage(*source);
             return std::pair{theTileCache.GetSwapWrites() - before,
                              source->GetTileCount() + image->GetTileCount()};
         }},
    };
    for (const auto& op : ops) {
        SCOPED_TRACE(op.name);
        // The host is shared by the whole loop, so the captions of the previous operation must go
        // before the count of one is checked.
        host.begun.clear();
        const auto [writes, tiles] = op.run();
        EXPECT_GT(writes, 0u) << "the budget never bound";
        // More writes than tiles would mean that some tile went out, was changed again and went
        // out once more, so the walk had come back to it. For "invert" the bound is 6 * 16 = 96
        // writes.
        EXPECT_LE(writes, uint64_t(tiles));
        ASSERT_EQ(host.begun.size(), 1u);
        EXPECT_EQ(host.begun[0], " ");
    }
}

} // namespace
} // namespace corvale::test
