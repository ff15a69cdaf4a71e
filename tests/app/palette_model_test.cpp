// The palette grid's arithmetic: default colours, cells, re-matching, the
// colour pair's areas and committed edits.
#include <gtest/gtest.h>

#include "app/panels/PaletteGridModel.h"
#include "engine/RasterImage.h"
#include "platform/StringTable.h"
#include "resources/app/AppStrings.h"

namespace corvale {
namespace {

// Runs the palette panel's free functions over fixed inputs with worked results, then commits
// edits to a real 8-bit raster and reads its palette back. Colours are compared as COLORREF with
// red in the low byte, while RGBQUAD entries are written blue first. The fixture gives each of its
// tests a new layer, because commits change the palette, the separation fields and the modified
// flag.
constexpr COLORREF Rgb(int r, int g, int b) { return COLORREF(r) | COLORREF(g) << 8 | COLORREF(b) << 16; }

TEST(PaletteModel, DefaultColoursFollowTheTable)
{
    const PaletteColours colours = DefaultPaletteColours();
    EXPECT_EQ(colours[0], Rgb(255, 0, 0));
    EXPECT_EQ(colours[7], Rgb(234, 234, 234));
    EXPECT_EQ(colours[20], Rgb(42, 19, 109));
    EXPECT_EQ(colours[121], Rgb(105, 71, 22));
    EXPECT_EQ(colours[122], Rgb(255, 255, 255));
    for (int i = 123; i < 128; ++i)
        EXPECT_EQ(colours[i], 0u) << i;
    // Entry 128 + k is the grey 2k, so entry 254 is 252. The same step would give 254 for entry
    // 255, so white is expected there separately.
    for (int k = 0; k <= 126; ++k)
        EXPECT_EQ(colours[128 + k], Rgb(2 * k, 2 * k, 2 * k)) << k;
    EXPECT_EQ(colours[255], 0xFFFFFFu);
}

TEST(PaletteModel, CellsAndTheirEdges)
{
    // Cells are 11 pixels apart in 64 columns and 4 rows, so the grid spans 704 by 44. Offset (71,
    // 16) is column 6 of row 1, and 1 * 64 + 6 = 70.
    const int x0 = 56, y0 = 3;
    struct Case {
        int x, y, cell;
    } cases[] = {
        {x0, y0, 0},
        {x0 + 10, y0 + 10, 0},
        {x0 + 11, y0, 1},
        {x0 + 6 * 11 + 5, y0 + 11 + 5, 70},
        {x0 + 703, y0 + 43, 255},
        {x0 + 704, y0, -1}, // the grid's right edge line
        {x0, y0 + 44, -1},  // its bottom edge line
        {x0 - 1, y0, -1},
        {x0, y0 - 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaletteCellAt(c.x, c.y, x0, y0), c.cell) << c.x << "," << c.y;
}

TEST(PaletteModel, ReMatchingTable)
{
    // Entries 0 and 2 are reds of 255 and 254; 1 and 3 are the same green. Red 250 is 4 away from
    // entry 2 and 5 from entry 0, so entry 2 wins unless the size ends the search before it.
    RGBQUAD palette[4] = {{0, 0, 255, 0}, {0, 255, 0, 0}, {0, 0, 254, 0}, {0, 255, 0, 0}};
    struct Case {
        COLORREF colour;
        int index;
        int size;
        COLORREF wantColour;
        int wantIndex;
    } cases[] = {
        {Rgb(250, 0, 0), -1, 4, Rgb(254, 0, 0), 2},   // nearest entry
        {Rgb(0, 255, 0), -1, 4, Rgb(0, 255, 0), 1},   // first of two equal entries
        {Rgb(255, 0, 0), -7, 4, Rgb(255, 0, 0), 0},   // any negative index is none
        {Rgb(1, 2, 3), 3, 4, Rgb(0, 255, 0), 3},      // an index inside takes its entry
        {Rgb(1, 2, 3), 9, 4, Rgb(1, 2, 3), 9},        // beyond the palette: left for the next paint
        {Rgb(250, 0, 0), -1, 2, Rgb(255, 0, 0), 0},   // a one-bit layer: only two entries are searched
    };
    for (const Case& c : cases) {
        COLORREF colour = c.colour;
        int index = c.index;
        MatchDrawingColour(palette, c.size, {colour, index});
        EXPECT_EQ(colour, c.wantColour) << c.index;
        EXPECT_EQ(index, c.wantIndex) << c.index;
    }
}

TEST(PaletteModel, GreyPaletteMatchesTheNearestLevel)
{
    RGBQUAD grey[256];
    for (int i = 0; i < 256; ++i)
        grey[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    // The channels average 110, and that level is nearest: its squared distance is 200, against
    // 203 for 109 or 111.
    COLORREF colour = Rgb(100, 110, 120);
    int index = -1;
    MatchDrawingColour(grey, 256, {colour, index});
    EXPECT_EQ(index, 110);
    EXPECT_EQ(colour, Rgb(110, 110, 110));
}

TEST(PaletteModel, PaintingReducesIndexesIntoThePalette)
{
    RGBQUAD palette[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    COLORREF colour = 0x123456;
    int index = 5;
    // Unlike the matching above, an index past the end is brought into the palette: 5 becomes 1,
    // and that entry's black replaces the colour.
    ReduceDrawingColour(palette, 2, {colour, index});
    EXPECT_EQ(index, 1);
    EXPECT_EQ(colour, 0u);
    index = -3;
    colour = 0x123456;
    // A negative index still means none: it becomes -1 and the colour is kept.
    ReduceDrawingColour(palette, 2, {colour, index});
    EXPECT_EQ(index, -1);
    EXPECT_EQ(colour, 0x123456u);
}

TEST(PaletteModel, ColourPairAreas)
{
    struct Case {
        int x, y;
        ColorPairHit hit;
    } cases[] = {
        {5, 5, ColorPairHit::Fore},  {29, 29, ColorPairHit::Fore}, {40, 40, ColorPairHit::Back},
        {14, 30, ColorPairHit::Back}, {35, 8, ColorPairHit::Swap}, {35, 1, ColorPairHit::None},
        {42, 8, ColorPairHit::None}, {5, 40, ColorPairHit::None},
    };
    // The foreground's hit area is larger than its square: (29, 29) belongs to it, though the
    // square ends at 28, 26.
    for (const Case& c : cases)
        EXPECT_EQ(ColorPairHitTest(44, 44, c.x, c.y), c.hit) << c.x << "," << c.y;
    const ColorPairLayout fore = ColorPairForeSquare(44, 44);
    const ColorPairLayout back = ColorPairBackSquare(44, 44);
    EXPECT_EQ(fore.right, 28);
    EXPECT_EQ(fore.bottom, 26);
    EXPECT_EQ(back.left, 14);
    EXPECT_EQ(back.top, 16);
}

TEST(PaletteModel, LabelColourByLuminance)
{
    EXPECT_TRUE(LabelIsWhite(0));
    EXPECT_FALSE(LabelIsWhite(0xFFFFFF));
    // The label changes colour between grey 127 and 128.
    EXPECT_FALSE(LabelIsWhite(Rgb(128, 128, 128)));
    EXPECT_TRUE(LabelIsWhite(Rgb(127, 127, 127)));
    EXPECT_TRUE(LabelIsWhite(Rgb(0, 0, 255)));
}

TEST(PaletteModel, ShiftOffersTheEntriesFromTheCell)
{
    std::array<COLORREF, 256> colours{};
    for (int i = 0; i < 256; ++i)
        colours[i] = Rgb(i, 0, 0);
    // Only the six entries 250 to 255 remain, so the other ten slots stay black instead of
    // wrapping round to the palette's start.
    const auto custom = ShiftCustomColours(colours.data(), 256, 250);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(custom[i], Rgb(250 + i, 0, 0));
    for (int i = 6; i < 16; ++i)
        EXPECT_EQ(custom[i], 0u);
}

class PaletteEditTest : public ::testing::Test {
protected:
    void SetUp() override { m_layer.AllocateTiles(4, 4, 8, 1, 0, 0); }
    CRasterImage m_layer;
};

TEST_F(PaletteEditTest, CommitWritesEntryAndShiftBlock)
{
    std::array<COLORREF, 16> custom{};
    for (int i = 0; i < 16; ++i)
        custom[i] = Rgb(i, 1, 2);
    // The block is written over the single colour and stops at the palette's end: custom colours 0
    // to 5 land on 250 to 255.
    CommitPaletteEdit(m_layer, 250, Rgb(9, 9, 9), &custom);
    EXPECT_EQ(PaletteEntryColour(m_layer.m_pPalette[250]), Rgb(0, 1, 2)); // custom colour 0 wins
    EXPECT_EQ(PaletteEntryColour(m_layer.m_pPalette[255]), Rgb(5, 1, 2));
    EXPECT_EQ(m_layer.m_bModified, 1);

    // With no block only entry 3 changes; entry 4 keeps the grey the layer began with.
    CommitPaletteEdit(m_layer, 3, Rgb(9, 8, 7), nullptr);
    EXPECT_EQ(PaletteEntryColour(m_layer.m_pPalette[3]), Rgb(9, 8, 7));
    EXPECT_EQ(PaletteEntryColour(m_layer.m_pPalette[4]), Rgb(4, 4, 4));
}

TEST_F(PaletteEditTest, SeparationEndsOnlyInsideAWideRange)
{
    // First 10 with count 5 covers 10 to 14, so 12 and 10 clear kinds 2 and 3, while 15 is just
    // outside. A range of one entry, or kind 1, is left alone.
    struct Case {
        int kind, first, count, edited, wantKind;
    } cases[] = {
        {2, 10, 5, 12, 0}, {3, 10, 5, 10, 0}, {2, 10, 1, 10, 2}, {2, 10, 5, 15, 2}, {1, 10, 5, 12, 1},
    };
    for (const Case& c : cases) {
        // Set again for each case, since the commit may have cleared it.
        m_layer.m_nSeparationKind = c.kind;
        m_layer.m_nSeparatedCount = 1;
        m_layer.m_separations[0] = {c.first, c.count};
        CommitPaletteEdit(m_layer, c.edited, 0, nullptr);
        EXPECT_EQ(m_layer.m_nSeparationKind, c.wantKind) << c.kind << " " << c.count << " " << c.edited;
    }
}

TEST_F(PaletteEditTest, SeparationStatusTexts)
{
    RegisterAppStrings();
    SetLanguage(Language::English);
    m_layer.m_nSeparationKind = 1;
    m_layer.m_nSeparatedCount = 4;
    EXPECT_EQ(SeparationStatusText(m_layer), "Separated: 4 colors.");
    // The count is still 4, so the text follows the kind.
    m_layer.m_nSeparationKind = 3;
    EXPECT_EQ(SeparationStatusText(m_layer), "Not Separated.");
    CRasterImage rgb;
    rgb.AllocateTiles(2, 2, 24, 1, 0, 0);
    EXPECT_EQ(SeparationStatusText(rgb), "");
    UseLocaleLanguage();
}

} // namespace
} // namespace corvale
