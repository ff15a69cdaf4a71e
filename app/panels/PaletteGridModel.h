// The palette grid's arithmetic without widgets: the default colour table,
// cell geometry and hit tests, re-matching the drawing colours to a palette,
// the colour pair's areas and the edits a colour dialog commits.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/BitmapInfo.h"

namespace corvale {

class CRasterImage;

inline constexpr int kPaletteColumns = 64;
inline constexpr int kPaletteRows = 4;
inline constexpr int kPaletteCellPitch = 11; // cells share their one-pixel border
inline constexpr int kPaletteCells = kPaletteColumns * kPaletteRows;

using PaletteColours = std::array<COLORREF, kPaletteCells>;

// The grid's colours when the active layer has no palette.
PaletteColours DefaultPaletteColours();

// The cell under a client point of the grid whose top-left is (x0, y0), or -1.
int PaletteCellAt(int x, int y, int x0, int y0);

// A drawing colour and the palette index it came from (-1: none).
struct DrawingColour {
    COLORREF& colour;
    int& index;
};

// Indexes come unchecked from the profile: every negative value means none.
int NormalisedColourIndex(int index);

COLORREF PaletteEntryColour(const RGBQUAD& entry);
RGBQUAD ColourToPaletteEntry(COLORREF colour);

// Re-matching when the active layer or its palette changed: an index of -1 takes
// the nearest entry (squared distance, first of equals); an index inside the
// palette takes its entry's colour; one beyond it is left for the next paint.
void MatchDrawingColour(const RGBQUAD* palette, int paletteSize, DrawingColour drawing);

// Painting: a non-negative index is reduced modulo the palette size and its
// colour taken from the entry it now names.
void ReduceDrawingColour(const RGBQUAD* palette, int paletteSize, DrawingColour drawing);

// The status text of the layer's separation; empty for a 24-bit layer.
std::string SeparationStatusText(const CRasterImage& layer);

// Whether a label on this colour is drawn white (dark colours) or black.
bool LabelIsWhite(COLORREF colour);

// The colour pair of a W x H window.
struct ColorPairLayout {
    int left, top, right, bottom;
};
ColorPairLayout ColorPairForeSquare(int w, int h);
ColorPairLayout ColorPairBackSquare(int w, int h);
enum class ColorPairHit { None, Fore, Back, Swap };
ColorPairHit ColorPairHitTest(int w, int h, int x, int y);

// Custom colours offered with Shift: the colours from entry c on as far as the
// table goes, the rest black.
std::array<COLORREF, 16> ShiftCustomColours(const COLORREF* colours, int count, int c);

// Commits an accepted edit of palette entry c: c takes the chosen colour and,
// with Shift, c + i the custom colour i. A separated layer (kind 2 or 3) whose
// changed entries fall in a range of more than one entry is no longer separated.
void CommitPaletteEdit(CRasterImage& layer, int c, COLORREF chosen, const std::array<COLORREF, 16>* custom);

} // namespace corvale
