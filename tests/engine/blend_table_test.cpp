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
            const BlendTable t24 = BuildBlendTable(24, nullptr, 0, 24, code, op);
            if (code == 0) {
                EXPECT_TRUE(t24.empty());
            } else if (code == 1) {
                ASSERT_EQ(t24.size(), 256u);
                for (int s = 0; s < 256; ++s)
                    ASSERT_EQ(t24[size_t(s)], NaiveBlend(1, s, 0, op));
            } else {
                ASSERT_EQ(t24.size(), 65536u);
                for (int s = 0; s < 256; ++s) {
                    for (int d = 0; d < 256; ++d)
                        ASSERT_EQ(t24[size_t(s) * 256 + d], NaiveBlend(code, s, d, op)) << s << "," << d;
                }
            }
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
