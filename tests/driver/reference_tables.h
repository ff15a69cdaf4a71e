// The printer's reference numbers, written out by hand as the printer's
// documentation gives them, never taken from the driver's code: the pass
// tables, the interleaves, the head-geometry examples, and a plain model of
// the head geometry that the rebuild of a print uses. A mistake made in the
// driver's tables or geometry thus shows against these, not against itself.
#pragma once

#include "emulator/PrintedPlanes.h"

#include <algorithm>
#include <array>
#include <vector>

namespace corvale::testing::reference {

struct PassRow {
    int leadIn;
    std::vector<int> feeds;
    std::vector<int> phases; // empty: the documentation leaves them open
};

// Twelve-head printer, one, two and three heads per colour; then the four-head printer.
inline const PassRow kOneHead[7] = {
    {0, {126}, {0}},
    {127, {127, 125}, {0, 0}},
    {189, {63, 63, 63, 63}, {0, 1, 1, 0}},
    {254, {127, 127, 124}, {0, 0, 0}},
    {317, {64, 64, 64, 64, 61, 61}, {}},
    {378, {127, 126, 125, 126}, {0, 0, 0, 0}},
    {189, {63, 63, 63, 63}, {0, 0, 1, 1}},
};
inline const PassRow kTwoHeads[7] = {
    {0, {252}, {0}},
    {253, {253, 251}, {0, 0}},
    {379, {127, 125, 127, 125}, {0, 0, 1, 1}},
    {506, {253, 253, 250}, {0, 0, 0}},
    {632, {127, 127, 127, 127, 124, 124}, {0, 0, 0, 1, 1, 1}},
    {754, {253, 250, 251, 254}, {0, 0, 0, 0}},
    {379, {127, 125, 127, 125}, {0, 1, 1, 0}},
};
inline const PassRow kThreeHeads[7] = {
    {0, {378}, {0}},
    {379, {379, 377}, {0, 0}},
    {567, {189, 189, 189, 189}, {0, 0, 1, 1}},
    {758, {379, 379, 376}, {0, 0, 0}},
    {947, {190, 190, 190, 190, 187, 187}, {0, 0, 0, 1, 1, 1}},
    {1133, {378, 377, 378, 379}, {0, 0, 0, 0}},
    {567, {189, 189, 189, 189}, {0, 1, 1, 0}},
};
inline const PassRow kFourHead[7] = {
    {0, {126}, {0}},
    {63, {63, 63}, {0, 0}},
    {93, {30, 33, 30, 33}, {0, 1, 1, 0}},
    {84, {42, 42, 42}, {0, 0, 0}},
    {105, {21, 21, 21, 21, 21, 21}, {}},
    {94, {30, 32, 32, 32}, {0, 0, 0, 0}},
    {189, {63, 63, 63, 63}, {0, 0, 1, 1}},
};

inline const PassRow& Table(bool fourHead, int headsPerColour, int mode)
{
    if (fourHead)
        return kFourHead[mode];
    return headsPerColour == 1 ? kOneHead[mode] : headsPerColour == 2 ? kTwoHeads[mode] : kThreeHeads[mode];
}

constexpr int kXi[7] = {1, 1, 2, 1, 2, 1, 2};
constexpr int kYi[7] = {1, 2, 2, 3, 3, 4, 2};       // twelve-head printer
constexpr int kRowStep[7] = {1, 1, 1, 1, 1, 1, 2};  // four-head printer
// Feed base of the set-up feeds: twelve-head printer types 0, 1, 2 per head
// per colour, and the four-head printer.
constexpr double kFeedBase[3] = {14800.0 / 3.0, 6201.0, 4101.0};
constexpr double kFourHeadFeedBase = 2201.0;

// Head positions X of the twelve-head printer with its default head
// positions, three heads per colour, no compensation.
struct GeometryExample {
    int mode;
    std::array<int, 12> x;
    int maxX;
};
inline const GeometryExample kTwelveHeadExamples[] = {
    {0, {0, 127, 255, 382, 510, 638, 765, 893, 1020, 1148, 1275, 1403}, 1403},
    {2, {0, 126, 254, 382, 510, 638, 765, 893, 1019, 1148, 1274, 1402}, 1402},
    {6, {0, 254, 510, 765, 1019, 1275, 1531, 1785, 2041, 2296, 2550, 2806}, 2806},
};

// The head settings a geometry follows from.
struct Settings {
    bool fourHead = false;
    int mode = 0;
    bool bidirectional = false;
    bool ignoreX = false;
    bool ignoreY = false;
    int headsPerColour = 3;            // twelve-head printer
    std::array<int, 4> groupY{};       // twelve-head printer
    std::array<int, 12> headX{};       // twelve-head printer
    std::array<int, 4> nozzleX{};      // four-head printer
    std::array<int, 4> nozzleY{};      // four-head printer; the C entry is 0
    std::array<int, 12> biComp{};
};

// C-style division: toward zero.
inline int Div(int a, int b)
{
    return a / b;
}

struct Geometry {
    int xi = 1;
    int rowStep = 1; // plane rows between nozzle rows
    int heads = 1;   // per colour
    std::array<int, 12> x{};
    std::array<int, 12> biComp{};
    std::array<int, 4> yOffset{};
    std::array<int, 126> slant{};
    int maxX = 0;
    int maxY = 0;
    // The driver's widening for a negative slant: every window row starts at
    // a bit offset of 0 or more, by whole phase pairs.
    int shift = 0;
};

inline Geometry Compute(const Settings& s)
{
    Geometry g;
    const int mode = s.mode;
    g.xi = kXi[mode];
    auto bicomp = [&](int b) { return mode == 6 ? Div(b, g.xi) * g.xi : Div(Div(b, 2), g.xi) * g.xi; };
    if (!s.fourHead) {
        g.rowStep = kYi[mode];
        g.heads = s.headsPerColour;
        auto present = [&](int i) { return i % 3 < g.heads; };
        const int minY = *std::min_element(s.groupY.begin(), s.groupY.end());
        for (int i = 0; i < 12; ++i)
            g.biComp[i] = present(i) && s.bidirectional ? bicomp(s.biComp[i]) : 0;
        int minX = s.headX[0];
        for (int i = 0; i < 12; ++i)
            if (present(i))
                minX = std::min({minX, s.headX[i], s.headX[i] + g.biComp[i]});
        for (int c = 0; c < 4; ++c)
            g.yOffset[c] = Div((s.groupY[c] - minY) * g.rowStep, 2);
        for (int i = 0; i < 12; ++i)
            if (present(i))
                g.x[i] = mode == 6 ? s.headX[i] - minX : Div(s.headX[i] - minX, 2);
        if (mode == 2 || mode == 4 || mode == 6)
            for (int c = 0; c < 4; ++c) {
                int* h = &g.x[3 * c];
                h[1] = h[0] + 2 * Div(h[1] - h[0], 2);
                h[2] = h[1] + 2 * Div(h[2] - h[1], 2);
            }
        if (s.ignoreY)
            g.yOffset.fill(0);
        g.maxY = std::max(0, *std::max_element(g.yOffset.begin(), g.yOffset.end()));
        for (int i = 0; i < 12; ++i)
            if (present(i)) {
                if (s.ignoreX)
                    g.x[i] = g.biComp[i] = 0;
                g.maxX = std::max({g.maxX, g.x[i], g.x[i] + g.biComp[i]});
            }
    } else {
        g.rowStep = kRowStep[mode];
        int slant = Div(g.rowStep * s.nozzleX[0], 2);
        std::array<int, 4> y{};
        for (int c = 0; c < 4; ++c) {
            g.x[c] = mode == 6 ? s.nozzleX[c] : Div(s.nozzleX[c], 2);
            const int v = c == 0 ? 0 : s.nozzleY[c];
            y[c] = mode == 6 ? v : Div(v, 2);
        }
        const int minY = *std::min_element(y.begin(), y.end());
        for (int c = 0; c < 4; ++c)
            g.biComp[c] = s.bidirectional ? bicomp(s.biComp[c]) : 0;
        int minX = g.x[0];
        for (int c = 0; c < 4; ++c)
            minX = std::min({minX, g.x[c], g.x[c] + g.biComp[c]});
        for (int c = 0; c < 4; ++c) {
            g.x[c] -= minX;
            g.yOffset[c] = s.ignoreY ? 0 : y[c] - minY;
        }
        g.maxY = std::max(0, *std::max_element(g.yOffset.begin(), g.yOffset.end()));
        if (s.ignoreX) {
            std::fill(g.x.begin(), g.x.begin() + 4, 0);
            slant = 0;
        }
        for (int c = 0; c < 4; ++c)
            g.maxX = std::max({g.maxX, g.x[c], g.x[c] + g.biComp[c]});
        g.maxX += slant;
        for (int j = 0; j < 126; ++j)
            g.slant[j] = static_cast<int>((41 - j / 3) * slant * 0.024390243902439025 + 0.5);
    }
    int lowest = 0;
    for (int c = 0; c < 4; ++c)
        for (int j = 0; j < g.heads * 126; ++j) {
            const int head = s.fourHead ? c : 3 * c + j / 126;
            const int offset = g.maxX - g.x[head] - (s.fourHead ? g.slant[j] : 0);
            lowest = std::min({lowest, offset, offset - g.biComp[head]});
        }
    g.shift = (-lowest + g.xi - 1) / g.xi * g.xi;
    return g;
}

// What the rebuild of a print needs: where each nozzle row put the image.
inline emulator::PlaneGeometry PlaneGeometryOf(const Settings& s, int width, int height)
{
    const Geometry g = Compute(s);
    const PassRow& table = Table(s.fourHead, s.headsPerColour, s.mode);
    emulator::PlaneGeometry pg;
    pg.width = width;
    pg.height = height;
    pg.rowsPerNozzle = g.rowStep;
    // Mode 6 sends only the columns of each pass's phase.
    pg.columnsPerRecord = s.mode == 6 ? g.xi : 1;
    pg.phases = table.phases;
    pg.headX = g.x;
    pg.bicomp = g.biComp;
    pg.slant = g.slant;
    pg.yOffset = g.yOffset;
    pg.maxX = g.maxX + g.shift;
    pg.maxY = g.maxY;
    pg.leadIn = table.leadIn;
    return pg;
}

} // namespace corvale::testing::reference
