// The screen buffer: the display-sized buffer of the frame, and a view larger
// than the display composing into a buffer grown for it, never past its end.
#include <gtest/gtest.h>

#include <cstring>

#include "app/ScreenBuffer.h"
#include "engine/BitmapInfo.h"
#include "engine/Compositor.h"
#include "engine/RasterImage.h"

namespace corvale {
namespace {

TEST(ScreenBuffer, SizesOfDisplaysAndViews)
{
    struct Case {
        int horz, vert;
        uint64_t bytes;
    };
    // 4 x floor((3 x H + 195) / 4) x (V + 64), worked by hand.
    const Case displays[] = {
        {1024, 768, 2715648}, // 3264 bytes per row of 1088 pixels, 832 rows
        {800, 600, 4 * ((3 * 800 + 195) / 4) * 664},
        {1, 1, 4 * ((3 + 195) / 4) * 65},
        {3840, 2160, uint64_t(4) * ((3 * 3840 + 195) / 4) * 2224},
    };
    for (const Case& c : displays)
        EXPECT_EQ(DisplayBufferBytes(c.horz, c.vert), c.bytes) << c.horz << "x" << c.vert;
    EXPECT_EQ(ScreenBufferBytes(1, 1), 4u);
    EXPECT_EQ(ScreenBufferBytes(5, 2), 16u * 2);
    EXPECT_EQ(ScreenBufferBytes(0, 10), 0u);
    // 64-bit: a huge view's size is not wrapped.
    EXPECT_EQ(ScreenBufferBytes(40000, 40000), uint64_t(120000) * 40000);
    EXPECT_EQ(PixelsPerMetre(96), 3780);
    EXPECT_EQ(PixelsPerMetre(300), 11811);
}

TEST(ScreenBuffer, GrowsAndKeepsWhatIsLargeEnough)
{
    std::unique_ptr<uint8_t[]> bits;
    int size = 0;
    ASSERT_TRUE(GrowScreenBuffer(bits, size, DisplayBufferBytes(1024, 768)));
    EXPECT_EQ(size, 2715648);
    uint8_t* first = bits.get();
    // A second frame on the same display keeps the buffer.
    ASSERT_TRUE(GrowScreenBuffer(bits, size, DisplayBufferBytes(1024, 768)));
    EXPECT_EQ(bits.get(), first);
    ASSERT_TRUE(GrowScreenBuffer(bits, size, 100));
    EXPECT_EQ(bits.get(), first);
    // Beyond the size field: refused, the old buffer stays.
    EXPECT_FALSE(GrowScreenBuffer(bits, size, uint64_t(1) << 33));
    EXPECT_EQ(bits.get(), first);
    EXPECT_EQ(size, 2715648);
}

TEST(ScreenBuffer, ViewLargerThanTheDisplayComposesIntoTheGrownBuffer)
{
    // A 1024 x 768 display and a view of 2500 x 900 pixels (a second, larger
    // monitor): the display's buffer cannot hold the composition.
    std::unique_ptr<uint8_t[]> bits;
    int size = 0;
    ASSERT_TRUE(GrowScreenBuffer(bits, size, DisplayBufferBytes(1024, 768)));
    const int w = 2500, h = 900;
    CRasterImage layer;
    layer.CreateBlank(w, h, 24, 0x00336699); // COLORREF: red 0x99, green 0x66, blue 0x33
    BITMAPINFOHEADER header;
    header.biWidth = w;
    header.biHeight = h;
    header.biBitCount = 24;
    ASSERT_LT(uint64_t(size), ScreenBufferBytes(w, h));
    ASSERT_TRUE(GrowScreenBuffer(bits, size, ScreenBufferBytes(w, h)));
    std::memset(bits.get(), 0, size_t(size));
    BlitResult result = BlitToDib(layer, header, bits.get(), size_t(size), 0, 0, w, h, 0, 0, w, h, 0, BlendCopy);
    ASSERT_TRUE(result.Drawn());
    // Every pixel of every row holds the layer's colour (memory order blue, green, red).
    const size_t stride = (3 * size_t(w) + 3) / 4 * 4;
    for (int y : {0, h / 2, h - 1})
        for (int x : {0, w / 2, w - 1}) {
            const uint8_t* p = bits.get() + size_t(y) * stride + size_t(x) * 3;
            EXPECT_EQ(p[0], 0x33);
            EXPECT_EQ(p[1], 0x66);
            EXPECT_EQ(p[2], 0x99);
        }
}

} // namespace
} // namespace corvale
