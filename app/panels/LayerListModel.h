// The Layers panel's arithmetic without widgets: which rows may be deleted, how
// the views' display lists follow a deleted or moved layer, the row's click
// zones, the visibility and current-layer clicks, and the recolour ramp of a
// separated layer.
//
// A display list is a set of layer indexes (its order carries no meaning); the
// view draws the listed layers from the highest index down.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace corvale {

class CRasterImage;

using DisplayList = std::vector<int32_t>;

// New, Duplicate and Load refuse beyond this many layers (Merge does not).
inline constexpr int kMaxLayers = 20;

// The active layer and the last remaining layer are never deleted.
bool CanDeleteLayer(int selected, int active, int count);

// Layer s is gone: a list that showed only s shows layer 0, one that showed s
// among others loses it, and every index above s drops by one. True when the
// list showed s (its view must repaint).
bool RenumberAfterDelete(DisplayList& list, int s);

// Where layer index i ends up when the layer at s moves to t.
int IndexAfterMove(int i, int s, int t);

// The display list after the layer at s moved to t. True when the picture
// changes: the list held s and another layer between s and t.
bool RenumberAfterMove(DisplayList& list, int s, int t);

// The layer pointers after the layer at s moved to t.
template <class T> void MoveLayer(std::vector<T>& layers, int s, int t)
{
    if (s < t)
        std::rotate(layers.begin() + s, layers.begin() + s + 1, layers.begin() + t + 1);
    else if (s > t)
        std::rotate(layers.begin() + t, layers.begin() + s, layers.begin() + s + 1);
}

// The saved list of a solo, back in the view: indexes past the layer count are
// left out, and an empty result shows layer 0.
DisplayList RestoredSoloList(const DisplayList& saved, int count);

// What a left click at x (from the row's left edge) does.
enum class RowZone { Visibility, Current, Select };
RowZone RowZoneAt(int x);
// A double click here recolours.
bool InSwatchZone(int x);

// A click in the visibility column of row r: shows r, or hides it unless it is
// the only layer shown. True when the list changed.
bool ToggleVisibility(DisplayList& list, int r);

// A click in the current-layer column of row r while previousActive was the
// active layer: r is shown and, when exactly two layers are now shown and one
// of them is previousActive, that one is hidden.
void ShowForCurrent(DisplayList& list, int r, int previousActive);

// Pixel geometry of a row, from its top-left corner.
inline constexpr int kRowHeight = 16;
inline constexpr int kVisibleIconX = 2;
inline constexpr int kCurrentIconX = 20;
inline constexpr int kIconSize = 14;
inline constexpr int kSwatchX = 40;
inline constexpr int kSwatchWidth = 13; // x+40 .. x+52
inline constexpr int kSwatchHeight = 13; // y .. y+12
inline constexpr int kNameX = 60;

// A separated 8-bit layer with an ink colour whose first colour spans at least
// two palette entries.
bool CanRecolour(const CRasterImage& layer);

// The first separated colour's palette range: the ramp has count steps, and the
// entries first .. end - 1 are written, end never past the palette's last entry.
struct PaletteRun {
    int first = 0;
    int count = 0;
    int end = 0;
};
PaletteRun RecolourRun(const CRasterImage& layer);

// Lightness of ramp entry k of n from the chosen colour's lightness l0
// towards 255, truncated.
int RampLightness(int k, int n, int l0);

} // namespace corvale
