#include "driver/RowPhases.h"

#include "driver/DriverErrors.h"
#include "driver/PassTables.h"
#include "driver/PrintGeometry.h"
#include "driver/models/ModelProfile.h"

#include <functional>

namespace corvale {

namespace {

// The slant of the nominal head, whose parities the pass tables are made for:
// one column less every three nozzle rows, from 41 at row 0.
int NominalSlant(int row)
{
    return 41 - row / 3;
}

// Whether, with the phase of each (sub-pass, window row), every plane row is
// printed equally often in both column phases. A row of the image is printed
// at window row j when it lies j row steps below the top of the planes; the
// column phase of the image it prints is the row's phase plus its slant (the
// head offsets move every row of a colour alike, the compensation by whole
// phase pairs). The pattern of visits repeats with each cycle of feeds, so one
// cycle of rows that enter below the window covers every row of a job.
bool CoversEvenly(const CPrintGeometry& g, const CPassTable& t, const std::function<int(int, int)>& phaseOf)
{
    const int n = t.m_nPasses;
    const int span = (g.m_nWindowRows - 1) * g.m_nYi + 1;
    for (int r = span; r < span + t.m_nFeedTotal; ++r) {
        int printed[2] = {0, 0};
        int position = r;
        for (int p = 0; position >= 0; position -= t.m_nFeed[p % n], ++p) {
            if (position % g.m_nYi != 0 || position / g.m_nYi >= g.m_nWindowRows)
                continue;
            const int j = position / g.m_nYi;
            ++printed[(phaseOf(p % n, j) + g.m_nSlantTable[j]) & 1];
        }
        if (printed[0] != printed[1])
            return false;
    }
    return true;
}

} // namespace

void CRowPhases::Plan(const CPrintGeometry& g, const CPassTable& t, bool oneRecordPerColumn)
{
    m_bPerRow = false;
    std::copy(t.m_nPhase.begin(), t.m_nPhase.end(), m_nTablePhase.begin());
    if (!ActiveModel().slantedHeads || g.m_nXi != 2)
        return;
    if (CoversEvenly(g, t, [&](int k, int) { return t.m_nPhase[k]; }))
        return;
    if (!oneRecordPerColumn)
        throw drivererror::kErrorParameter;
    // Each row prints the image's column phase it would print with the
    // nominal slant, for which the table's phases cover every pixel evenly.
    for (int j = 0; j < kNozzleRows; ++j)
        m_nRowParity[j] = (NominalSlant(j) + g.m_nSlantTable[j]) & 1;
    m_bPerRow = true;
    if (!CoversEvenly(g, t, [&](int k, int j) { return Phase(k, j); }))
        throw drivererror::kErrorParameter;
}

int CRowPhases::Phase(int sub, int row) const
{
    return (m_nTablePhase[sub] + (m_bPerRow ? m_nRowParity[row] : 0)) & 1;
}

} // namespace corvale
