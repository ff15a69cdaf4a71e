/*
 * Turns the window bits of the current pass into nozzle-column records and packs them into print
 * blocks. A job is opened, the windows are set and a pass is begun; BuildColumns is then called
 * block after block until the pass is finished. The cursor and the waiting half of a column pair
 * carry over between those calls. FillWork transposes eight columns at once, and BuildRecord
 * copies single columns out of that work area.
 */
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

// The tallest window decides, and a partial head is dropped: with 126 rows per head, 252 rows give
// 2 heads and 251 give 1. Without any window the result is still 1.
int WindowHeads(const std::array<const CPlaneBuffer*, 4>& sources, int maxHeads)
{
    int rows = 0;
    for (const CPlaneBuffer* w : sources)
        if (w != nullptr)
            rows = std::max(rows, w->m_nRows);
    return std::clamp(rows / kNozzleRows, 1, maxHeads);
}

} // namespace

void CColumnBuilder::BeginJob(int xi, int totalColumns, bool oneRecordPerColumn)
{
    m_nXi = std::max(xi, 1);
    m_nStep = m_nXi;
    m_nTotalColumns = totalColumns;
    m_nOneRecordPerColumn = oneRecordPerColumn ? 1 : 0;
    m_nForward = 1;
    m_nPhase = 0;
    // A forward cursor at the end makes PassFinished true until BeginPass sets a real start.
    m_nX = totalColumns;
    m_nPairCarry = 0;
    ForgetColumns();
}

void CColumnBuilder::SetColumnSources(const CPlaneBuffer* cyan, const CPlaneBuffer* magenta,
                                      const CPlaneBuffer* yellow, const CPlaneBuffer* black)
{
    m_pSources = {cyan, magenta, yellow, black};
    ForgetColumns();
}

void CColumnBuilder::BeginPass(int phase, bool forward, bool everyColumn)
{
    m_nStep = everyColumn && m_nOneRecordPerColumn != 0 ? 1 : m_nXi;
    m_nPhase = m_nStep == 1 ? 0 : phase;
    m_nForward = forward ? 1 : 0;
    // With xi 2, 10 columns and phase 1, forward visits 1, 3, 5, 7, 9. Backward starts at 11 and
    // steps down before each build, so it visits 9 down to 1 and ends once the cursor is below the
    // step.
    m_nX = forward ? m_nPhase : m_nPhase + m_nTotalColumns;
    // The windows have been cut afresh.
    ForgetColumns();
}

bool CColumnBuilder::PassFinished() const
{
    return m_nForward != 0 ? m_nX >= m_nTotalColumns : m_nX < m_nStep;
}

void CColumnBuilder::BuildColumns(uint8_t* block, int& recordsFilled)
{
    const CModelProfile& model = ActiveModel();
    const int perBlock = model.recordsPerBlock;
    const int recordBytes = model.recordBytes;
    auto record = [&](int n) { return block + size_t(n) * recordBytes; };

    if (block == nullptr || recordsFilled >= perBlock)
        return;
    // The work area is keyed by byte column alone and would not notice that a window's contents
    // had changed.
    ForgetColumns();
    if (m_nPairCarry != 0) {
        std::memcpy(record(0), m_pairArea.data() + recordBytes, recordBytes);
        recordsFilled = 1;
        m_nPairCarry = 0;
    }

    const int xi = m_nStep;
    const bool one = m_nOneRecordPerColumn != 0;
    const bool forward = m_nForward != 0;
    // The phase picks a record within each group of xi; it lies below xi.
    const int phase = ((m_nPhase % xi) + xi) % xi;
    // Counted in whole groups of xi slots. With 7 slots free and xi 2, this call builds 3 columns
    // and leaves one slot; only a further call on the same block finds no room and builds the
    // pair.
    const int room = one ? (perBlock - recordsFilled) / xi : perBlock - recordsFilled;
    const int left = std::max(forward ? (m_nTotalColumns - m_nX + xi - 1) / xi : m_nX / xi, 0);
    const int count = std::min(room, left);
    // Only one record position is left for a column pair: the pair is built
    // aside, its first record ends this block and the second begins the next.
    const bool pair = count == 0 && left > 0;
    if (count == 0 && !pair)
        return;

    // Backward mirrors the slot within the group: for xi 2 and phase 0 the record goes to slot 1
    // instead of 0. The group's other slots are not written here, so they are blank only if the
    // block came in zeroed.
    int dest = one ? recordsFilled + (forward ? phase : xi - 1 - phase) : recordsFilled;
    const int step = one ? xi : 1;
    auto nextColumn = [&](uint8_t* to) {
        if (!forward)
            m_nX -= xi;
        BuildRecord(m_nX, to);
        if (forward)
            m_nX += xi;
    };
    for (int i = 0; i < count; ++i, dest += step)
        nextColumn(record(dest));
    recordsFilled += one ? xi * count : count;

    if (pair) {
        m_pairArea.fill(0);
        // The built record takes one half of the pair and the other stays zero. Forward with phase
        // 0, the real record closes this block and the blank one opens the next.
        const bool first = forward ? phase == 0 : phase == xi - 1;
        nextColumn(m_pairArea.data() + (first ? 0 : recordBytes));
        m_nPairCarry = 1;
        std::memcpy(record(recordsFilled), m_pairArea.data(), recordBytes);
        recordsFilled += 1;
    }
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
            // Every byte of a spread value is 0 or 1, so shifts up to 7 stay inside their byte. A
            // column with cyan and black set gives 0x80 | 0x10 = 0x90.
            const uint64_t v = kSpread[windowByte(0, r)] << 7 | kSpread[windowByte(1, r)] << 6 |
                               kSpread[windowByte(2, r)] << 5 | kSpread[windowByte(3, r)] << 4;
            const int at = block + 1 + (kNozzleRows - 1 - t);
            for (int i = 0; i < 8; ++i)
                work[size_t(i) * recordBytes + at] = uint8_t(v >> (8 * i));
        }
    }
    m_nWorkByteColumn = byteColumn;
}

// Column 13 is record 5 of byte column 1; columns 8 to 15 share one FillWork.
void CColumnBuilder::BuildRecord(int x, uint8_t* record)
{
    if (x / 8 != m_nWorkByteColumn || m_nWorkRecordBytes != ActiveModel().recordBytes)
        FillWork(x / 8);
    std::memcpy(record, m_work.data() + size_t(x % 8) * m_nWorkRecordBytes, m_nWorkRecordBytes);
}

} // namespace corvale
