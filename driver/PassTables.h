// The sub-pass cycle of a print mode: blank rows above the image (lead-in),
// the paper feed after each pass and the first column each pass prints.
#pragma once

#include <array>

namespace corvale {

constexpr int kMaxSubPasses = 24;

struct CPassTable {
    // Twelve-head build for one, two and three heads per colour, and the
    // four-head build's one table; each yields the lead-in through pLeadIn.
    void SetPassTable1(int mode, int* pLeadIn);
    void SetPassTable2(int mode, int* pLeadIn);
    void SetPassTable3(int mode, int* pLeadIn);
    void SetPassTableFourHead(int mode, int* pLeadIn);
    // The table of the active build for that many heads per colour.
    void SetPassTable(int headsPerColour, int mode, int* pLeadIn);

    // Passes of a job: whole cycles are not required, but at least one.
    int CountPasses(int height, int maxY) const;

    // The 24-bit feed value of sub-pass k for the set-up command 0x18:
    // (compensation + base) shared out in proportion to the feeds. A value of
    // 0 or less, or beyond 24 bits, would feed nonsense: refused with error 13.
    int FeedValue(int k, int compensation, double base) const;

    int m_nPasses = 1; // sub-passes of the cycle (n)
    int m_nFeedTotal = 0;
    std::array<int, kMaxSubPasses> m_nFeed{};
    std::array<int, kMaxSubPasses> m_nPhase{};
};

// Feed base of the set-up commands for the active build and printer type.
double FeedBase(int printerType, int headsPerColour);

} // namespace corvale
