// Rows of one-bit pixels: the print task's colour planes and head windows.
// Pixel x of a row is bit 0x80 >> (x % 8) of byte x / 8; 1 is ink.
#pragma once

#include <cstdint>
#include <memory>

namespace corvale {

class CPlaneBuffer {
public:
    // The stride follows from the job's total columns: whole 32-bit words.
    explicit CPlaneBuffer(int totalColumns);

    // Capacity n rows, all zero.
    void Allocate(int n);
    // The row becomes zero except bits [offset, offset + count), which take
    // source bits 0 to count - 1. Bits that fall outside the row are dropped,
    // and at most (count + 7) / 8 source bytes are read.
    void PutBits(int row, const uint8_t* source, int offset, int count);
    // Moves rows k .. rows - 1 to the top; rows filled shrinks by k.
    void DropRows(int k);
    void ClearRows(int first, int count);
    // Zeroes the bits of the row whose column parity differs from parity.
    void KeepPhase(int row, int parity);

    uint8_t* Row(int row) { return m_pData.get() + static_cast<size_t>(row) * m_nStride; }
    const uint8_t* Row(int row) const { return m_pData.get() + static_cast<size_t>(row) * m_nStride; }

    int m_nRows = 0;
    int m_nStride;
    std::unique_ptr<uint8_t[]> m_pData;
    int m_nRowsFilled = 0;
};

} // namespace corvale
