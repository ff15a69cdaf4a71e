// The column builder's cursor and its record assembly. One builder per
// library: the print task sets the windows and the pass, and each call of
// CPrintBlock::BuildColumns advances the cursor through the pass.
//
// A record is one byte per nozzle row for one column: 128 bytes per head
// block [0, rows 125 down to 0, 0], blocks from the last head to the first;
// each byte carries cyan, magenta, yellow and black in bits 7 to 4.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace corvale {

class CPlaneBuffer;

constexpr int kHeadBlockBytes = 128;
constexpr int kPairAreaBytes = 768;

class CColumnBuilder {
public:
    // Cursor of a new pass: forward from the phase column, backward from phase + total columns.
    void BeginPass(int phase, bool forward);
    bool PassFinished() const;
    // The record of column x of the windows into record bytes (the active build's size).
    void BuildRecord(int x, uint8_t* record);
    // The windows may change between two calls of BuildColumns.
    void ForgetColumns() { m_nWorkByteColumn = -1; }

    // The head windows, cyan, magenta, yellow, black (a null window is blank).
    std::array<const CPlaneBuffer*, 4> m_pSources{};
    // Forward: the next column to build; backward: the next column plus xi.
    int m_nX = 0;
    int m_nForward = 1;
    int m_nPhase = 0;
    int m_nXi = 1;
    int m_nTotalColumns = 0;
    // Every mode but 6: one record per column, the other phase's records left zero.
    int m_nOneRecordPerColumn = 1;
    // A column pair that straddles two blocks: its second record waits here.
    int m_nPairCarry = 0;
    std::array<uint8_t, kPairAreaBytes> m_pairArea{};

private:
    void FillWork(int byteColumn);

    // The eight records of one byte column, built once and copied per column.
    std::vector<uint8_t> m_work;
    int m_nWorkByteColumn = -1;
    int m_nWorkRecordBytes = 0;
    int m_nWorkHeads = 0;
};

extern CColumnBuilder theColumnBuilder;

void SetColumnSources(const CPlaneBuffer* cyan, const CPlaneBuffer* magenta, const CPlaneBuffer* yellow,
                      const CPlaneBuffer* black);

} // namespace corvale
