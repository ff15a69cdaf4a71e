// Where a save of the tiled format may write: never into bytes that the
// header on disk names (or that a tile still reads from), so that a save cut
// short at any byte leaves the file as the old header describes it. New data
// goes into the first gap between those bytes that holds it, else at the end
// of the file; so space that earlier saves freed is used again.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/formats/CvfFormat.h"

namespace corvale {

class CvfSpace {
public:
    // inUse may overlap and come in any order; fileEnd is where appending starts.
    CvfSpace(std::vector<CvfRange> inUse, int64_t fileEnd);

    // The offset of bytes fresh bytes that nothing in use overlaps.
    int64_t Allocate(int64_t bytes);
    // One past the last byte in use or handed out.
    int64_t End() const { return m_nEnd; }

private:
    std::vector<CvfRange> m_gaps; // in file order
    int64_t m_nEnd = 0;
};

} // namespace corvale
