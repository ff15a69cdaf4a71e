/*
 * Turns head positions from the settings into bit offsets that tell where a nozzle row's image
 * bits go in its window. ComputeGeometry must run first: it picks the slanted four-head or the
 * twelve-head calculation by model, then derives a shift from the resulting offsets so that none
 * is negative. WindowOffset and ColumnsPerPhase work from those stored results.
 */
#include "driver/PrintGeometry.h"

#include "driver/DriverErrors.h"
#include "driver/DriverSettings.h"
#include "driver/models/ModelProfile.h"

#include <algorithm>

namespace corvale {

namespace {

// Indexed by print mode; mode 3, for example, has xi 1 and yi 3. The slanted-head calculation
// takes xi from here but sets its own yi.
constexpr int kXi[kModeCount] = {1, 1, 2, 1, 2, 1, 2};
constexpr int kYi[kModeCount] = {1, 2, 2, 3, 3, 4, 2};

void CheckRange(int value)
{
    // Keeps every sum and product of the geometry inside 32 bits.
    if (value < -kGeometryLimit || value > kGeometryLimit)
        throw drivererror::kErrorParameter;
}

template <size_t N> void CheckRange(const std::array<int, N>& values, size_t count = N)
{
    for (size_t i = 0; i < count; ++i)
        CheckRange(values[i]);
}

// Halved first except in mode 6, then rounded toward zero to a multiple of xi.
int BiComp(int b, int mode, int xi)
{
    // With b = 7 and xi = 2, mode 6 gives 6 and the other modes give 3 / 2 * 2 = 2.
    return mode == 6 ? (b / xi) * xi : ((b / 2) / xi) * xi;
}

} // namespace

void CPrintGeometry::ComputeGeometry(const CDriverSettings& settings)
{
    const int mode = settings.m_nPrintMODE;
    if (mode < 0 || mode >= kModeCount)
        throw drivererror::kUnsupportedMode;
    m_bSlantedHeads = ActiveModel().slantedHeads;
    m_nXi = kXi[mode];
    m_nX.fill(0);
    m_nBiComp.fill(0);
    m_nYOffset.fill(0);
    m_nSlant = 0;
    m_nSlantTable.fill(0);
    if (m_bSlantedHeads)
        ComputeFourHead(settings);
    else
        ComputeTwelveHead(settings);
    m_nWindowRows = m_nHeadsPerColour * kNozzleRows;
    m_nShift = 0;
    int lowest = 0;
    for (int c = 0; c < 4; ++c)
        for (int j = 0; j < m_nWindowRows; ++j)
            lowest = std::min({lowest, UnshiftedOffset(c, j, true), UnshiftedOffset(c, j, false)});
    // Rounds up to a multiple of xi so the column phases stay aligned: lowest = -3 with xi = 2
    // gives 4, and lowest = 0 gives 0.
    m_nShift = (-lowest + m_nXi - 1) / m_nXi * m_nXi;
}

void CPrintGeometry::ComputeTwelveHead(const CDriverSettings& s)
{
    const int mode = s.m_nPrintMODE;
    const int xi = m_nXi;
    m_nYi = kYi[mode];
    m_nHeadsPerColour = std::clamp(s.m_nHeadCounts, 0, 2) + 1;
    // Head i belongs to colour i / 3, and i % 3 is its place within that colour.
    auto present = [&](int i) { return i % 3 < m_nHeadsPerColour; };
    // Absent heads change nothing, not even by their range.
    CheckRange(s.m_nSysGroupY);
    for (int i = 0; i < 12; ++i)
        if (present(i)) {
            CheckRange(s.m_nSysHeadX[i]);
            CheckRange(s.m_nSysBiComp[i]);
        }

    const int minY = *std::min_element(s.m_nSysGroupY.begin(), s.m_nSysGroupY.end());
    for (int i = 0; i < 12; ++i)
        if (present(i) && s.m_nBIDIRECTION != 0)
            m_nBiComp[i] = BiComp(s.m_nSysBiComp[i], mode, xi);
    // Head 0 is present at any head count, so it can start the minimum.
    int minX = s.m_nSysHeadX[0];
    for (int i = 0; i < 12; ++i)
        if (present(i))
            minX = std::min({minX, s.m_nSysHeadX[i], s.m_nSysHeadX[i] + m_nBiComp[i]});
    for (int c = 0; c < 4; ++c)
        m_nYOffset[c] = ((s.m_nSysGroupY[c] - minY) * m_nYi) / 2;
    for (int i = 0; i < 12; ++i)
        if (present(i))
            m_nX[i] = mode == 6 ? s.m_nSysHeadX[i] - minX : (s.m_nSysHeadX[i] - minX) / 2;
    // The heads of one colour must lie an even distance apart when two column
    // phases interleave: each moves toward the one before it.
    if (xi == 2)
        for (int c = 0; c < 4; ++c) {
            const int h1 = 3 * c, h2 = h1 + 1, h3 = h1 + 2;
            // Positions 10, 15 and 21 become 10, 14 and 20. The second head is settled first
            // because the third is measured from its new place.
            m_nX[h2] = m_nX[h1] + 2 * ((m_nX[h2] - m_nX[h1]) / 2);
            m_nX[h3] = m_nX[h2] + 2 * ((m_nX[h3] - m_nX[h2]) / 2);
        }
    if (s.m_nINGOREPTY != 0)
        m_nYOffset.fill(0);
    m_nMaxY = std::max(0, *std::max_element(m_nYOffset.begin(), m_nYOffset.end()));
    m_nMaxX = 0;
    for (int i = 0; i < 12; ++i) {
        if (!present(i))
            continue;
        if (s.m_nINGOREPTX != 0)
            m_nX[i] = m_nBiComp[i] = 0;
        m_nMaxX = std::max({m_nMaxX, m_nX[i], m_nX[i] + m_nBiComp[i]});
    }
}

void CPrintGeometry::ComputeFourHead(const CDriverSettings& s)
{
    CheckRange(s.m_nSysNozzleX);
    CheckRange(s.m_nSysNozzleY);
    CheckRange(s.m_nSysBiComp, 4);
    const int mode = s.m_nPrintMODE;
    m_nYi = mode == 6 ? 2 : 1;
    m_nHeadsPerColour = 1;
    // Mode 6 keeps the full nozzle value and the other modes half of it: 9 gives 9 or 4.
    m_nSlant = (m_nYi * s.m_nSysNozzleX[0]) / 2;

    std::array<int, 4> y{};
    for (int c = 0; c < 4; ++c) {
        m_nX[c] = mode == 6 ? s.m_nSysNozzleX[c] : s.m_nSysNozzleX[c] / 2;
        // The C head has no height of its own.
        const int v = c == 0 ? 0 : s.m_nSysNozzleY[c];
        y[c] = mode == 6 ? v : v / 2;
    }
    const int minY = *std::min_element(y.begin(), y.end());
    if (s.m_nBIDIRECTION != 0)
        for (int c = 0; c < 4; ++c)
            m_nBiComp[c] = BiComp(s.m_nSysBiComp[c], mode, m_nXi);
    int minX = m_nX[0];
    for (int c = 0; c < 4; ++c)
        minX = std::min({minX, m_nX[c], m_nX[c] + m_nBiComp[c]});
    for (int c = 0; c < 4; ++c) {
        m_nX[c] -= minX;
        m_nYOffset[c] = s.m_nINGOREPTY != 0 ? 0 : y[c] - minY;
    }
    m_nMaxY = std::max(0, *std::max_element(m_nYOffset.begin(), m_nYOffset.end()));
    if (s.m_nINGOREPTX != 0) {
        // The bidirectional compensation still applies.
        std::fill(m_nX.begin(), m_nX.begin() + 4, 0);
        // Makes the slant table below come out as zeros too.
        m_nSlant = 0;
    }
    m_nMaxX = 0;
    for (int c = 0; c < 4; ++c)
        m_nMaxX = std::max({m_nMaxX, m_nX[c], m_nX[c] + m_nBiComp[c]});
    // The base grows by the slant that UnshiftedOffset later takes off row by row: with a slant of
    // 82, rows 0 to 2 lose 82, rows 3 to 5 lose 80 and the last three lose 0.
    m_nMaxX += m_nSlant;
    // Rows 3g to 3g + 2 share one value, about (41 - g) / 41 of the slant.
    for (int j = 0; j < kNozzleRows; ++j)
        m_nSlantTable[j] = static_cast<int>((41 - j / 3) * m_nSlant * 0.024390243902439025 + 0.5);
}

int CPrintGeometry::Head(int colour, int row) const
{
    // In the twelve-head build colour 2, row 130 is head 3 * 2 + 130 / 126 = 7.
    return m_bSlantedHeads ? colour : 3 * colour + row / kNozzleRows;
}

int CPrintGeometry::WindowOffset(int colour, int row, bool forward) const
{
    return UnshiftedOffset(colour, row, forward) + m_nShift;
}

int CPrintGeometry::UnshiftedOffset(int colour, int row, bool forward) const
{
    const int head = Head(colour, row);
    // The head furthest along in X gets the smallest base offset, and only a backward pass takes
    // off the compensation.
    const int base = forward ? m_nMaxX : m_nMaxX - m_nBiComp[head];
    if (m_bSlantedHeads)
        return base - m_nX[head] - m_nSlantTable[row];
    return base - m_nX[head];
}

int CPrintGeometry::ColumnsPerPhase(int width) const
{
    int reach = m_nMaxX;
    for (int c = 0; c < 4; ++c)
        for (int j = 0; j < m_nWindowRows; ++j)
            reach = std::max({reach, WindowOffset(c, j, true), WindowOffset(c, j, false)});
    // Rounds up to whole phases: reach 5 and width 10 need 15 columns, so xi = 2 gives 8 per phase
    // and 16 in total.
    return (reach + width - 1) / m_nXi + 1;
}

} // namespace corvale
