// Where every nozzle row of a pass reads the image: the interleaves of the
// print mode, the head offsets, the bidirectional compensation and, in the
// four-head build, the slant of the nozzle rows. Horizontal values are print
// columns, vertical values plane rows.
#pragma once

#include <array>

namespace corvale {

class CDriverSettings;

constexpr int kNozzleRows = 126; // nozzle rows of one head
constexpr int kGeometryLimit = 1 << 20;

struct CPrintGeometry {
    // Fills every output from the settings; the print mode must lie in 0 to 6.
    // A head geometry value beyond +-kGeometryLimit is refused with error 13.
    void ComputeGeometry(const CDriverSettings& settings);

    // Bit offset at which window row j of colour c receives its source row;
    // never negative (see m_nShift).
    int WindowOffset(int colour, int row, bool forward) const;
    // The plane row that window row j prints.
    int SourceRow(int row) const { return row * m_nYi; }
    // Columns per phase of a job of that width. The columns reach past max X
    // where a window offset does (a negative compensation or slant), so that
    // no window row is cut short.
    int ColumnsPerPhase(int width) const;
    int TotalColumns(int width) const { return ColumnsPerPhase(width) * m_nXi; }

    int m_nXi = 1;
    // Twelve-head build yi, four-head build the plane row step.
    int m_nYi = 1;
    int m_nHeadsPerColour = 1;
    int m_nWindowRows = kNozzleRows;
    // Twelve-head build per head (C1 .. K3); four-head build entries 0 to 3 per colour.
    std::array<int, 12> m_nX{};
    std::array<int, 12> m_nBiComp{};
    // Twelve-head build per colour group; four-head build per head.
    std::array<int, 4> m_nYOffset{};
    int m_nMaxX = 0;
    int m_nMaxY = 0;
    // Columns added in front of every window row where a negative slant would
    // place a row's first pixels before the pass starts: the smallest window
    // offset raised to 0, rounded up to whole phase pairs.
    int m_nShift = 0;
    // Four-head build only.
    int m_nSlant = 0;
    std::array<int, kNozzleRows> m_nSlantTable{};

private:
    void ComputeTwelveHead(const CDriverSettings& settings);
    void ComputeFourHead(const CDriverSettings& settings);
    int Head(int colour, int row) const;
    int UnshiftedOffset(int colour, int row, bool forward) const;
    bool m_bSlantedHeads = false;
};

} // namespace corvale
