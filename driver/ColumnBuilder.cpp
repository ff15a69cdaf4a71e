#include "driver/ColumnBuilder.h"

#include "driver/PlaneBuffer.h"
#include "driver/PrintGeometry.h"
#include "driver/models/ModelProfile.h"

#include <algorithm>
#include <cstring>

namespace corvale {

CColumnBuilder theColumnBuilder;

namespace {

// Byte i of kSpread[b] is 1 where bit 7 - i of b is set: the eight columns of
// one window byte, each in its own byte.
constexpr std::array<uint64_t, 256> MakeSpread()
{
    std::array<uint64_t, 256> table{};
    for (int b = 0; b < 256; ++b)
        for (int i = 0; i < 8; ++i)
            if (b & (0x80 >> i))
                table[b] |= uint64_t(1) << (8 * i);
    return table;
}
constexpr std::array<uint64_t, 256> kSpread = MakeSpread();

int WindowHeads(const std::array<const CPlaneBuffer*, 4>& sources, int maxHeads)
{
    int rows = 0;
    for (const CPlaneBuffer* w : sources)
        if (w != nullptr)
            rows = std::max(rows, w->m_nRows);
    return std::clamp(rows / kNozzleRows, 1, maxHeads);
}

} // namespace

void SetColumnSources(const CPlaneBuffer* cyan, const CPlaneBuffer* magenta, const CPlaneBuffer* yellow,
                      const CPlaneBuffer* black)
{
    theColumnBuilder.m_pSources = {cyan, magenta, yellow, black};
    theColumnBuilder.ForgetColumns();
}

void CColumnBuilder::BeginPass(int phase, bool forward)
{
    m_nPhase = phase;
    m_nForward = forward ? 1 : 0;
    m_nX = forward ? phase : phase + m_nTotalColumns;
}

bool CColumnBuilder::PassFinished() const
{
    return m_nForward != 0 ? m_nX >= m_nTotalColumns : m_nX < m_nXi;
}

void CColumnBuilder::FillWork(int byteColumn)
{
    const CModelProfile& model = ActiveModel();
    const int recordBytes = model.recordBytes;
    const int heads = WindowHeads(m_pSources, model.maxHeadsPerColour);
    if (recordBytes != m_nWorkRecordBytes || heads != m_nWorkHeads) {
        // Fixed zero bytes and absent heads are never written afterwards.
        m_work.assign(size_t(8) * recordBytes, 0);
        m_nWorkRecordBytes = recordBytes;
        m_nWorkHeads = heads;
    }
    const uint8_t* rows[4] = {};
    for (int c = 0; c < 4; ++c) {
        const CPlaneBuffer* w = m_pSources[c];
        if (w != nullptr && w->m_pData != nullptr && byteColumn < w->m_nStride)
            rows[c] = w->m_pData.get() + byteColumn;
    }
    auto windowByte = [&](int c, int r) -> unsigned {
        const CPlaneBuffer* w = m_pSources[c];
        return rows[c] != nullptr && r < w->m_nRows ? rows[c][size_t(r) * w->m_nStride] : 0u;
    };
    uint8_t* work = m_work.data();
    for (int h = 0; h < heads; ++h) {
        // Head h fills block maxHeads - 1 - h, its row 125 first.
        const int block = (model.maxHeadsPerColour - 1 - h) * kHeadBlockBytes;
        for (int t = 0; t < kNozzleRows; ++t) {
            const int r = h * kNozzleRows + t;
            const uint64_t v = kSpread[windowByte(0, r)] << 7 | kSpread[windowByte(1, r)] << 6 |
                               kSpread[windowByte(2, r)] << 5 | kSpread[windowByte(3, r)] << 4;
            const int at = block + 1 + (kNozzleRows - 1 - t);
            for (int i = 0; i < 8; ++i)
                work[size_t(i) * recordBytes + at] = uint8_t(v >> (8 * i));
        }
    }
    m_nWorkByteColumn = byteColumn;
}

void CColumnBuilder::BuildRecord(int x, uint8_t* record)
{
    if (x / 8 != m_nWorkByteColumn || m_nWorkRecordBytes != ActiveModel().recordBytes)
        FillWork(x / 8);
    std::memcpy(record, m_work.data() + size_t(x % 8) * m_nWorkRecordBytes, m_nWorkRecordBytes);
}

} // namespace corvale
