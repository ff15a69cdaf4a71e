/*
 * Holds the colour and geometry rules behind the palette grid and the colour pair, as functions
 * that keep no state of their own. Colours travel as COLORREF values and are converted to and from
 * palette entries at the edges. For a palette change the two drawing colour functions run in turn:
 * MatchDrawingColour settles indexes that are missing or in range, ReduceDrawingColour those
 * beyond the end. CommitPaletteEdit writes entries into the layer and decides whether its
 * separation still holds.
 */
#include "app/panels/PaletteGridModel.h"

#include <algorithm>
#include <cstdio>

#include "engine/RasterImage.h"
#include "platform/StringTable.h"
#include "resources/app/AppStrings.h"

namespace corvale {

namespace {

constexpr COLORREF Rgb(int r, int g, int b)
{
    // Red sits in the lowest byte: Rgb(1, 2, 3) is 0x030201. Red, Green and Blue rely on the same
    // order.
    return static_cast<COLORREF>(r) | static_cast<COLORREF>(g) << 8 | static_cast<COLORREF>(b) << 16;
}

int Red(COLORREF c) { return c & 0xFF; }
int Green(COLORREF c) { return (c >> 8) & 0xFF; }
int Blue(COLORREF c) { return (c >> 16) & 0xFF; }

// Entries 0..122 of the default table, as red, green, blue.
constexpr unsigned char kDefaultRgb[123][3] = {
    {255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255}, {0, 0, 255}, {255, 0, 255}, {255, 255, 255}, {234, 234, 234},
    {223, 223, 223}, {212, 212, 212}, {201, 201, 201}, {191, 191, 191}, {179, 179, 179}, {168, 168, 168}, {156, 156, 156}, {145, 145, 145},
    {206, 0, 54}, {255, 239, 0}, {0, 152, 82}, {0, 174, 227}, {42, 19, 109}, {206, 0, 121}, {133, 133, 133}, {120, 120, 120},
    {108, 108, 108}, {96, 96, 96}, {82, 82, 82}, {68, 68, 68}, {54, 54, 54}, {39, 39, 39}, {22, 22, 22}, {0, 0, 0},
    {243, 169, 136}, {248, 190, 145}, {253, 211, 154}, {255, 243, 172}, {217, 229, 171}, {191, 218, 170}, {165, 208, 169}, {163, 211, 208},
    {158, 213, 243}, {159, 180, 217}, {159, 162, 202}, {158, 144, 188}, {179, 151, 191}, {200, 158, 193}, {240, 171, 196}, {242, 171, 168},
    {230, 121, 88}, {240, 159, 97}, {248, 191, 106}, {255, 239, 121}, {195, 218, 125}, {156, 202, 126}, {109, 186, 127}, {106, 189, 187},
    {95, 193, 236}, {108, 149, 200}, {111, 124, 179}, {112, 96, 157}, {146, 103, 160}, {177, 110, 162}, {229, 122, 166}, {230, 122, 131},
    {206, 0, 54}, {226, 115, 0}, {239, 167, 0}, {255, 239, 0}, {162, 202, 0}, {96, 179, 38}, {0, 152, 82}, {0, 159, 162},
    {0, 174, 227}, {0, 118, 178}, {0, 79, 149}, {42, 19, 109}, {102, 0, 112}, {141, 0, 115}, {206, 0, 121}, {206, 0, 95},
    {145, 0, 38}, {160, 81, 3}, {169, 119, 0}, {183, 171, 0}, {114, 142, 0}, {67, 126, 28}, {0, 107, 58}, {0, 112, 115},
    {0, 122, 160}, {0, 83, 125}, {0, 56, 105}, {30, 10, 77}, {72, 0, 79}, {100, 0, 81}, {146, 0, 85}, {146, 0, 67},
    {110, 0, 29}, {121, 62, 3}, {128, 90, 0}, {139, 130, 0}, {86, 108, 0}, {51, 96, 21}, {0, 81, 44}, {0, 85, 88},
    {0, 93, 121}, {0, 63, 96}, {0, 43, 80}, {22, 10, 58}, {55, 0, 59}, {76, 0, 62}, {111, 0, 65}, {111, 0, 50},
    {210, 192, 169}, {171, 152, 132}, {133, 116, 101}, {99, 83, 75}, {67, 57, 54}, {208, 173, 127}, {179, 143, 97}, {153, 117, 71},
    {128, 93, 47}, {105, 71, 22}, {255, 255, 255},
};

bool Inside(const ColorPairLayout& r, int x, int y)
{
    // Right and bottom are exclusive.
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

} // namespace

PaletteColours DefaultPaletteColours()
{
    // The zero fill matters: entries 123 to 127 are not written below and stay black.
    PaletteColours colours{};
    for (int i = 0; i < 123; ++i)
        colours[i] = Rgb(kDefaultRgb[i][0], kDefaultRgb[i][1], kDefaultRgb[i][2]);
    // A grey ramp in steps of 2, from 0 at entry 128 to 252 at entry 254.
    for (int k = 0; k <= 126; ++k)
        colours[128 + k] = Rgb(2 * k, 2 * k, 2 * k);
    colours[255] = 0xFFFFFF;
    return colours;
}

int PaletteCellAt(int x, int y, int x0, int y0)
{
    // Points left of or above the grid must go first, as division rounds towards zero and would
    // put them in column or row 0. The closing border on the right and bottom is outside too.
    if (x < x0 || x >= x0 + kPaletteCellPitch * kPaletteColumns || y < y0 ||
        y >= y0 + kPaletteCellPitch * kPaletteRows)
        return -1;
    // With the grid at (56, 3), point (70, 20) is row 17 / 11 = 1 and column 14 / 11 = 1, so cell
    // 65. A shared border belongs to the cell on its right or below.
    return (y - y0) / kPaletteCellPitch * kPaletteColumns + (x - x0) / kPaletteCellPitch;
}

int NormalisedColourIndex(int index) { return index < 0 ? -1 : index; }

COLORREF PaletteEntryColour(const RGBQUAD& entry) { return Rgb(entry.rgbRed, entry.rgbGreen, entry.rgbBlue); }

RGBQUAD ColourToPaletteEntry(COLORREF colour)
{
    RGBQUAD entry;
    entry.rgbRed = static_cast<uint8_t>(Red(colour));
    entry.rgbGreen = static_cast<uint8_t>(Green(colour));
    entry.rgbBlue = static_cast<uint8_t>(Blue(colour));
    return entry;
}

void MatchDrawingColour(const RGBQUAD* palette, int paletteSize, DrawingColour drawing)
{
    // The struct is passed by value but its members are references, so this changes the caller's
    // index.
    drawing.index = NormalisedColourIndex(drawing.index);
    if (drawing.index == -1) {
        // The largest distance possible, black to white. If no entry is nearer, index 0 stands,
        // which is also the first of equals. The palette needs at least one entry, as
        // palette[bestIndex] is read below.
        int best = 3 * 255 * 255;
        int bestIndex = 0;
        for (int i = 0; i < paletteSize; ++i) {
            const int dr = palette[i].rgbRed - Red(drawing.colour);
            const int dg = palette[i].rgbGreen - Green(drawing.colour);
            const int db = palette[i].rgbBlue - Blue(drawing.colour);
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < best) {
                best = distance;
                bestIndex = i;
            }
        }
        drawing.index = bestIndex;
        drawing.colour = PaletteEntryColour(palette[bestIndex]);
    } else if (drawing.index < paletteSize) {
        drawing.colour = PaletteEntryColour(palette[drawing.index]);
    }
}

void ReduceDrawingColour(const RGBQUAD* palette, int paletteSize, DrawingColour drawing)
{
    drawing.index = NormalisedColourIndex(drawing.index);
    // No index means nothing to reduce, and an empty palette would divide by zero.
    if (drawing.index < 0 || paletteSize <= 0)
        return;
    // Index 20 in a palette of 16 becomes 4.
    drawing.index %= paletteSize;
    drawing.colour = PaletteEntryColour(palette[drawing.index]);
}

std::string SeparationStatusText(const CRasterImage& layer)
{
    if (layer.GetBitsPerPixel() == 24)
        return {};
    if (layer.m_nSeparationKind != 1 && layer.m_nSeparationKind != 2)
        return LoadString(IDS_NOT_SEPARATED);
    char text[128];
    std::snprintf(text, sizeof text, LoadString(IDS_SEPARATED).c_str(), layer.m_nSeparatedCount);
    return text;
}

bool LabelIsWhite(COLORREF colour)
{
    // Weighted brightness, rounded: pure green gives 150 and a black label, pure blue 28 and a
    // white one.
    const int luminance = static_cast<int>(0.30 * Red(colour) + 0.59 * Green(colour) + 0.11 * Blue(colour) + 0.5);
    return luminance < 128;
}

// In a 44 x 44 window this square ends at (28, 26) and the back one starts at (14, 16), so they
// overlap.
ColorPairLayout ColorPairForeSquare(int w, int h) { return {0, 0, 7 * w / 11, 3 * h / 5}; }

ColorPairLayout ColorPairBackSquare(int w, int h) { return {w / 3, 4 * h / 11, w, h}; }

ColorPairHit ColorPairHitTest(int w, int h, int x, int y)
{
    // The order decides where areas overlap. At 44 x 44, Fore takes x and y below 30 and Back the
    // rest from 14 on, which leaves Swap x 30 to 41 and y 2 to 13.
    if (Inside({0, 0, w - w / 3, h - h / 3}, x, y))
        return ColorPairHit::Fore;
    if (Inside({w / 3, h / 3, w, h}, x, y))
        return ColorPairHit::Back;
    if (Inside({3 * w / 5 + 2, 2, w - 2, 2 * h / 5 - 2}, x, y))
        return ColorPairHit::Swap;
    return ColorPairHit::None;
}

std::array<COLORREF, 16> ShiftCustomColours(const COLORREF* colours, int count, int c)
{
    std::array<COLORREF, 16> custom{};
    for (int i = 0; i < 16 && c + i < count; ++i)
        custom[i] = colours[c + i];
    return custom;
}

void CommitPaletteEdit(CRasterImage& layer, int c, COLORREF chosen, const std::array<COLORREF, 16>* custom)
{
    const int n = layer.GetPaletteSize();
    if (c < 0 || c >= n || !layer.m_pPalette)
        return;
    // c to last is the span of changed entries, compared with the separation ranges below.
    int last = c;
    layer.m_pPalette[c] = ColourToPaletteEntry(chosen);
    if (custom) {
        for (int i = 0; i < 16 && c + i < n; ++i) {
            // With custom colours, number 0 replaces the chosen colour in entry c.
            layer.m_pPalette[c + i] = ColourToPaletteEntry((*custom)[i]);
            last = c + i;
        }
    }
    layer.m_bModified = 1;
    if (layer.m_nSeparationKind != 2 && layer.m_nSeparationKind != 3)
        return;
    const int ranges = std::min(layer.m_nSeparatedCount, kMaxSeparations);
    for (int r = 0; r < ranges; ++r) {
        const SeparationRange& range = layer.m_separations[r];
        // The spans overlap if each starts before the other ends: changes 10 to 25 touch a range
        // of 5 entries from 20. A range of one entry can change colour and stay separated.
        if (range.nCount > 1 && range.nFirst <= last && c < range.nFirst + range.nCount) {
            layer.m_nSeparationKind = 0;
            return;
        }
    }
}

} // namespace corvale
