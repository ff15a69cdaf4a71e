// Blits into bitmaps and images against a naive per-pixel compositor built on the independent plane
// model; rejections, failures and their reporting; the bitmap layout as Pillow reads it.
#include <gtest/gtest.h>

#include "blend_reference.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/Compositor.h"
#include "engine/ErrorReport.h"
#include "engine/RasterImage.h"
#include "engine/ScaleTable.h"
#include "engine/TileCache.h"
#include "platform/Exceptions.h"
#include "platform/StringTable.h"
#include "progress_recording_host.h"
#include "repeat_reference.h"
#include "resources/engine/EngineStrings.h"

namespace corvale {
namespace {

namespace ref = repeat_reference;

using blend_reference::NaiveBlend;

// Expands the scale table from n source pixels to m destination pixels into a flat list.
// ForEachScaleRun hands over a source offset and a repeat count, and the offset goes in that many
// times, so entry i is the source offset shown at destination pixel i. The offsets are relative:
// callers add sx or sy. Because the engine's own table is used, the expected picture follows the
// same scaling as the blit.
std::vector<int64_t> Sequence(int32_t n, int32_t m)
{
    std::vector<int64_t> out;
    ForEachScaleRun(MakeScaleTable(n, m),
                    [&](int64_t source, int32_t count) { out.insert(out.end(), size_t(count), source); });
    return out;
}

// Keeps random pixel values within what the depth can hold, so the shadow copy and the image store
// the same number. A depth other than 24 or 8 is taken as one bit.
uint32_t Mask(int bits)
{
    return bits == 24 ? 0xFFFFFF : bits == 8 ? 0xFF : 1;
}

// A source layer with random pixels and palette, and the shadow of its pixels.
struct Layer {
    // Held by pointer so that a Layer can move when a vector of layers grows while the image stays
    // at its address. The ComposeLayer entries of the stack test keep raw pointers to it, so the
    // layers must outlive the stack.
    std::unique_ptr<CRasterImage> image = std::make_unique<CRasterImage>();
    // Row by row from the top, width entries per row with no padding. An entry is a palette index,
    // or blue | green << 8 | red << 16 at 24 bits. It is filled only by the constructor; a later
    // PutPixel on the image does not reach it.
    std::vector<uint32_t> pixels;
    int width = 0, height = 0, bits = 0;

    // Writes the same random value to the image and to the shadow, so expected pictures can be
    // computed without reading the image back. The tile size defaults to a small 3, which puts
    // tile edges inside even these tiny motifs.
    Layer(int w, int h, int b, std::mt19937& rng, int tile = 3) : width(w), height(h), bits(b)
    {
        image->AllocateTiles(w, h, b, 2, tile, tile);
        pixels.resize(size_t(w) * h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint32_t v = rng() & Mask(b);
                image->PutPixel(v, x, y);
                pixels[size_t(y) * w + x] = v;
            }
        }
        // Braces evaluate their elements from left to right, so the four draws go to blue, green,
        // red and the reserved byte in that order. The reserved byte is random too, and Channel
        // never returns it.
        for (int e = 0; e < image->GetPaletteSize(); ++e)
            image->m_pPalette[e] = RGBQUAD{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
    }
    // The pixel the plane shows (0 where its pixel lies beyond the motif).
    uint32_t At(int mode, int64_t x, int64_t y) const
    {
        // Uses the mode passed in, not the image's own m_nRepeatMode, because a blit names its
        // mode as an argument. The shift fraction does come from the image, so tests that change
        // it must do so before they compute expected pixels.
        const auto p =
            ref::Map(mode, true, width, height, image->m_nRepeatShiftNum, image->m_nRepeatShiftDen, x, y);
        return p ? pixels[size_t(p->second) * width + p->first] : 0;
    }
    // Channel 0 is blue, 1 green and 2 red at all depths, the byte order of a 24-bit DIB. For v =
    // 0x030201 at 24 bits, channel 0 gives 1 and channel 2 gives 3; for indexed pixels v selects
    // the palette entry first.
    uint8_t Channel(uint32_t v, int ch) const
    {
        if (bits == 24)
            return uint8_t(v >> (8 * ch));
        const RGBQUAD& e = image->m_pPalette[v];
        return ch == 0 ? e.rgbBlue : ch == 1 ? e.rgbGreen : e.rgbRed;
    }
};

// One blit in the argument order of BlitToDib: destination rectangle, source rectangle in the
// repeat plane, repeat mode, blend code. The tables of cases below fill it by position, so the
// fields must keep this order. In a bitmap dy counts up from the bottom memory row, in an image
// down from the top row.
struct Blit {
    int dx, dy, dw, dh, sx, sy, sw, sh, mode, code;
};

// The destination value of pixel (i, j) of the rectangle, given what it held.
uint32_t Composed(const Layer& src, const Blit& b, int dbits, int i, int j, uint32_t old)
{
    static thread_local std::vector<int64_t> hs, vs;
    // Offset i picks the source column for destination column i, and j the row counted from the
    // top of the rectangle, whatever the destination's row order. Both must lie within dw and dh,
    // since the lists hold no more entries than that.
    hs = Sequence(b.sw, b.dw);
    vs = Sequence(b.sh, b.dh);
    const uint32_t v = src.At(b.mode, b.sx + hs[size_t(i)], b.sy + vs[size_t(j)]);
    // Indexed destinations take the raw pixel value, with no palette lookup and no blending. This
    // holds only for blits that Accepted lets through, where the code is 0 and both depths are
    // equal.
    if (dbits != 24)
        return v;
    if (src.bits == 24 && b.code == 0)
        return v;
    // Channels blend independently and are packed back blue lowest. NaiveBlend clamps the opacity
    // and treats codes above 4 as 4. With code 2, source 0, old value 200 and opacity 50, the
    // channel becomes 200 - 255 * 50 / 100 = 200 - 127 = 73.
    uint32_t out = 0;
    for (int ch = 0; ch < 3; ++ch) {
        const int d = int((old >> (8 * ch)) & 0xFF);
        out |= uint32_t(NaiveBlend(b.code, src.Channel(v, ch), d, src.image->m_nOpacity)) << (8 * ch);
    }
    return out;
}

// Pixel (x, y) of a bottom-up DIB's memory row y.
uint32_t DibPixel(const std::vector<uint8_t>& bits, int64_t stride, int depth, int x, int y)
{
    // The row is a memory row, so y = 0 is the bottom line of the picture. At one bit the leftmost
    // pixel is the highest bit: x = 10 reads byte 1, bit 5. At 24 bits the bytes are blue, green,
    // red, giving the same packing as the layers' pixels.
    const uint8_t* row = bits.data() + y * stride;
    if (depth == 1)
        return (row[x / 8] >> (7 - x % 8)) & 1;
    if (depth == 8)
        return row[x];
    return uint32_t(row[x * 3]) | uint32_t(row[x * 3 + 1]) << 8 | uint32_t(row[x * 3 + 2]) << 16;
}

// Counterpart of DibPixel. At one bit it clears and sets just the pixel's own bit, so the seven
// neighbours in the byte survive: x = 3 touches only 0x10. Any nonzero v counts as 1 there.
void SetDibPixel(std::vector<uint8_t>& bits, int64_t stride, int depth, int x, int y, uint32_t v)
{
    uint8_t* row = bits.data() + y * stride;
    if (depth == 1)
        row[x / 8] = uint8_t((row[x / 8] & ~(0x80 >> (x % 8))) | (v ? 0x80 >> (x % 8) : 0));
    else if (depth == 8)
        row[x] = uint8_t(v);
    else
        row[x * 3] = uint8_t(v), row[x * 3 + 1] = uint8_t(v >> 8), row[x * 3 + 2] = uint8_t(v >> 16);
}

// Bytes per row, padded to a multiple of four as DIB rows require. Twelve pixels at 24 bits are
// 288 bits, or nine 32-bit words and 36 bytes; twenty pixels at one bit still take 4 bytes. The
// widening to 64 bits keeps the product from overflowing.
int64_t Stride(int width, int depth)
{
    return (int64_t{width} * depth + 31) / 32 * 4;
}

// A bottom-up DIB of dbits with random bytes, a little larger than the blit's rectangle.
std::vector<uint8_t> RandomDib(const Blit& b, int dbits, std::mt19937& rng, BITMAPINFOHEADER& header)
{
    // Leaves up to eight spare columns on the right and up to three spare rows above the
    // rectangle. They and the row padding are filled with random bytes as well, so a write outside
    // the rectangle shows up when whole buffers are compared. The positive height makes the bitmap
    // bottom-up.
    header.biWidth = b.dx + b.dw + int(rng() % 9);
    header.biHeight = b.dy + b.dh + int(rng() % 4);
    header.biBitCount = uint16_t(dbits);
    std::vector<uint8_t> bits(size_t(Stride(header.biWidth, dbits) * header.biHeight));
    for (uint8_t& byte : bits)
        byte = uint8_t(rng());
    return bits;
}

// The rule for codes and depths only: a plain copy between equal depths, or any code from 0 up
// into 24 bits. Whether the source rectangle fits the plane is a separate matter, settled by
// PickSource or checked by Inside.
bool Accepted(const Layer& src, const Blit& b, int dbits)
{
    return b.code >= 0 && ((b.code == 0 && dbits == src.bits) || dbits == 24);
}

// A random rectangle of the plane of mode, wholly inside it.
void PickSource(const Layer& src, Blit& b, std::mt19937& rng)
{
    const auto extent = ref::Extent(b.mode, true, src.width, src.height);
    // No extent means the plane of this mode has no edges, so negative origins are allowed: sx and
    // sy run from -30 to 30, reaching across several copies of the small motifs.
    if (!extent) {
        b.sx = int(rng() % 61) - 30;
        b.sy = int(rng() % 61) - 30;
        b.sw = 1 + int(rng() % 25);
        b.sh = 1 + int(rng() % 25);
        return;
    }
    // The origin is drawn first and the size from what is left beyond it, so the rectangle never
    // passes the edge and is never empty. With an extent of 16 and sx = 15, the width can only be
    // 1.
    b.sx = int(rng() % extent->first);
    b.sy = int(rng() % extent->second);
    b.sw = 1 + int(rng() % (extent->first - b.sx));
    b.sh = 1 + int(rng() % (extent->second - b.sy));
}

const int kModes[] = {0, 1, 2, 3, 4, 5, 6, 9, 10, 13, 14, 17, 20};
// Zero stands twice because it is the only code an indexed destination accepts. Seven checks that
// codes above 4 behave as 4.
const int kCodes[] = {0, 0, 1, 2, 3, 4, 7};
// Beside the two ends and the middle, 37 makes the divisions by 100 leave remainders, and 150 and
// -10 lie outside the range and must act as 100 and 0.
const int kOpacities[] = {0, 50, 100, 37, 150, -10};

TEST(BlitCompose, IntoBitmapsLikeTheNaiveCompositor)
{
    std::mt19937 rng(3);
    int drawn = 0;
    for (int n = 0; n < 600; ++n) {
        const int sbits = std::vector<int>{1, 8, 24}[rng() % 3];
        Layer src(1 + int(rng() % 8), 1 + int(rng() % 8), sbits, rng);
        src.image->m_nRepeatShiftNum = 1 + int(rng() % 3);
        src.image->m_nRepeatShiftDen = 1 + int(rng() % 4);
        src.image->m_nOpacity = kOpacities[rng() % 6];
        Blit b{};
        b.mode = kModes[rng() % std::size(kModes)];
        b.code = kCodes[rng() % std::size(kCodes)];
        PickSource(src, b, rng);
        b.dw = 1 + int(rng() % 25);
        b.dh = 1 + int(rng() % 25);
        b.dx = int(rng() % 9);
        b.dy = int(rng() % 5);
        // Half the bitmaps have 24 bits and the rest the depth of the source. With an indexed
        // source and an equal depth, any code but 0 must be refused, which mixes rejections into
        // the run.
        const int dbits = rng() % 2 ? 24 : sbits;
        BITMAPINFOHEADER header;
        std::vector<uint8_t> bits = RandomDib(b, dbits, rng, header);
        const int64_t stride = Stride(header.biWidth, dbits);
        // Starts as a copy of the random bitmap. A refused blit leaves it so, and the final
        // comparison then demands that the destination was not touched at all.
        std::vector<uint8_t> expected = bits;
        const bool accepted = Accepted(src, b, dbits);
        drawn += accepted ? 1 : 0;
        if (accepted) {
            for (int j = 0; j < b.dh; ++j) {
                // The rectangle's top line lies in its highest memory row. With dy = 1 and dh = 3,
                // j = 0 goes to memory row 3 and j = 2 to row 1.
                const int memoryRow = b.dy + b.dh - 1 - j;
                for (int i = 0; i < b.dw; ++i) {
                    const uint32_t old = DibPixel(expected, stride, dbits, b.dx + i, memoryRow);
                    SetDibPixel(expected, stride, dbits, b.dx + i, memoryRow,
                                Composed(src, b, dbits, i, j, old));
                }
            }
        }
        const int modeBefore = src.image->m_nRepeatMode;
        const BlitResult result = BlitToDib(*src.image, header, bits.data(), bits.size(), b.dx, b.dy, b.dw,
                                            b.dh, b.sx, b.sy, b.sw, b.sh, b.mode, b.code);
        ASSERT_EQ(result.nResult, accepted ? 0 : -1) << "case " << n;
        EXPECT_FALSE(result.failure);
        // Compares the whole buffer, including the spare columns, spare rows and padding, not just
        // the rectangle.
        ASSERT_EQ(bits, expected) << "case " << n << ": source " << sbits << " bits " << src.width << "x"
                                  << src.height << " mode " << b.mode << " code " << b.code << " into "
                                  << dbits << " rect " << b.dx << "," << b.dy << "," << b.dw << "," << b.dh
                                  << " from " << b.sx << "," << b.sy << "," << b.sw << "," << b.sh;
        // The mode is an argument of the blit, so the source image must come out with its own
        // repeat settings as they were, after rejections too.
        EXPECT_EQ(src.image->m_nRepeatMode, modeBefore);
        EXPECT_EQ(src.image->m_bRepeatOn, 0);
    }
    // Guards the test itself: if the random choices or the acceptance rule changed so that most
    // blits were refused, the comparison above would prove little.
    EXPECT_GT(drawn, 400);
}

// The same comparison with a tiled image as destination. Rows are not flipped here: line j of the
// rectangle lands in image row dy + j.
TEST(BlitCompose, IntoImagesLikeTheNaiveCompositor)
{
    std::mt19937 rng(9);
    int drawn = 0;
    for (int n = 0; n < 250; ++n) {
        const int sbits = std::vector<int>{1, 8, 24}[rng() % 3];
        Layer src(1 + int(rng() % 8), 1 + int(rng() % 8), sbits, rng);
        src.image->m_nOpacity = kOpacities[rng() % 6];
        Blit b{};
        b.mode = kModes[rng() % std::size(kModes)];
        b.code = kCodes[rng() % std::size(kCodes)];
        PickSource(src, b, rng);
        b.dw = 1 + int(rng() % 20);
        b.dh = 1 + int(rng() % 20);
        b.dx = int(rng() % 6);
        b.dy = int(rng() % 6);
        const int dbits = rng() % 2 ? 24 : sbits;
        // Tiles of 4 against 3 in the source keep the tile edges of the two images from falling
        // together throughout, so runs get split at different places on either side.
        Layer dst(b.dx + b.dw + int(rng() % 5), b.dy + b.dh + int(rng() % 5), dbits, rng, 4);
        // The destination's own repeat settings play no part.
        dst.image->m_nRepeatMode = 3;
        dst.image->m_bRepeatOn = 1;
        std::vector<uint32_t> expected = dst.pixels;
        const bool accepted = Accepted(src, b, dbits);
        drawn += accepted ? 1 : 0;
        if (accepted) {
            for (int j = 0; j < b.dh; ++j) {
                for (int i = 0; i < b.dw; ++i) {
                    uint32_t& pixel = expected[size_t(b.dy + j) * dst.width + b.dx + i];
                    pixel = Composed(src, b, dbits, i, j, pixel);
                }
            }
        }
        const BlitResult result = BlitToImage(*src.image, *dst.image, b.dx, b.dy, b.dw, b.dh, b.sx, b.sy,
                                              b.sw, b.sh, b.mode, b.code);
        ASSERT_EQ(result.nResult, accepted ? 0 : -1) << "case " << n;
        // Reads back the full destination, so pixels outside the rectangle are checked for being
        // unchanged as well as those inside for their blend.
        for (int y = 0; y < dst.height; ++y) {
            for (int x = 0; x < dst.width; ++x) {
                uint32_t v = 0;
                dst.image->GetPixel(v, x, y);
                ASSERT_EQ(v, expected[size_t(y) * dst.width + x])
                    << "case " << n << " at " << x << "," << y << ": source " << sbits << " mode " << b.mode
                    << " code " << b.code << " into " << dbits;
            }
        }
    }
    EXPECT_GT(drawn, 150);
}

// Whether the blit's source rectangle lies wholly in the plane of its mode.
bool Inside(const Layer& src, const Blit& b)
{
    const auto extent = ref::Extent(b.mode, true, src.width, src.height);
    return !extent || (b.sx >= 0 && b.sy >= 0 && int64_t{b.sx} + b.sw <= extent->first &&
                       int64_t{b.sy} + b.sh <= extent->second);
}

// Stacks of layers composed in one call, like the layers drawn one by one by the naive compositor and
// stopping at the first refused: mostly one-bit separations (composed in one pass), with stacks that
// cannot be (five layers, other depths, a first code that reads the destination, narrow bitmaps), rows
// long enough for the groups of pixels, and a rectangle that one layer's plane does not hold.
TEST(BlitCompose, LayerStacksLikeTheLayersOneByOne)
{
    std::mt19937 rng(17);
    int combined = 0;
    int refused = 0;
    for (int n = 0; n < 400; ++n) {
        const int count = 1 + int(rng() % 5);
        const int width = 1 + int(rng() % 12);
        const int height = 1 + int(rng() % 8);
        std::vector<Layer> layers;
        std::vector<int> codes;
        for (int l = 0; l < count; ++l) {
            // Seven layers in eight have one bit; the others have 8 or 24 and keep a stack from
            // being all one-bit.
            const int bits = rng() % 8 ? 1 : std::vector<int>{8, 24}[rng() % 2];
            const bool sameSize = rng() % 10 != 0;
            // About one layer in ten gets a size of its own. This is what can make the shared
            // source rectangle fall outside the plane of a later layer.
            layers.emplace_back(sameSize ? width : 1 + int(rng() % 12),
                                sameSize ? height : 1 + int(rng() % 8), bits, rng);
            layers.back().image->m_nOpacity = kOpacities[rng() % 6];
            // Three times in four the bottom layer gets code 0 or 1, whose results do not depend
            // on the destination. Otherwise it draws from kCodes like the upper layers, so codes
            // that read the old pixels also occur at the bottom.
            codes.push_back(l == 0 && rng() % 4 ? int(rng() % 2) : kCodes[rng() % std::size(kCodes)]);
        }
        Blit b{};
        b.mode = kModes[rng() % std::size(kModes)];
        PickSource(layers[0], b, rng);
        b.dw = 1 + int(rng() % 40);
        b.dh = 1 + int(rng() % 12);
        b.dx = int(rng() % 9);
        b.dy = int(rng() % 5);
        const int dbits = rng() % 6 ? 24 : 1;
        BITMAPINFOHEADER header;
        std::vector<uint8_t> bits = RandomDib(b, dbits, rng, header);
        const int64_t stride = Stride(header.biWidth, dbits);
        std::vector<uint8_t> expected = bits;
        std::vector<ComposeLayer> stack;
        bool drawn = true;
        // Marks the stacks described above as fit for one pass: two to four one-bit layers into 24
        // bits with a first code of 0 or 1. It only feeds the count at the end; the expected
        // pixels are the same whichever way the engine draws.
        bool oneBit = dbits == 24 && count >= 2 && count <= 4 && codes[0] <= 1;
        for (int l = 0; l < count; ++l) {
            stack.push_back(ComposeLayer{layers[size_t(l)].image.get(), codes[size_t(l)]});
            Blit layerBlit = b;
            layerBlit.code = codes[size_t(l)];
            oneBit = oneBit && layers[size_t(l)].bits == 1;
            // Once a layer is refused, it and those above it leave no mark, while the layers below
            // it stay drawn. The loop goes on rather than breaking off because the stack must
            // still receive its remaining layers. If the second of three is refused, expected
            // holds the first alone and the result is -1.
            if (!drawn || !Accepted(layers[size_t(l)], layerBlit, dbits) ||
                !Inside(layers[size_t(l)], layerBlit)) {
                drawn = false;
                continue;
            }
            for (int j = 0; j < b.dh; ++j) {
                const int memoryRow = b.dy + b.dh - 1 - j;
                for (int i = 0; i < b.dw; ++i) {
                    // Reads from expected, not from the original bitmap, so a layer blends over
                    // what the layers below have left there.
                    const uint32_t old = DibPixel(expected, stride, dbits, b.dx + i, memoryRow);
                    SetDibPixel(expected, stride, dbits, b.dx + i, memoryRow,
                                Composed(layers[size_t(l)], layerBlit, dbits, i, j, old));
                }
            }
        }
        combined += oneBit && drawn ? 1 : 0;
        refused += drawn ? 0 : 1;
        const BlitResult result = ComposeToDib(stack.data(), count, header, bits.data(), bits.size(), b.dx,
                                               b.dy, b.dw, b.dh, b.sx, b.sy, b.sw, b.sh, b.mode);
        ASSERT_EQ(result.nResult, drawn ? 0 : -1) << "case " << n;
        EXPECT_FALSE(result.failure);
        ASSERT_EQ(bits, expected) << "case " << n << ": " << count << " layers, mode " << b.mode << " into "
                                  << dbits << " rect " << b.dx << "," << b.dy << "," << b.dw << "," << b.dh
                                  << " from " << b.sx << "," << b.sy << "," << b.sw << "," << b.sh;
        for (const Layer& layer : layers)
            EXPECT_EQ(layer.image->m_bRepeatOn, 0);
    }
    // Ensures that the run held enough stacks for the one-pass case and enough refusals for both
    // paths to be tested.
    EXPECT_GT(combined, 100);
    EXPECT_GT(refused, 20);
}

// Arguments that are refused: -1, no failure, no message, destination and source untouched.
// Indexed and 24-bit layers into a screen wide enough for the writers' groups of pixels and their
// chunks to matter: every row length modulo four, chunk edges crossed, unscaled and scaled rows.
TEST(BlitCompose, LongIndexedRowsLikeTheNaiveCompositor)
{
    std::mt19937 rng(11);
    for (int n = 0; n < 56; ++n) {
        // Cases 0 to 35 alternate between 8-bit and one-bit sources, and 36 to 55 have 24 bits.
        // The 3-row motif is 40 to 69 pixels wide, so a row of over a thousand pixels repeats it
        // many times.
        const int sbits = n >= 36 ? 24 : n % 2 ? 1 : 8;
        Layer src(40 + int(rng() % 30), 3, sbits, rng, 16);
        src.image->m_nOpacity = kOpacities[rng() % 6];
        Blit b{};
        b.mode = 1; // every span of the plane exists
        // Indexed sources step through codes 0 to 2, two cases at a time so that both depths meet
        // each code: n = 2 and 3 both give code 1. The 24-bit cases run through codes 0 to 4.
        b.code = n >= 36 ? n % 5 : n / 2 % 3;
        b.dw = 1020 + int(rng() % 1100);
        b.dh = 2;
        b.dx = int(rng() % 5);
        b.dy = 1;
        b.sx = int(rng() % 50) - 25;
        b.sy = int(rng() % 7) - 3;
        // Two cases in three are unscaled. In the third, the source width lies between half the
        // row and just under one and a half times it, so rows are both stretched and shrunk.
        b.sw = n % 3 ? b.dw : b.dw / 2 + int(rng() % b.dw);
        b.sh = 2;
        BITMAPINFOHEADER header;
        header.biWidth = b.dx + b.dw + int(rng() % 9);
        header.biHeight = b.dy + b.dh + 1;
        header.biBitCount = 24;
        const int64_t stride = Stride(header.biWidth, 24);
        std::vector<uint8_t> bits(size_t(stride * header.biHeight));
        for (uint8_t& byte : bits)
            byte = uint8_t(rng());
        std::vector<uint8_t> expected = bits;
        // Computed once per case, since Composed would rebuild both sequences for each of these
        // many pixels. No vertical sequence is needed: sh equals dh, so line j simply shows source
        // row sy + j.
        const std::vector<int64_t> hs = Sequence(b.sw, b.dw);
        for (int j = 0; j < b.dh; ++j) {
            const int memoryRow = b.dy + b.dh - 1 - j;
            for (int i = 0; i < b.dw; ++i) {
                const uint32_t v = src.At(b.mode, b.sx + hs[size_t(i)], b.sy + j);
                const uint32_t old = DibPixel(expected, stride, 24, b.dx + i, memoryRow);
                uint32_t out = 0;
                for (int ch = 0; ch < 3; ++ch) {
                    const int d = int((old >> (8 * ch)) & 0xFF);
                    out |= uint32_t(NaiveBlend(b.code, src.Channel(v, ch), d, src.image->m_nOpacity))
                           << (8 * ch);
                }
                SetDibPixel(expected, stride, 24, b.dx + i, memoryRow, out);
            }
        }
        const BlitResult result = BlitToDib(*src.image, header, bits.data(), bits.size(), b.dx, b.dy, b.dw,
                                            b.dh, b.sx, b.sy, b.sw, b.sh, b.mode, b.code);
        ASSERT_TRUE(result.Drawn()) << "case " << n;
        ASSERT_EQ(bits, expected) << "case " << n << ": source " << sbits << " bits, code " << b.code
                                  << ", rect " << b.dx << "," << b.dw << " from " << b.sx << "," << b.sw;
    }
}

TEST(BlitCompose, RejectedBlitsLeaveEverythingAsItWas)
{
    // Collects messages for the whole test; the last check requires that none of the refusals
    // produced one.
    CRecordingHost host;
    std::mt19937 rng(1);
    Layer src8(10, 10, 8, rng);
    Layer src1(10, 10, 1, rng);
    Layer dst24(12, 12, 24, rng);
    // Repeat settings other than the defaults, so that a refused blit which changed or reset them
    // would be noticed.
    src8.image->m_nRepeatMode = 5;
    src8.image->m_bRepeatOn = 1;
    // A row breaks one condition and is otherwise drawable. In the first, mode 3 makes the plane
    // of the 10-pixel motif 20 wide, and 15 + 6 = 21 passes it. In the case one byte short, the
    // buffer has 12 * 36 - 1 = 431 bytes, while the rectangle's last pixel ends at byte 432.
    struct Case {
        const char* what;
        Layer* src;
        int dibBits;
        // Goes into the header as it stands, negative for a top-down bitmap. The buffer is sized
        // for twelve rows in any case, so that case is refused for its row order and not for a
        // lack of bytes.
        int32_t dibHeight;
        size_t sizeCut; // bytes short of the buffer the header describes
        Blit b;
    } cases[] = {
        {"source rectangle beyond the plane", &src8, 24, 12, 0, {0, 0, 4, 4, 15, 0, 6, 4, 3, 0}},
        {"source width 0", &src8, 24, 12, 0, {0, 0, 4, 4, 0, 0, 0, 4, 3, 0}},
        {"source height 0", &src8, 24, 12, 0, {0, 0, 4, 4, 0, 0, 4, 0, 1, 0}},
        {"negative source in mode 0", &src8, 24, 12, 0, {0, 0, 4, 4, -1, 0, 4, 4, 0, 0}},
        {"destination beyond the right", &src8, 24, 12, 0, {9, 0, 4, 4, 0, 0, 4, 4, 0, 0}},
        {"destination below the top", &src8, 24, 12, 0, {0, 9, 4, 4, 0, 0, 4, 4, 0, 0}},
        {"negative dx", &src8, 24, 12, 0, {-1, 0, 4, 4, 0, 0, 4, 4, 0, 0}},
        {"destination width 0", &src8, 24, 12, 0, {0, 0, 0, 4, 0, 0, 4, 4, 0, 0}},
        {"top-down bitmap", &src8, 24, -12, 0, {0, 0, 4, 4, 0, 0, 4, 4, 0, 0}},
        {"8-bit bitmap, code 1", &src8, 8, 12, 0, {0, 0, 4, 4, 0, 0, 4, 4, 0, 1}},
        {"1-bit bitmap, 8-bit source", &src8, 1, 12, 0, {0, 0, 4, 4, 0, 0, 4, 4, 0, 0}},
        {"1-bit bitmap, code 2", &src1, 1, 12, 0, {0, 0, 4, 4, 0, 0, 4, 4, 0, 2}},
        {"negative blend code", &src8, 24, 12, 0, {0, 0, 4, 4, 0, 0, 4, 4, 0, -1}},
        {"most negative blend code", &src1, 24, 12, 0, {0, 0, 4, 4, 0, 0, 4, 4, 0, INT32_MIN}},
        {"bits one byte short", &src8, 24, 12, 1, {0, 8, 12, 4, 0, 0, 4, 4, 0, 0}},
        {"bits a row short", &src8, 8, 12, 16, {0, 0, 4, 12, 0, 0, 4, 4, 0, 0}},
        {"32-bit bitmap", &src8, 32, 12, 0, {0, 0, 4, 4, 0, 0, 4, 4, 0, 0}},
    };
    for (const Case& c : cases) {
        BITMAPINFOHEADER header;
        header.biWidth = 12;
        header.biHeight = c.dibHeight;
        header.biBitCount = uint16_t(c.dibBits);
        // A uniform fill makes a stray write easy to see in the comparison with the copy taken
        // before the blit.
        std::vector<uint8_t> bits(size_t(Stride(12, c.dibBits) * 12) - c.sizeCut, 0x3C);
        const std::vector<uint8_t> before = bits;
        const std::vector<uint32_t> pixels = c.src->pixels;
        const int mode = c.src->image->m_nRepeatMode, on = c.src->image->m_bRepeatOn;
        const Blit& b = c.b;
        const BlitResult r = BlitToDib(*c.src->image, header, bits.data(), bits.size(), b.dx, b.dy, b.dw,
                                       b.dh, b.sx, b.sy, b.sw, b.sh, b.mode, b.code);
        EXPECT_EQ(r.nResult, -1) << c.what;
        EXPECT_FALSE(r.failure) << c.what;
        EXPECT_EQ(bits, before) << c.what;
        EXPECT_EQ(c.src->image->m_nRepeatMode, mode) << c.what;
        EXPECT_EQ(c.src->image->m_bRepeatOn, on) << c.what;
    }
    // The exact fit is accepted: the last row ends where the rectangle's last pixel does.
    BITMAPINFOHEADER header;
    header.biWidth = 12;
    header.biHeight = 12;
    header.biBitCount = 24;
    // Eleven full rows of 36 bytes and four pixels of the twelfth, 408 bytes in all. The rectangle
    // covers memory rows 8 to 11 from column 0, so its last pixel ends exactly there; the rest of
    // the last row need not exist.
    std::vector<uint8_t> bits(size_t(Stride(12, 24) * 11 + 3 * 4));
    EXPECT_EQ(BlitToDib(*src8.image, header, bits.data(), bits.size(), 0, 8, 4, 4, 0, 0, 4, 4, 0, 0).nResult,
              0);
    EXPECT_EQ(BlitToDib(*src8.image, header, nullptr, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0).nResult, -1);

    // An image is never blitted onto itself.
    const std::vector<uint32_t> pixels = src8.pixels;
    // The two rectangles overlap, so the pixel check that follows would show any row that had been
    // copied before the refusal.
    EXPECT_EQ(BlitToImage(*src8.image, *src8.image, 0, 0, 4, 4, 2, 2, 4, 4, 0, 0).nResult, -1);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            uint32_t v = 0;
            src8.image->GetPixel(v, x, y);
            ASSERT_EQ(v, pixels[size_t(y) * 10 + x]);
        }
    }
    EXPECT_EQ(BlitToImage(*src8.image, *dst24.image, 0, 0, 13, 4, 0, 0, 4, 4, 0, 0).nResult, -1);
    EXPECT_TRUE(host.messages.empty());
}

// The one-bit layout and the bottom-up rows, as given by the edge cases.
TEST(BlitCompose, OneBitBitsAndBottomRow)
{
    std::mt19937 rng(2);
    Layer src(10, 3, 1, rng);
    // Changes the image but not src.pixels, so this test compares against literal bytes instead of
    // calling Composed.
    for (int x = 0; x < 10; ++x)
        src.image->PutPixel(1, x, 0);
    BITMAPINFOHEADER header;
    header.biWidth = 20;
    header.biHeight = 3;
    header.biBitCount = 1;
    std::vector<uint8_t> bits(4 * 3, 0);
    ASSERT_EQ(BlitToDib(*src.image, header, bits.data(), bits.size(), 3, 0, 10, 1, 0, 0, 10, 1, 0, 0).nResult,
              0);
    // Bits 4 to 0 of byte 0 and 7 to 3 of byte 1 of memory row 0, the picture's bottom line; nothing else.
    EXPECT_EQ(bits, std::vector<uint8_t>({0x1F, 0xF8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The reverse case: zeros drawn over ones. It shows that the copy clears bits as well as
    // setting them, and that the three bits on either side of the ten pixels keep their ones.
    std::fill(bits.begin(), bits.end(), 0xFF);
    for (int x = 0; x < 10; ++x)
        src.image->PutPixel(0, x, 0);
    ASSERT_EQ(BlitToDib(*src.image, header, bits.data(), bits.size(), 3, 0, 10, 1, 0, 0, 10, 1, 0, 0).nResult,
              0);
    EXPECT_EQ(bits,
              std::vector<uint8_t>({0xE0, 0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// Writes the DIB as a BMP file and has Pillow read it back: one line "mode width height", then the
// picture's rows top-down, each pixel as its index (1 and 8 bits) or as B | G << 8 | R << 16.
std::vector<std::vector<uint32_t>> ReadBackWithPillow(const BITMAPINFOHEADER& header,
                                                      const std::vector<uint8_t>& bits, int paletteEntries,
                                                      const std::string& name)
{
    // Named per process: other runs of this test on the machine use the same folder.
    const std::string stem = ::testing::TempDir() + name + "_" + std::to_string(getpid());
    const std::string path = stem + ".bmp";
    {
        // The stream lives in a block of its own so that the file is flushed and closed before
        // Python opens it.
        std::ofstream out(path, std::ios::binary);
        // Both helpers write the low byte first, as the BMP format requires, whatever the byte
        // order of the machine.
        auto u16 = [&](uint32_t v) { out.put(char(v)), out.put(char(v >> 8)); };
        auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
        // The pixel data follows the 14-byte file header, the 40-byte info header and four bytes
        // per palette entry: 54 without a palette, 62 with two entries, 1078 with 256.
        const uint32_t offset = 14 + 40 + 4 * paletteEntries;
        out.write("BM", 2);
        u32(offset + uint32_t(bits.size()));
        u32(0);
        u32(offset);
        BITMAPINFOHEADER h = header;
        h.biClrUsed = uint32_t(paletteEntries);
        out.write(reinterpret_cast<const char*>(&h), sizeof h);
        for (int e = 0; e < paletteEntries; ++e) // grey ramp (or black and white) so that index = value
            u32(0x010101u * uint32_t(paletteEntries == 2 ? e * 255 : e));
        out.write(reinterpret_cast<const char*>(bits.data()), std::streamsize(bits.size()));
    }
    // The script packs an RGB tuple with red highest, to match DibPixel, and turns the 255 that
    // Pillow returns for a white one-bit pixel into 1. Rows are printed in Pillow's order, from
    // the top of the picture.
    const std::string script = "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                               "print(im.mode, im.size[0], im.size[1])\n"
                               "for y in range(im.size[1]):\n"
                               "    row = []\n"
                               "    for x in range(im.size[0]):\n"
                               "        v = im.getpixel((x, y))\n"
                               "        if im.mode == 'RGB': v = v[2] | v[1] << 8 | v[0] << 16\n"
                               "        elif im.mode == '1': v = 1 if v else 0\n"
                               "        row.append(str(v))\n"
                               "    print(' '.join(row))\n";
    const std::string scriptPath = stem + ".py";
    // The temporary stream is destroyed at the end of this statement, so the script is complete on
    // disk before it is run.
    std::ofstream(scriptPath) << script;
    std::vector<std::vector<uint32_t>> rows;
    FILE* pipe = popen(("/usr/bin/python3 " + scriptPath + " " + path).c_str(), "r");
    // An empty result is the sign of failure here; the caller's check for eleven rows then fails.
    // The same happens if the script prints nothing, because height stays 0.
    if (!pipe)
        return rows;
    std::string text;
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        text.append(chunk, n);
    pclose(pipe);
    std::istringstream lines(text);
    std::string mode;
    int width = 0, height = 0;
    lines >> mode >> width >> height;
    for (int y = 0; y < height; ++y) {
        rows.emplace_back(size_t(width));
        for (uint32_t& v : rows.back())
            lines >> v;
    }
    std::remove(path.c_str());
    std::remove(scriptPath.c_str());
    return rows;
}

// Pillow sees the source's repeat plane upright, at the right place, for every bitmap depth.
TEST(BlitCompose, PillowReadsTheComposedBitmap)
{
    if (std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0)
        FAIL() << "Pillow is not installed; scripts/setup.sh installs it";
    std::mt19937 rng(8);
    for (int depth : {1, 8, 24}) {
        Layer src(13, 7, depth, rng);
        BITMAPINFOHEADER header;
        header.biWidth = 37;
        header.biHeight = 11;
        header.biBitCount = uint16_t(depth);
        // Starts out black, so anything outside the rectangle must read back as 0.
        std::vector<uint8_t> bits(size_t(Stride(37, depth) * 11), 0);
        // Mode 3 doubles the motif both ways; enlarge its top half 26 x 7 to 29 x 9.
        const Blit b{3, 1, 29, 9, 0, 0, 26, 7, 3, 0};
        ASSERT_EQ(BlitToDib(*src.image, header, bits.data(), bits.size(), b.dx, b.dy, b.dw, b.dh, b.sx, b.sy,
                            b.sw, b.sh, b.mode, b.code)
                      .nResult,
                  0);
        const auto picture = ReadBackWithPillow(header, bits,
                                                depth == 24  ? 0
                                                : depth == 8 ? 256
                                                             : 2,
                                                "blit_pillow_" + std::to_string(depth));
        ASSERT_EQ(picture.size(), 11u) << depth;
        // Here 11 - 1 - 9 = 1: one empty line above the rectangle and, with dy = 1, one below it.
        // Picture row 1 is memory row 9, where line j = 0 was drawn.
        const int top = 11 - b.dy - b.dh; // the picture row that shows the first destination row
        for (int r = 0; r < 11; ++r) {
            for (int x = 0; x < 37; ++x) {
                const int j = r - top;
                const int i = x - b.dx;
                const bool inside = j >= 0 && j < b.dh && i >= 0 && i < b.dw;
                // The old value passed is 0 and does not matter, since a plain copy ignores it.
                // Unlike the other tests, this one does not rely on DibPixel for the row order or
                // bit layout: an independent reader confirms them.
                ASSERT_EQ(picture[size_t(r)][size_t(x)], inside ? Composed(src, b, depth, i, j, 0) : 0u)
                    << depth << " bits, picture " << x << "," << r;
            }
        }
    }
}

// A reader whose every tile read raises the given failure.
class CFailingReader : public ITileReader {
public:
    // Takes the throwing code as a function, so one reader class can raise exceptions of unrelated
    // types, even a bare int, from the same point in the blit.
    explicit CFailingReader(std::function<void()> raise) : m_raise(std::move(raise)) {}
    void ReadTileBytes(uint64_t, void*, size_t) override { m_raise(); }
    void FreeBuffers() override {}

private:
    std::function<void()> m_raise;
};

// A failing blit returns what it raised and shows nothing; the caller shows it once, when painting is over.
TEST(BlitCompose, FailuresOfEveryKindAreReportedOnceAfterPainting)
{
    RegisterEngineStrings();
    // Pairs what is thrown inside the blit with the reporter whose message must appear for it. The
    // two memory kinds share one report, and a thrown int is taken as the id of the message to
    // show.
    struct Kind {
        const char* what;
        std::function<void()> raise;
        std::function<void()> report; // what the reporters show for it
    } kinds[] = {
        {"file", [] { throw CFileException(CFileException::hardIO, "/tmp/swap.tmp", 5); },
         [] { ReportFileException(CFileException(CFileException::hardIO, "/tmp/swap.tmp", 5)); }},
        {"memory", [] { throw CMemoryException(); }, [] { ReportOutOfMemory(CMemoryException()); }},
        {"bad_alloc", [] { throw std::bad_alloc(); }, [] { ReportOutOfMemory(CMemoryException()); }},
        {"string id", [] { throw int(IDS_FILE_BAD_DATA); }, [] { ReportError(IDS_FILE_BAD_DATA); }},
        {"other", [] { throw std::runtime_error("boom"); }, [] { ReportSystemError(); }},
    };
    for (const Kind& kind : kinds) {
        std::string expected;
        {
            // Recorded in an inner scope, so this host is gone before the next one is created and
            // the expected message is not counted among those of the blit.
            CRecordingHost reference;
            kind.report();
            ASSERT_EQ(reference.messages.size(), 1u);
            expected = reference.messages[0];
        }
        CRecordingHost host;
        // Rows 0, 2, 4 and 6 are in memory; the tiles of the odd rows lie in a file that fails.
        CRasterImage src;
        src.AllocateTiles(8, 8, 24, 2, 4, 4);
        // Colours differ from row to row: row 0 holds 0x010203 and row 2 holds 0x030609. The first
        // is what the check on the top memory row looks for.
        for (int y = 0; y < 8; y += 2)
            src.FillRowSpan(0x010203u * uint32_t(y + 1), y, 0, 8);
        src.SetReader(std::make_unique<CFailingReader>(kind.raise));
        // Index GetTilesAcross() is the first tile past the first line of tiles. The check on
        // m_nFirstRow confirms that it starts at row 1; otherwise the failure would strike at a
        // different row and the checks on the drawn rows would mean something else.
        CRasterTile& tile = src.GetTile(src.GetTilesAcross());
        ASSERT_EQ(tile.m_nFirstRow, 1);
        // Marks the tile as lying in the source, so the blit has to ask the reader for its bytes
        // as soon as it reaches row 1, and the reader throws.
        tile.m_nFlags = TILE_IN_SOURCE;
        tile.m_nSourceLength = tile.m_nRawSize;

        BITMAPINFOHEADER header;
        header.biWidth = 8;
        header.biHeight = 8;
        header.biBitCount = 24;
        std::vector<uint8_t> bits(size_t(Stride(8, 24) * 8), 0x11);
        BlitResult r = BlitToDib(src, header, bits.data(), bits.size(), 0, 0, 8, 8, 0, 0, 8, 8, 0, 0);
        EXPECT_EQ(r.nResult, -1) << kind.what;
        EXPECT_TRUE(r.failure) << kind.what;
        EXPECT_TRUE(host.messages.empty()) << kind.what << ": no message while painting";
        // Rows drawn before the failure stay drawn: the top source row is in the top memory row.
        EXPECT_EQ(DibPixel(bits, Stride(8, 24), 24, 0, 7), 0x010203u) << kind.what;
        // The second line from the top still has its 0x11 fill: the blit works downwards and
        // stopped at source row 1 before writing it.
        EXPECT_EQ(DibPixel(bits, Stride(8, 24), 24, 0, 6), 0x111111u) << kind.what;
        // The first call shows the message and clears the failure, so the second has nothing to
        // show. Hence one message, and an empty failure afterwards.
        ReportBlitFailure(r);
        ReportBlitFailure(r);
        ASSERT_EQ(host.messages.size(), 1u) << kind.what;
        EXPECT_EQ(host.messages[0], expected) << kind.what;
        EXPECT_FALSE(r.failure);
    }
    // Drawn and rejected blits have nothing to report.
    CRecordingHost host;
    BlitResult drawn;
    ReportBlitFailure(drawn);
    // A rejection has the same result of -1 as a failure; only the empty failure pointer tells
    // them apart, and that is what keeps the reporter silent.
    BlitResult rejected{-1, nullptr};
    ReportBlitFailure(rejected);
    EXPECT_TRUE(host.messages.empty());
}

} // namespace
} // namespace corvale
