/*
 * Sorts the byte ranges in use, keeps the holes between them as gaps, and hands out space from the
 * first gap that is large enough, else from a growing end offset.
 */
#include "engine/formats/CvfSpace.h"

#include <algorithm>

namespace corvale {

CvfSpace::CvfSpace(std::vector<CvfRange> inUse, int64_t fileEnd) : m_nEnd(fileEnd)
{
    inUse.push_back({0, static_cast<int64_t>(CvfHeader::kSize)});
    std::sort(inUse.begin(), inUse.end(),
              [](const CvfRange& a, const CvfRange& b) { return a.start < b.start; });
    int64_t reached = 0;
    for (const CvfRange& r : inUse) {
        if (r.end <= r.start) {
            continue;
        }
        // Ranges 0-100 and 150-200 leave the gap 100-150; an overlapping range starts below
        // reached and adds none.
        if (r.start > reached && reached < fileEnd) {
            m_gaps.push_back({reached, std::min(r.start, fileEnd)});
        }
        reached = std::max(reached, r.end);
    }
    // Bytes past the end of the file that something still names (a file cut
    // short) are never handed out either.
    m_nEnd = std::max(fileEnd, reached);
}

int64_t CvfSpace::Allocate(int64_t bytes)
{
    for (auto gap = m_gaps.begin(); gap != m_gaps.end(); ++gap) {
        if (gap->end - gap->start >= bytes) {
            const int64_t at = gap->start;
            gap->start += bytes;
            // Erasing invalidates the iterator, which is harmless only because the function
            // returns at once.
            if (gap->start == gap->end) {
                m_gaps.erase(gap);
            }
            return at;
        }
    }
    const int64_t at = m_nEnd;
    m_nEnd += bytes;
    return at;
}

} // namespace corvale
