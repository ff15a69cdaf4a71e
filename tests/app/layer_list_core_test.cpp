// The Layers panel's arithmetic, checked against a model that follows the
// layers themselves (named objects in a stack) rather than their indexes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "app/panels/LayerListModel.h"
#include "engine/RasterImage.h"

namespace corvale {
namespace {

// Layer "names" 100, 101, ... in a stack; a display list as the set of names shown.
std::vector<int> Stack(int n)
{
    std::vector<int> stack;
    for (int i = 0; i < n; ++i)
        stack.push_back(100 + i);
    return stack;
}

// Reads the list's indexes against the stack given, so that stack must be the one the list is
// numbered for. The set hides a repeated index, which is why the delete test also compares sizes.
std::set<int> Shown(const std::vector<int>& stack, const DisplayList& list)
{
    std::set<int> names;
    for (int32_t index : list)
        names.insert(stack[size_t(index)]);
    return names;
}

// Names in drawing order (index order): what the picture is made of.
std::vector<int> DrawingOrder(const std::vector<int>& stack, const DisplayList& list)
{
    // Walks the stack and not the list, so the list's own order has no effect: names 100, 101, 102
    // with the list {2, 0} give 100, 102.
    std::vector<int> order;
    for (size_t i = 0; i < stack.size(); ++i)
        if (std::find(list.begin(), list.end(), int32_t(i)) != list.end())
            order.push_back(stack[i]);
    return order;
}

// Bit i of the mask puts layer i on the list, so n 3 and bits 5 give {2, 0}.
DisplayList Subset(int n, unsigned bits)
{
    DisplayList list;
    for (int i = n - 1; i >= 0; --i) // an order of its own: the order carries no meaning
        if (bits & (1u << i))
            list.push_back(i);
    return list;
}

TEST(LayerListModel, DeletingRenumbersEveryDisplayListByTheLayersItShows)
{
    // Starting at two layers leaves one to fall back on after a delete, and starting the mask at 1
    // leaves out the empty display list.
    for (int n = 2; n <= 5; ++n)
        for (unsigned bits = 1; bits < (1u << n); ++bits)
            for (int s = 0; s < n; ++s) {
                SCOPED_TRACE(testing::Message() << "n " << n << " shown " << bits << " deleted " << s);
                std::vector<int> stack = Stack(n);
                DisplayList list = Subset(n, bits);
                std::set<int> expected = Shown(stack, list);
                const bool showed = expected.count(stack[size_t(s)]) != 0;
                const bool alone = showed && expected.size() == 1;
                expected.erase(stack[size_t(s)]);
                stack.erase(stack.begin() + s);
                if (alone)
                    expected = {stack[0]}; // a view left with nothing shows layer 0
                // The call edits the list in place, so the next line reads its new indexes against
                // the shortened stack. With the list {3, 1}, deleting 1 returns true and must
                // leave index 2.
                EXPECT_EQ(RenumberAfterDelete(list, s), showed);
                EXPECT_EQ(Shown(stack, list), expected);
                EXPECT_EQ(std::set<int32_t>(list.begin(), list.end()).size(), list.size());
            }
}

TEST(LayerListModel, MovingFollowsTheLayersAndRepaintsWhenTheOrderOfThePictureChanges)
{
    for (int n = 2; n <= 5; ++n)
        for (unsigned bits = 1; bits < (1u << n); ++bits)
            for (int s = 0; s < n; ++s)
                for (int t = 0; t < n; ++t) {
                    SCOPED_TRACE(testing::Message() << "n " << n << " shown " << bits << " " << s << "->" << t);
                    std::vector<int> stack = Stack(n);
                    DisplayList list = Subset(n, bits);
                    const std::set<int> shown = Shown(stack, list);
                    const std::vector<int> before = DrawingOrder(stack, list);
                    const std::vector<int> original = stack;
                    const int moved = stack[size_t(s)];
                    // The target is an index in the stack after the removal: moving 0 to 2 turns
                    // 100, 101, 102, 103 into 101, 102, 100, 103.
                    stack.erase(stack.begin() + s);
                    stack.insert(stack.begin() + t, moved);

                    std::vector<int> layers = original;
                    MoveLayer(layers, s, t);
                    EXPECT_EQ(layers, stack);
                    const bool repaint = RenumberAfterMove(list, s, t);
                    EXPECT_EQ(Shown(stack, list), shown);
                    // New indexes alone are no reason to repaint. With layers 0 and 2 of three on
                    // view, moving 0 to 1 changes the list to {2, 1}, but the names are still
                    // drawn as 100, 102, so the result must be false.
                    EXPECT_EQ(repaint, DrawingOrder(stack, list) != before);
                    // The layers that shift to make room are checked too: for a move from 0 to 2,
                    // the old indexes 0, 1, 2 become 2, 0, 1.
                    for (int i = 0; i < n; ++i)
                        EXPECT_EQ(stack[size_t(IndexAfterMove(i, s, t))], original[size_t(i)]);
                }
}

TEST(LayerListModel, DeletingRefusesTheActiveAndTheLastLayer)
{
    const struct {
        int selected, active, count;
        bool allowed;
    } cases[] = {
        {0, 0, 1, false}, {-1, 0, 3, false}, {2, 2, 3, false}, {1, 2, 3, true},
        {2, 0, 3, true},  {3, 0, 3, false},  {0, -1, 2, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CanDeleteLayer(c.selected, c.active, c.count), c.allowed)
            << c.selected << " " << c.active << " " << c.count;
}

TEST(LayerListModel, ClicksInTheVisibilityAndCurrentColumns)
{
    // The last x of one zone and the first of the next are tested together, so a border that is
    // off by one pixel fails. The swatch runs from 41 to 57 inclusive.
    EXPECT_EQ(RowZoneAt(0), RowZone::Visibility);
    EXPECT_EQ(RowZoneAt(17), RowZone::Visibility);
    EXPECT_EQ(RowZoneAt(18), RowZone::Current);
    EXPECT_EQ(RowZoneAt(37), RowZone::Current);
    EXPECT_EQ(RowZoneAt(38), RowZone::Select);
    EXPECT_FALSE(InSwatchZone(40));
    EXPECT_TRUE(InSwatchZone(41));
    EXPECT_TRUE(InSwatchZone(57));
    EXPECT_FALSE(InSwatchZone(58));

    const struct {
        DisplayList list;
        int row;
        bool changed;
        std::set<int32_t> after;
    } visibility[] = {
        {{2}, 2, false, {2}},       // the only layer on view stays
        {{2}, 0, true, {0, 2}},     // a hidden layer comes
        {{0, 2}, 2, true, {0}},     // a shown one goes
    };
    for (const auto& c : visibility) {
        DisplayList list = c.list;
        EXPECT_EQ(ToggleVisibility(list, c.row), c.changed);
        EXPECT_EQ(std::set<int32_t>(list.begin(), list.end()), c.after);
    }

    const struct {
        DisplayList list;
        int row, active;
        std::set<int32_t> after;
    } current[] = {
        {{0, 2}, 0, 2, {0}},          // two on view: the picked one alone
        {{0, 1, 2}, 0, 2, {0, 1, 2}}, // three on view: nothing hidden
        {{0, 2}, 2, 2, {0}},          // the active layer's own row: the other one alone
        {{2}, 0, 2, {0}},             // a hidden layer picked beside the active one
        {{1}, 0, 2, {0, 1}},          // the active layer not on view: both stay
    };
    for (const auto& c : current) {
        DisplayList list = c.list;
        ShowForCurrent(list, c.row, c.active);
        EXPECT_EQ(std::set<int32_t>(list.begin(), list.end()), c.after) << c.row << " " << c.active;
    }
}

TEST(LayerListModel, ASoloListComesBackWithoutLayersThatAreGone)
{
    // The survivors keep the order they were saved in, so lists are compared here and not sets.
    // Index 5 goes because four layers end at index 3.
    EXPECT_EQ(RestoredSoloList({3, 0, 5, 1}, 4), (DisplayList{3, 0, 1}));
    EXPECT_EQ(RestoredSoloList({7, 9}, 4), (DisplayList{0}));
    // With no layers there is no layer 0 to fall back on, so the list stays empty.
    EXPECT_EQ(RestoredSoloList({}, 0), (DisplayList{}));
}

// A layer that meets the conditions for recolouring: 8 bits, an ink colour, kind 2, one separated
// colour and a range of ten palette entries from entry 0. The refusals below each break one of
// them.
std::unique_ptr<CRasterImage> SeparatedLayer()
{
    auto layer = std::make_unique<CRasterImage>();
    layer->AllocateTiles(4, 4, 8, 1, 0, 0);
    layer->m_crInkColor = 0x3366CC;
    layer->m_nSeparationKind = 2;
    layer->m_nSeparatedCount = 1;
    layer->m_separations[0] = SeparationRange{0, 10};
    return layer;
}

TEST(LayerListModel, OnlyASeparatedEightBitLayerWithARampRecolours)
{
    EXPECT_TRUE(CanRecolour(*SeparatedLayer()));
    const struct {
        const char* name;
        void (*change)(CRasterImage&);
    } refusals[] = {
        {"no ink", [](CRasterImage& l) { l.m_crInkColor = 0xFFFFFFFF; }},
        {"kind 1", [](CRasterImage& l) { l.m_nSeparationKind = 1; }},
        {"kind 4", [](CRasterImage& l) { l.m_nSeparationKind = 4; }},
        {"no colours", [](CRasterImage& l) { l.m_nSeparatedCount = 0; }},
        {"one entry", [](CRasterImage& l) { l.m_separations[0].nCount = 1; }},
    };
    for (const auto& r : refusals) {
        // A fresh layer for each case, so that a refusal comes from its one change and not from an
        // earlier one.
        auto layer = SeparatedLayer();
        r.change(*layer);
        EXPECT_FALSE(CanRecolour(*layer)) << r.name;
    }
    auto kind3 = SeparatedLayer();
    kind3->m_nSeparationKind = 3;
    EXPECT_TRUE(CanRecolour(*kind3));
    // The other conditions are met: the range has two entries, so the refusal cannot come from the
    // rule against a single entry.
    CRasterImage oneBit;
    oneBit.AllocateTiles(4, 4, 1, 1, 0, 0);
    oneBit.m_crInkColor = 0x3366CC;
    oneBit.m_nSeparationKind = 2;
    oneBit.m_nSeparatedCount = 1;
    oneBit.m_separations[0] = SeparationRange{0, 2};
    EXPECT_FALSE(CanRecolour(oneBit));
}

TEST(LayerListModel, TheRampRisesFromTheChosenLightnessTowardsWhiteInsideThePalette)
{
    // Entry k of n: lightness L0 + k/n (255 - L0), truncated, computed in floating point:
    // exact where the ramp falls between two integers, at most one below where it meets one.
    for (int l0 : {0, 77, 128, 254})
        for (int n : {2, 7, 10, 256})
            for (int k = 0; k < n; ++k) {
                SCOPED_TRACE(testing::Message() << l0 << " " << k << "/" << n);
                // Multiplying before dividing keeps the integer result exact: l0 77, n 7 and k 3
                // give (539 + 534) / 7 = 153.
                const int exact = (l0 * n + (255 - l0) * k) / n;
                const int got = RampLightness(k, n, l0);
                if ((255 - l0) * k % n != 0)
                    EXPECT_EQ(got, exact);
                else
                    EXPECT_TRUE(got == exact || got == exact - 1);
                EXPECT_GE(got, l0 - (k > 0));
                EXPECT_LT(got, 255);
            }
    EXPECT_EQ(RampLightness(0, 10, 100), 100);
    EXPECT_EQ(RampLightness(9, 10, 100), 100 + 139); // 9/10 x 155 = 139.5

    auto owned = SeparatedLayer();
    CRasterImage& layer = *owned;
    PaletteRun run = RecolourRun(layer);
    EXPECT_EQ(run.first, 0);
    EXPECT_EQ(run.count, 10);
    EXPECT_EQ(run.end, 10);
    // A range reaching past entry 255 is written up to entry 255 only.
    layer.m_separations[0] = SeparationRange{250, 10};
    run = RecolourRun(layer);
    EXPECT_EQ(run.first, 250);
    // The count keeps the length of the range while end is clipped, so entries 250 to 255 are
    // written, six of the ten.
    EXPECT_EQ(run.count, 10);
    EXPECT_EQ(run.end, 256);
    layer.m_separations[0] = SeparationRange{300, 4};
    run = RecolourRun(layer);
    // The difference alone is checked: a range that starts past the palette has nothing to write,
    // wherever its two ends are put.
    EXPECT_EQ(run.end - run.first, 0);
}

} // namespace
} // namespace corvale
