// The 208-byte attribute block every saved file carries: ink colour,
// separation table, repeat settings and the counts of the two mask lists.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvale {

struct LayerInfoRange {
    int32_t m_nFirst = 0; // first palette index
    int32_t m_nCount = 0; // index count
};

struct LayerInfoBlock {
    static constexpr size_t kSize = 208;
    static constexpr int kRanges = 20;

    int32_t m_crInk = -1; // COLORREF 0x00BBGGRR of a 1-bit image; -1 means black
    int32_t m_nSeparationKind = 0;
    int32_t m_nSeparatedCount = 0;
    LayerInfoRange m_ranges[kRanges];
    int32_t m_nShiftNumerator = 1;
    int32_t m_nShiftDenominator = 1;
    int32_t m_nRepeatMode = 1;
    int32_t m_nMaskCount[2] = {0, 0};
    uint8_t m_reserved[16] = {};

    // Exactly kSize bytes, little-endian.
    void WriteTo(uint8_t* out) const;
    // Takes the first min(length, kSize) stored bytes over the current values;
    // the rest keep theirs. A stored shift denominator of 0 reads as 1.
    void ReadFrom(const uint8_t* in, size_t length);
};

} // namespace corvale
