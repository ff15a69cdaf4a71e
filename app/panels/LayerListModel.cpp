/*
 * Turns layer indexes, click positions and palette ranges into plain answers, with no widget or
 * view involved. The list functions edit the caller's display list in place and count on its
 * indexes being distinct. The caller moves or deletes the layer itself and renumbers each list
 * once.
 */
#include "app/panels/LayerListModel.h"

#include "engine/RasterImage.h"

namespace corvale {

namespace {

bool Holds(const DisplayList& list, int32_t index)
{
    return std::find(list.begin(), list.end(), index) != list.end();
}

// The separation kinds whose first colour is a palette ramp.
constexpr int kRampKindFirst = 2;
constexpr int kRampKindLast = 3;
constexpr COLORREF kNoInk = 0xFFFFFFFF;

} // namespace

bool CanDeleteLayer(int selected, int active, int count)
{
    // The count test matters when no layer is active: with active at -1 and one layer, the other
    // tests would let row 0 go.
    return selected >= 0 && selected < count && count > 1 && selected != active;
}

bool RenumberAfterDelete(DisplayList& list, int s)
{
    const bool showed = Holds(list, s);
    if (showed) {
        // A lone entry becomes 0 here and the loop below leaves it alone. With s = 2, {2} turns
        // into {0} and {0, 2, 3} into {0, 2}.
        if (list.size() == 1)
            list[0] = 0;
        else
            std::erase(list, s);
    }
    for (int32_t& index : list)
        if (index > s)
            --index;
    return showed;
}

int IndexAfterMove(int i, int s, int t)
{
    if (i == s)
        return t;
    // For s = 1 and t = 3, layer 1 becomes 3, 2 becomes 1, 3 becomes 2, and 0 and 4 stay.
    if (s < t && i > s && i <= t)
        return i - 1;
    if (s > t && i >= t && i < s)
        return i + 1;
    return i;
}

bool RenumberAfterMove(DisplayList& list, int s, int t)
{
    if (s == t)
        return false;
    bool movedSource = false;
    bool movedOther = false;
    for (int32_t& index : list) {
        const int after = IndexAfterMove(index, s, t);
        if (after == index)
            continue;
        (index == s ? movedSource : movedOther) = true;
        index = after;
    }
    return movedSource && movedOther;
}

DisplayList RestoredSoloList(const DisplayList& saved, int count)
{
    DisplayList list;
    for (int32_t index : saved)
        if (index >= 0 && index < count && !Holds(list, index))
            list.push_back(index);
    if (list.empty() && count > 0)
        list.push_back(0);
    return list;
}

RowZone RowZoneAt(int x)
{
    if (x < 18)
        return RowZone::Visibility;
    if (x < 38)
        return RowZone::Current;
    return RowZone::Select;
}

bool InSwatchZone(int x)
{
    return x > 40 && x < 58;
}

bool ToggleVisibility(DisplayList& list, int r)
{
    if (!Holds(list, r)) {
        list.push_back(r);
        return true;
    }
    // At least one layer always stays on view.
    if (list.size() == 1)
        return false;
    std::erase(list, r);
    return true;
}

void ShowForCurrent(DisplayList& list, int r, int previousActive)
{
    if (!Holds(list, r))
        list.push_back(r);
    if (list.size() == 2 && Holds(list, previousActive))
        std::erase(list, previousActive);
}

bool CanRecolour(const CRasterImage& layer)
{
    return layer.m_crInkColor != kNoInk && layer.GetBitsPerPixel() == 8 && layer.m_pPalette &&
           layer.m_nSeparationKind >= kRampKindFirst && layer.m_nSeparationKind <= kRampKindLast &&
           layer.m_nSeparatedCount >= 1 && layer.m_separations[0].nCount >= 2;
}

PaletteRun RecolourRun(const CRasterImage& layer)
{
    const SeparationRange& range = layer.m_separations[0];
    PaletteRun run;
    run.first = std::clamp(range.nFirst, 0, layer.GetPaletteSize());
    run.count = range.nCount;
    // The sum is taken in 64 bits so it cannot overflow. Ten entries from 250 in a palette of 256
    // end at 256, while count stays 10 for the ramp's steps.
    run.end = int(std::clamp<int64_t>(int64_t(range.nFirst) + range.nCount, run.first, layer.GetPaletteSize()));
    return run;
}

int RampLightness(int k, int n, int l0)
{
    // With l0 = 55 and n = 4, entry 1 gets 105; n must not be 0.
    return static_cast<int>(double(k) / double(n) * double(255 - l0) + double(l0));
}

} // namespace corvale
