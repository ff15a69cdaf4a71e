#include "driver/PassTables.h"

#include "driver/DriverErrors.h"
#include "driver/models/ModelProfile.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace corvale {

namespace {

struct CPassRow {
    int leadIn;
    std::initializer_list<int> feeds;
    std::initializer_list<int> phases;
};

using CModeTable = CPassRow[7];

// One head per colour. Mode 4 has no head slant to cover the odd columns in
// this build, so its second three sub-passes take the other phase.
const CModeTable kOneHead = {
    {0, {126}, {0}},
    {127, {127, 125}, {0, 0}},
    {189, {63, 63, 63, 63}, {0, 1, 1, 0}},
    {254, {127, 127, 124}, {0, 0, 0}},
    {317, {64, 64, 64, 64, 61, 61}, {0, 0, 0, 1, 1, 1}},
    {378, {127, 126, 125, 126}, {0, 0, 0, 0}},
    {189, {63, 63, 63, 63}, {0, 0, 1, 1}},
};

const CModeTable kTwoHeads = {
    {0, {252}, {0}},
    {253, {253, 251}, {0, 0}},
    {379, {127, 125, 127, 125}, {0, 0, 1, 1}},
    {506, {253, 253, 250}, {0, 0, 0}},
    {632, {127, 127, 127, 127, 124, 124}, {0, 0, 0, 1, 1, 1}},
    {754, {253, 250, 251, 254}, {0, 0, 0, 0}},
    {379, {127, 125, 127, 125}, {0, 1, 1, 0}},
};

const CModeTable kThreeHeads = {
    {0, {378}, {0}},
    {379, {379, 377}, {0, 0}},
    {567, {189, 189, 189, 189}, {0, 0, 1, 1}},
    {758, {379, 379, 376}, {0, 0, 0}},
    {947, {190, 190, 190, 190, 187, 187}, {0, 0, 0, 1, 1, 1}},
    {1133, {378, 377, 378, 379}, {0, 0, 0, 0}},
    {567, {189, 189, 189, 189}, {0, 1, 1, 0}},
};

// The slant of the nozzle rows shifts every three rows by one column, which
// covers both column phases of mode 4 with all six sub-passes at phase 0.
const CModeTable kFourHead = {
    {0, {126}, {0}},
    {63, {63, 63}, {0, 0}},
    {93, {30, 33, 30, 33}, {0, 1, 1, 0}},
    {84, {42, 42, 42}, {0, 0, 0}},
    {105, {21, 21, 21, 21, 21, 21}, {0, 0, 0, 0, 0, 0}},
    {94, {30, 32, 32, 32}, {0, 0, 0, 0}},
    {189, {63, 63, 63, 63}, {0, 0, 1, 1}},
};

void Fill(CPassTable& table, const CModeTable& rows, int mode, int* pLeadIn)
{
    if (mode < 0 || mode >= 7)
        throw drivererror::kUnsupportedMode;
    const CPassRow& row = rows[mode];
    table.m_nFeed.fill(0);
    table.m_nPhase.fill(0);
    std::copy(row.feeds.begin(), row.feeds.end(), table.m_nFeed.begin());
    std::copy(row.phases.begin(), row.phases.end(), table.m_nPhase.begin());
    table.m_nPasses = static_cast<int>(row.feeds.size());
    table.m_nFeedTotal = 0;
    for (int feed : row.feeds)
        table.m_nFeedTotal += feed;
    if (pLeadIn != nullptr)
        *pLeadIn = row.leadIn;
}

} // namespace

void CPassTable::SetPassTable1(int mode, int* pLeadIn)
{
    Fill(*this, kOneHead, mode, pLeadIn);
}

void CPassTable::SetPassTable2(int mode, int* pLeadIn)
{
    Fill(*this, kTwoHeads, mode, pLeadIn);
}

void CPassTable::SetPassTable3(int mode, int* pLeadIn)
{
    Fill(*this, kThreeHeads, mode, pLeadIn);
}

void CPassTable::SetPassTableFourHead(int mode, int* pLeadIn)
{
    Fill(*this, kFourHead, mode, pLeadIn);
}

void CPassTable::SetPassTable(int headsPerColour, int mode, int* pLeadIn)
{
    if (ActiveModel().slantedHeads)
        SetPassTableFourHead(mode, pLeadIn);
    else if (headsPerColour <= 1)
        SetPassTable1(mode, pLeadIn);
    else if (headsPerColour == 2)
        SetPassTable2(mode, pLeadIn);
    else
        SetPassTable3(mode, pLeadIn);
}

int CPassTable::CountPasses(int height, int maxY) const
{
    if (m_nFeedTotal <= 0)
        return m_nPasses;
    const int64_t target = int64_t(height) + maxY;
    int64_t passes = m_nPasses;
    int64_t sum = m_nFeed[m_nPasses - 1];
    // Whole cycles at once: each adds the feed total and keeps passes mod n.
    if (target - sum > m_nFeedTotal) {
        const int64_t cycles = (target - 1 - sum) / m_nFeedTotal;
        sum += cycles * m_nFeedTotal;
        passes += cycles * m_nPasses;
    }
    while (sum < target) {
        sum += m_nFeed[passes % m_nPasses];
        ++passes;
    }
    return static_cast<int>(passes);
}

int CPassTable::FeedValue(int k, int compensation, double base) const
{
    const double value = (compensation + base) * m_nFeed[k] / m_nFeedTotal + 0.5;
    if (!(value >= 1.0 && value < 16777216.0))
        throw drivererror::kErrorParameter;
    return static_cast<int>(value);
}

double FeedBase(int printerType, int headsPerColour)
{
    const CModelProfile& model = ActiveModel();
    // The four-head build has one printer type and one head per colour.
    const int type = std::clamp(printerType, 0, 2);
    return model.feedBase[type] * headsPerColour;
}

} // namespace corvale
