// The column builder: turns the head windows of the current pass, column by
// column, into nozzle-column records in the slots of the print task. One
// builder per library; the print task drives it through this interface only.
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
    // A job of that interleave and column count; no pass is under way. Every
    // mode but 6 sends one record per column, the other phase's records zero.
    void BeginJob(int xi, int totalColumns, bool oneRecordPerColumn);
    // The head windows, cyan, magenta, yellow, black (a null window is blank);
    // null for all four at the end of a job.
    void SetColumnSources(const CPlaneBuffer* cyan, const CPlaneBuffer* magenta, const CPlaneBuffer* yellow,
                          const CPlaneBuffer* black);
    // A new pass: forward from the phase column, backward from phase + total
    // columns. With everyColumn (one record per column only) the pass builds
    // every column, the windows themselves holding the phase of each row.
    void BeginPass(int phase, bool forward, bool everyColumn = false);
    bool PassFinished() const;
    // A column pair straddles two blocks: its second record waits for the next block.
    bool CarriesRecord() const { return m_nPairCarry != 0; }
    // Adds as many records of the current pass to the block as fit, advancing
    // the cursor; recordsFilled counts the records in the block.
    void BuildColumns(uint8_t* block, int& recordsFilled);
    // The record of column x of the windows into record bytes (the active build's size).
    void BuildRecord(int x, uint8_t* record);

private:
    void FillWork(int byteColumn);
    void ForgetColumns() { m_nWorkByteColumn = -1; }

    std::array<const CPlaneBuffer*, 4> m_pSources{};
    // Forward: the next column to build; backward: the next column plus the step.
    int m_nX = 0;
    int m_nForward = 1;
    int m_nPhase = 0;
    int m_nXi = 1;
    // Columns from one record of the pass to the next: xi, or 1 for a pass
    // that builds every column.
    int m_nStep = 1;
    int m_nTotalColumns = 0;
    int m_nOneRecordPerColumn = 1;
    // A column pair that straddles two blocks: its second record waits here.
    int m_nPairCarry = 0;
    std::array<uint8_t, kPairAreaBytes> m_pairArea{};

    // The eight records of one byte column, built once and copied per column.
    std::vector<uint8_t> m_work;
    int m_nWorkByteColumn = -1;
    int m_nWorkRecordBytes = 0;
    int m_nWorkHeads = 0;
};

extern CColumnBuilder theColumnBuilder;

} // namespace corvale
