// Blend tables against the blend formulas written out per pixel.
#include <gtest/gtest.h>

#include "blend_reference.h"

#include <algorithm>
#include <vector>

#include "engine/BlendTable.h"
#include "engine/RasterImage.h"
#include "engine/RowWriter.h"

namespace corvale {
namespace {

using blend_reference::NaiveBlend;

TEST(BlendTable, ExamplesOfTheCodes)
{
    EXPECT_EQ(BlendChannel(BlendSubtractSource, 0, 200, 50), 73);
    EXPECT_EQ(BlendChannel(BlendSubtractDest, 200, 0, 50), 73);
    for (int s : {0, 77, 255}) {
        EXPECT_EQ(BlendChannel(BlendAlpha, s, 19, 100), s);
        EXPECT_EQ(BlendChannel(BlendAlpha, s, 19, 0), 19);
        EXPECT_EQ(BlendChannel(BlendOnWhite, s, 0, 0), 255);
    }
    EXPECT_EQ(BlendCodeFor(BlendMixture, true), BlendOnWhite);
    EXPECT_EQ(BlendCodeFor(BlendMixture, false), BlendSubtractSource);
    EXPECT_EQ(BlendCodeFor(BlendOverlay, true), BlendOnWhite);
    EXPECT_EQ(BlendCodeFor(BlendOverlay, false), BlendAlpha);
    EXPECT_EQ(BlendCodeFor(BlendTransparent, true), BlendCopy);
    EXPECT_EQ(BlendCodeFor(BlendTransparent, false), BlendSubtractDest);
    EXPECT_EQ(BlendCodeFor(7, false), BlendSubtractDest);
    EXPECT_EQ(ClampOpacity(-20), 0);
    EXPECT_EQ(ClampOpacity(250), 100);
    EXPECT_EQ(ClampOpacity(42), 42);
}

// Every code (9 counts as 4), opacities 0, 50 and 100 and out-of-range ones, both source kinds.
TEST(BlendTable, TablesHoldTheFormulaForEveryCodeDepthAndOpacity)
{
    std::vector<uint8_t> palette(256 * 4);
    for (int e = 0; e < 256; ++e) {
        palette[size_t(e) * 4 + 0] = uint8_t(e);
        palette[size_t(e) * 4 + 1] = uint8_t(255 - e);
        palette[size_t(e) * 4 + 2] = uint8_t(e * 5);
        palette[size_t(e) * 4 + 3] = 0x77; // reserved byte, never copied
    }
    for (int code : {0, 1, 2, 3, 4, 9}) {
        for (int op : {0, 50, 100, -30, 130}) {
            SCOPED_TRACE(::testing::Message() << "code " << code << " opacity " << op);
            // 24-bit sources are blended by BlendBytes, without a table.
            EXPECT_TRUE(BuildBlendTable(24, nullptr, 0, 24, code, op).empty());
            for (int bits : {1, 8}) {
                const int entries = bits == 1 ? 2 : 256;
                if (code == 0) {
                    EXPECT_TRUE(BuildBlendTable(bits, palette.data(), entries, bits, 0, op).empty());
                }
                const BlendTable t = BuildBlendTable(bits, palette.data(), entries, 24, code, op);
                if (code <= 1) {
                    ASSERT_EQ(t.size(), size_t(entries) * 4);
                    for (int e = 0; e < entries; ++e) {
                        for (int ch = 0; ch < 3; ++ch)
                            ASSERT_EQ(t[size_t(e) * 4 + ch],
                                      NaiveBlend(code, palette[size_t(e) * 4 + ch], 0, op));
                        ASSERT_EQ(t[size_t(e) * 4 + 3], 0);
                    }
                } else {
                    ASSERT_EQ(t.size(), size_t(entries) * 768);
                    for (int e = 0; e < entries; ++e) {
                        for (int ch = 0; ch < 3; ++ch) {
                            for (int d = 0; d < 256; ++d)
                                ASSERT_EQ(t[size_t(e) * 768 + ch * 256 + d],
                                          NaiveBlend(code, palette[size_t(e) * 4 + ch], d, op));
                        }
                    }
                }
            }
        }
    }
}

// Every source and destination byte at every opacity, for every code (9 counts as 4): the whole rows
// of sixteen bytes and the bytes after them, computed in place over the destination and apart.
TEST(BlendTable, BlendBytesHoldTheFormulaForEveryByteAndOpacity)
{
    std::vector<uint8_t> s(65536 + 7);
    std::vector<uint8_t> d(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] = uint8_t(i >> 8);
        d[i] = uint8_t(i);
    }
    std::vector<uint8_t> out(s.size());
    for (int code : {1, 2, 3, 4, 9}) {
        for (int op = 0; op <= 100; ++op) {
            SCOPED_TRACE(::testing::Message() << "code " << code << " opacity " << op);
            // Starting one byte in, so that the last bytes are left over from the groups of sixteen.
            BlendBytes(code, op, s.data() + 1, d.data() + 1, out.data() + 1, s.size() - 1);
            std::vector<uint8_t> inPlace = d;
            BlendBytes(code, op, s.data() + 1, inPlace.data() + 1, inPlace.data() + 1, s.size() - 1);
            for (size_t i = 1; i < s.size(); ++i) {
                const int expected = NaiveBlend(code, s[i], code == 1 ? 0 : d[i], op);
                ASSERT_EQ(out[i], expected) << "s " << int(s[i]) << " d " << int(d[i]);
                ASSERT_EQ(inPlace[i], expected) << "s " << int(s[i]) << " d " << int(d[i]);
            }
        }
    }
}

// The table of an image comes from its own palette and clamped opacity.
TEST(BlendTable, MakeBlendTableUsesTheSourcePaletteAndOpacity)
{
    CRasterImage source;
    source.AllocateTiles(4, 4, 1, 4, 0, 0);
    source.m_pPalette[1] = RGBQUAD{10, 20, 30, 0};
    source.m_nOpacity = 180;
    RowWriter writer = nullptr;
    const BlendTable copy = MakeBlendTable(source, 24, BlendCopy, writer, false);
    EXPECT_NE(writer, nullptr);
    EXPECT_EQ(copy, BlendTable({255, 255, 255, 0, 10, 20, 30, 0}));
    const BlendTable onWhite = MakeBlendTable(source, 24, BlendOnWhite, writer, true);
    EXPECT_EQ(onWhite, copy); // opacity held at 100
    source.m_nOpacity = -5;
    const BlendTable faded = MakeBlendTable(source, 24, BlendOnWhite, writer, true);
    EXPECT_EQ(faded, BlendTable({255, 255, 255, 0, 255, 255, 255, 0}));
    EXPECT_TRUE(MakeBlendTable(source, 1, BlendCopy, writer, false).empty());
}

} // namespace
} // namespace corvale
