// Which column phase each nozzle row of a pass prints, so that every pixel is
// printed as often as the mode intends whatever the head's slant. A pass of
// an interleaved mode prints the columns of its phase; the slant moves each
// group of three nozzle rows by its own number of columns, and where that
// number is odd the row prints the image's other column phase. The pass
// table's phases are made for the nominal slant; another slant may leave a
// column phase of some rows unprinted and print the other twice.
#pragma once

#include <array>

namespace corvale {

struct CPassTable;
struct CPrintGeometry;

class CRowPhases {
public:
    // Keeps the table's phases where they cover every pixel evenly for the
    // geometry. Otherwise, where a pass carries every column (one record per
    // column), each row keeps the columns of the phase that prints what the
    // nominal slant would; in mode 6 the printer places the passes by its own
    // phase order, and a geometry that order cannot cover raises 13.
    void Plan(const CPrintGeometry& geometry, const CPassTable& table, bool oneRecordPerColumn);

    // The passes build every column from windows that keep one phase per row.
    bool PerRow() const { return m_bPerRow; }
    // The column parity window row j keeps in sub-pass k.
    int Phase(int sub, int row) const;

private:
    bool m_bPerRow = false;
    std::array<int, 24> m_nTablePhase{};
    std::array<int, 126> m_nRowParity{};
};

} // namespace corvale
