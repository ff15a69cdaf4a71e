#include "driver/PrintBlock.h"

#include "driver/ColumnBuilder.h"
#include "driver/models/ModelProfile.h"

#include <algorithm>
#include <cstring>

namespace corvale {

void CPrintBlock::BuildColumns()
{
    CColumnBuilder& b = theColumnBuilder;
    const CModelProfile& model = ActiveModel();
    const int perBlock = model.recordsPerBlock;
    const int recordBytes = model.recordBytes;
    auto record = [&](int n) { return m_pData + size_t(n) * recordBytes; };

    if (m_pData == nullptr || m_nRecordsFilled >= perBlock)
        return;
    b.ForgetColumns();
    if (b.m_nPairCarry != 0) {
        std::memcpy(record(0), b.m_pairArea.data() + recordBytes, recordBytes);
        m_nRecordsFilled = 1;
        b.m_nPairCarry = 0;
    }

    const int xi = std::max(b.m_nXi, 1);
    const bool one = b.m_nOneRecordPerColumn != 0;
    const bool forward = b.m_nForward != 0;
    // The phase picks a record within each group of xi; it lies below xi.
    const int phase = ((b.m_nPhase % xi) + xi) % xi;
    const int room = one ? (perBlock - m_nRecordsFilled) / xi : perBlock - m_nRecordsFilled;
    const int left = std::max(forward ? (b.m_nTotalColumns - b.m_nX + xi - 1) / xi : b.m_nX / xi, 0);
    const int count = std::min(room, left);
    // Only one record position is left for a column pair: the pair is built
    // aside, its first record ends this block and the second begins the next.
    const bool pair = count == 0 && left > 0;
    if (count == 0 && !pair)
        return;

    int dest = one ? m_nRecordsFilled + (forward ? phase : xi - 1 - phase) : m_nRecordsFilled;
    const int step = one ? xi : 1;
    auto nextColumn = [&](uint8_t* to) {
        if (!forward)
            b.m_nX -= xi;
        b.BuildRecord(b.m_nX, to);
        if (forward)
            b.m_nX += xi;
    };
    for (int i = 0; i < count; ++i, dest += step)
        nextColumn(record(dest));
    m_nRecordsFilled += one ? xi * count : count;

    if (pair) {
        b.m_pairArea.fill(0);
        const bool first = forward ? phase == 0 : phase == xi - 1;
        nextColumn(b.m_pairArea.data() + (first ? 0 : recordBytes));
        b.m_nPairCarry = 1;
        std::memcpy(record(m_nRecordsFilled), b.m_pairArea.data(), recordBytes);
        m_nRecordsFilled += 1;
    }
}

} // namespace corvale
