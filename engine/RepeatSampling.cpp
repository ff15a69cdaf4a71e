// Sampled reading of the repeat plane, for rows shrunk by the zoom: the samples of each piece are
// resolved to tiles once per call (per tile column band for pieces along image rows, per tile row for
// pieces down image columns) and read tile by tile, without a division per sample. Far out, with the
// same step both ways, the samples come from the image's reduced copies instead.
#include <algorithm>
#include <cstring>

#include "engine/RepeatMap.h"
#include "engine/ReducedCopies.h"

namespace corvale {

namespace {

bool EverStored(const CRasterTile& tile)
{
    return tile.m_nFlags & (TILE_RESIDENT | TILE_IN_SWAP | TILE_IN_SOURCE);
}

// Pixel col of a tile line into the row format.
template <int Bits> void ReadPixel(const uint8_t* line, int64_t col, uint8_t* out)
{
    if constexpr (Bits == 1)
        *out = uint8_t((line[col >> 3] >> (7 - (col & 7))) & 1);
    else if constexpr (Bits == 8)
        *out = line[col];
    else
        std::memcpy(out, line + col * 3, 3);
}

template <int Bits> constexpr int kPixelBytes = Bits == 24 ? 3 : 1;

// Asks for the cache lines of the samples at columns at + step x offsets[k] of one tile line.
template <int Bits>
void PrefetchAlongLine(const uint8_t* line, int64_t at, int step, const int64_t* offsets, int32_t n)
{
    const int64_t a = at + step * offsets[0];
    const int64_t b = at + step * offsets[n - 1];
    const int64_t low = std::min(a, b) * Bits / 8;
    const int64_t high = std::max(a, b) * Bits / 8;
    for (int64_t byte = low & ~int64_t{63}; byte <= high; byte += 64)
        __builtin_prefetch(line + byte);
}

// Samples at columns at + step x offsets[k] of one tile line.
template <int Bits>
void ReadAlongLine(const uint8_t* line, int64_t at, int step, const int64_t* offsets, int32_t n, uint8_t* out)
{
    for (int32_t k = 0; k < n; ++k, out += kPixelBytes<Bits>)
        ReadPixel<Bits>(line, at + step * offsets[k], out);
}

// Samples of column at down a tile from sample k on, while they stay in tile row tileRow; returns where
// they stopped.
template <int Bits>
int32_t ReadDownTile(const uint8_t* data, size_t stride, int64_t at, const int32_t* tileRows,
                     const int32_t* lines, int32_t k, int32_t n, int32_t tileRow, uint8_t* out)
{
    for (; k < n && tileRows[k] == tileRow; ++k, out += kPixelBytes<Bits>)
        ReadPixel<Bits>(data + size_t(lines[k]) * stride, at, out);
    return k;
}

// Whether the n offsets lie step apart.
bool StepsBy(const int64_t* offsets, int32_t n, int step)
{
    for (int32_t k = 1; k < n; ++k) {
        if (offsets[k] - offsets[k - 1] != step)
            return false;
    }
    return true;
}

} // namespace

void CRepeatAccess::UseReducedCopies(int step)
{
    m_nCopyStep = step >= CReducedCopies::kMinStep && m_image.GetReducedCopies().AskedBefore(step) ? step : 0;
}

void CRepeatAccess::GetSamples(int64_t x, int64_t y, int64_t count, const int64_t* offsets, int32_t n,
                               uint8_t* buffer)
{
    GetSampleRows(x, &y, 1, count, offsets, n, buffer, 0);
}

void CRepeatAccess::GetSampleRows(int64_t x, const int64_t* rows, int32_t m, int64_t count,
                                  const int64_t* offsets, int32_t n, uint8_t* buffer, size_t stride)
{
    const int p = m_nPixelBytes;
    m_pOffsets = offsets;
    m_nPlans = 0;
    m_jobs.clear();
    const int z = m_nCopyStep;
    CReducedCopies* copies = z >= CReducedCopies::kMinStep && StepsBy(offsets, n, z) ? &m_image.GetReducedCopies() : nullptr;
    for (int32_t j = 0; j < m; ++j) {
        uint8_t* line = buffer + size_t(j) * stride;
        int32_t next = 0;
        WalkRepeatSpan(m_plane, x, rows[j], count, [&](const RepeatPiece& piece, int64_t done) {
            const int32_t first = next;
            const int64_t end = done + piece.nLength;
            if (copies && next < n && offsets[next] < end)
                next += int32_t(std::min<int64_t>(n - next, (end - offsets[next] + z - 1) / z));
            while (next < n && offsets[next] < end)
                ++next;
            if (next == first)
                return;
            uint8_t* out = line + size_t(first) * p;
            if (piece.nOrientation == RepeatOutside) {
                std::memset(out, 0, size_t(next - first) * p);
                return;
            }
            // Sample k of the piece lies at image column (or row) origin + step x offsets[k].
            const bool down = piece.nOrientation == RepeatDownColumn || piece.nOrientation == RepeatUpColumn;
            const int step = piece.nOrientation == RepeatAlongRow || piece.nOrientation == RepeatDownColumn ? 1 : -1;
            const int64_t origin = (down ? piece.nImageY : piece.nImageX) - step * done;
            if (copies) {
                const int64_t at = origin + step * offsets[first];
                if (down)
                    copies->GetColumnSamples(z, piece.nImageX, at, step, next - first, out);
                else
                    copies->GetRowSamples(z, at, piece.nImageY, step, next - first, out);
            } else if (down) {
                m_jobs.push_back(ColumnJob{int(piece.nImageX), PlanOf(origin, step, first, next - first, true), out, 0});
            } else {
                GetRowSamples(int(piece.nImageY), PlanOf(origin, step, first, next - first, false), out);
            }
        });
    }
    GetColumnSamples();
}

int32_t CRepeatAccess::PlanOf(int64_t origin, int step, int32_t first, int32_t n, bool down)
{
    for (int32_t i = 0; i < m_nPlans; ++i) {
        const SamplePlan& plan = m_plans[size_t(i)];
        if (plan.nOrigin == origin && plan.nStep == step && plan.nFirst == first && plan.nCount == n &&
            plan.bDown == down)
            return i;
    }
    if (size_t(m_nPlans) == m_plans.size())
        m_plans.emplace_back();
    SamplePlan& plan = m_plans[size_t(m_nPlans)];
    plan.nOrigin = origin;
    plan.nStep = step;
    plan.nFirst = first;
    plan.nCount = n;
    plan.bDown = down;
    plan.tiles.clear();
    plan.marks.clear();
    const int64_t* offsets = m_pOffsets + first;
    if (down) {
        // Per sample: the tile row of its image row and its line in that tile.
        const int interleave = m_image.GetRowInterleave();
        const int across = m_image.GetTilesAcross();
        for (int32_t k = 0; k < n; ++k) {
            const int row = int(origin + step * offsets[k]);
            const int tileRow = m_image.TileRowOf(row);
            plan.tiles.push_back(tileRow);
            plan.marks.push_back((row - m_image.GetTile(tileRow * across).m_nFirstRow) / interleave);
        }
    } else {
        // Runs of samples in one tile column: the column and the end of the run.
        const int64_t tileWidth = m_image.GetTileWidth();
        for (int32_t k = 0; k < n;) {
            const int64_t tileColumn = (origin + step * offsets[k]) / tileWidth;
            const int64_t low = tileColumn * tileWidth;
            const int64_t high = low + tileWidth;
            int32_t end = k + 1;
            while (end < n && origin + step * offsets[end] >= low && origin + step * offsets[end] < high)
                ++end;
            plan.tiles.push_back(int32_t(tileColumn));
            plan.marks.push_back(end);
            k = end;
        }
    }
    return m_nPlans++;
}

void CRepeatAccess::GetRowSamples(int row, int32_t planIndex, uint8_t* buffer)
{
    switch (m_image.GetBitsPerPixel()) {
    case 1:
        return ReadRowSamples<1>(row, m_plans[size_t(planIndex)], buffer);
    case 8:
        return ReadRowSamples<8>(row, m_plans[size_t(planIndex)], buffer);
    default:
        return ReadRowSamples<24>(row, m_plans[size_t(planIndex)], buffer);
    }
}

template <int Bits> void CRepeatAccess::ReadRowSamples(int row, const SamplePlan& plan, uint8_t* buffer)
{
    const int tileBase = m_image.TileRowOf(row) * m_image.GetTilesAcross();
    // Every tile of a tile row starts on the same image row.
    const size_t line = size_t((row - m_image.GetTile(tileBase).m_nFirstRow) / m_image.GetRowInterleave());
    const int64_t* offsets = m_pOffsets + plan.nFirst;
    // Dense samples take more instructions per cache line than the processor looks ahead, so the lines
    // of every resident tile are asked for first, together; a prefetch of memory since freed is harmless.
    int32_t k = 0;
    for (size_t run = 0; run < plan.tiles.size(); ++run) {
        const CRasterTile& tile = m_image.GetTile(tileBase + plan.tiles[run]);
        const int32_t end = plan.marks[run];
        if ((tile.m_nFlags & (TILE_RESIDENT | TILE_PACKED)) == TILE_RESIDENT)
            PrefetchAlongLine<Bits>(tile.Data() + line * size_t(tile.m_nStride), plan.nOrigin - tile.m_nFirstColumn,
                                    plan.nStep, offsets + k, end - k);
        k = end;
    }
    k = 0;
    for (size_t run = 0; run < plan.tiles.size(); ++run) {
        CRasterTile* tile = &m_image.GetTile(tileBase + plan.tiles[run]);
        const int32_t end = plan.marks[run];
        uint8_t* out = buffer + size_t(k) * kPixelBytes<Bits>;
        if (!EverStored(*tile)) {
            // Never stored: blank.
            std::memset(out, m_image.BlankFill(), size_t(end - k) * kPixelBytes<Bits>);
        } else {
            const uint8_t* data = m_image.LockTile(tile) + line * size_t(tile->m_nStride);
            ReadAlongLine<Bits>(data, plan.nOrigin - tile->m_nFirstColumn, plan.nStep, offsets + k, end - k, out);
        }
        k = end;
    }
}

void CRepeatAccess::GetColumnSamples()
{
    if (m_jobs.empty())
        return;
    switch (m_image.GetBitsPerPixel()) {
    case 1:
        return ReadColumnSamples<1>();
    case 8:
        return ReadColumnSamples<8>();
    default:
        return ReadColumnSamples<24>();
    }
}

// The columns of all rows of the call advance together, one tile at a time each: neighbouring rows
// sample neighbouring columns, so each round reads a few pages of a few tiles, however far apart the
// samples of one column lie.
template <int Bits> void CRepeatAccess::ReadColumnSamples()
{
    const int across = m_image.GetTilesAcross();
    const int tileWidth = m_image.GetTileWidth();
    for (bool left = true; left;) {
        left = false;
        for (ColumnJob& job : m_jobs) {
            const SamplePlan& plan = m_plans[size_t(job.nPlan)];
            const int32_t k = job.nNext;
            if (k >= plan.nCount)
                continue;
            const int32_t tileRow = plan.tiles[size_t(k)];
            CRasterTile* tile = &m_image.GetTile(tileRow * across + job.nColumn / tileWidth);
            uint8_t* out = job.pOut + size_t(k) * kPixelBytes<Bits>;
            int32_t end = k;
            if (!EverStored(*tile)) {
                while (end < plan.nCount && plan.tiles[size_t(end)] == tileRow)
                    ++end;
                // Never stored: blank.
                std::memset(out, m_image.BlankFill(), size_t(end - k) * kPixelBytes<Bits>);
            } else {
                const uint8_t* data = m_image.LockTile(tile);
                end = ReadDownTile<Bits>(data, size_t(tile->m_nStride), job.nColumn - tile->m_nFirstColumn,
                                         plan.tiles.data(), plan.marks.data(), k, plan.nCount, tileRow, out);
            }
            job.nNext = end;
            left = left || end < plan.nCount;
        }
    }
}

} // namespace corvale
