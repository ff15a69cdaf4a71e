#include "engine/ReducedCopies.h"

#include <algorithm>
#include <cstring>

#include "engine/RasterImage.h"
#include "engine/RepeatMap.h"

namespace corvale {

namespace {

struct TileSides {
    int width;
    int height;
};

// Small square tiles: a frame's first sight of a copy fills little beyond what it shows, also where it
// shows a narrow strip of a rotated piece (a strip of the plane's rows is one of the copy's columns).
constexpr TileSides CopyTileSides(int bits)
{
    switch (bits) {
    case 1:
        return {512, 256};
    case 8:
        return {128, 128};
    default:
        return {96, 64};
    }
}

// Rows of the image sampled per read while copy tiles are filled: as many as keep the samples in cache.
constexpr size_t kFillRows = 64;
constexpr size_t kFillBytes = 256 * 1024;
// The widest run of copy tiles filled at once, in pixels: bounds the buffer of a transposed fill.
constexpr int kMaxFillWidth = 2048;
// Tiles are filled a band of rows at a time, so that a frame's first sight of a copy fills little more
// than the rows it shows.
constexpr int kBandRows = 64;
// A band of the copy is then a band of each of its tiles.
static_assert(CopyTileSides(1).height % kBandRows == 0 && CopyTileSides(8).height % kBandRows == 0 &&
              CopyTileSides(24).height % kBandRows == 0);

} // namespace

struct CReducedCopies::Copy {
    int z = 0;
    int px = 0;
    int py = 0;
    // Rows of the copy along image columns: copy pixel (i, j) is image pixel (px + z j, py + z i).
    bool bTransposed = false;
    CRasterImage image;
    int nBands = 1;              // per tile
    std::vector<uint8_t> filled; // per band of each tile, tile by tile
    // Per band of kBandRows copy rows: every tile across filled, so that reads of it check nothing more.
    std::vector<uint8_t> complete;
    uint64_t nLastUse = 0;
};

CReducedCopies::CReducedCopies(CRasterImage& source) : m_source(source) {}

CReducedCopies::~CReducedCopies() = default;

bool CReducedCopies::AskedBefore(int z)
{
    if (std::find(m_asked.begin(), m_asked.end(), z) != m_asked.end())
        return true;
    m_asked.push_back(z);
    return false;
}

// Image pixels fit 32 bits, whose divisions cost less; a frame makes several per piece.
void CReducedCopies::GetRowSamples(int z, int64_t x, int64_t y, int direction, int32_t count, uint8_t* out)
{
    const int ix = int(x);
    const int iy = int(y);
    Read(CopyOf(z, ix % z, iy % z, false), ix / z, iy / z, direction, count, out);
}

void CReducedCopies::GetColumnSamples(int z, int64_t x, int64_t y, int direction, int32_t count, uint8_t* out)
{
    const int ix = int(x);
    const int iy = int(y);
    // From a transposed copy, so that a column is read as densely as a row.
    Read(CopyOf(z, ix % z, iy % z, true), iy / z, ix / z, direction, count, out);
}

void CReducedCopies::Read(Copy& copy, int column, int row, int direction, int32_t count, uint8_t* out)
{
    const int first = direction > 0 ? column : column - (count - 1);
    Fill(copy, first, first + count - 1, row);
    copy.image.GetRowSpan(out, row, first, count);
    if (direction < 0)
        ReversePixels(out, count, m_source.GetBitsPerPixel() == 24 ? 3 : 1);
}

CReducedCopies::Copy& CReducedCopies::CopyOf(int z, int px, int py, bool transposed)
{
    ++m_nUses;
    // Neighbouring pieces mostly read the same copy.
    Copy* last = m_pLast;
    if (last && last->z == z && last->px == px && last->py == py && last->bTransposed == transposed) {
        last->nLastUse = m_nUses;
        return *last;
    }
    for (const std::unique_ptr<Copy>& copy : m_copies) {
        if (copy->z == z && copy->px == px && copy->py == py && copy->bTransposed == transposed) {
            copy->nLastUse = m_nUses;
            m_pLast = copy.get();
            return *copy;
        }
    }
    if (m_copies.size() >= size_t(kMaxCopies)) {
        const auto oldest = std::min_element(m_copies.begin(), m_copies.end(), [](const auto& a, const auto& b) {
            return a->nLastUse < b->nLastUse;
        });
        if (oldest->get() == m_pLast)
            m_pLast = nullptr;
        m_copies.erase(oldest);
    }
    auto copy = std::make_unique<Copy>();
    copy->z = z;
    copy->px = px;
    copy->py = py;
    copy->bTransposed = transposed;
    copy->nLastUse = m_nUses;
    const int bits = m_source.GetBitsPerPixel();
    const TileSides sides = CopyTileSides(bits);
    const int across = (m_source.GetWidth() - px + z - 1) / z;
    const int down = (m_source.GetHeight() - py + z - 1) / z;
    copy->image.AllocateTiles(transposed ? down : across, transposed ? across : down, bits, 1, sides.width,
                              sides.height);
    // Nothing reads a copy's preview.
    copy->image.SetPreview(nullptr);
    copy->nBands = (copy->image.GetTileHeight() + kBandRows - 1) / kBandRows;
    copy->filled.assign(size_t(copy->image.GetTileCount()) * size_t(copy->nBands), 0);
    copy->complete.assign(size_t((copy->image.GetHeight() + kBandRows - 1) / kBandRows), 0);
    m_pLast = copy.get();
    m_copies.push_back(std::move(copy));
    return *m_pLast;
}

void CReducedCopies::Fill(Copy& copy, int first, int last, int row)
{
    uint8_t& complete = copy.complete[size_t(row / kBandRows)];
    if (complete)
        return;
    const CRasterImage& image = copy.image;
    const int tileWidth = image.GetTileWidth();
    const int base = row / image.GetTileHeight() * image.GetTilesAcross();
    const int band = row % image.GetTileHeight() / kBandRows;
    const auto filled = [&](int c) { return copy.filled[size_t(base + c) * size_t(copy.nBands) + size_t(band)]; };
    const int c1 = last / tileWidth;
    bool filledAny = false;
    for (int c = first / tileWidth; c <= c1;) {
        if (filled(c)) {
            ++c;
            continue;
        }
        // A run of tiles not filled yet is filled together: long rows of samples keep many of the image's
        // cache lines in flight at once.
        int end = c + 1;
        while (end <= c1 && !filled(end) && (end - c + 1) * tileWidth <= kMaxFillWidth)
            ++end;
        FillBand(copy, base + c, end - c, band);
        filledAny = true;
        c = end;
    }
    if (!filledAny)
        return;
    bool all = true;
    for (int c = 0; all && c < image.GetTilesAcross(); ++c)
        all = filled(c);
    complete = all;
}

bool CReducedCopies::Holds(const Copy& copy, int64_t column, int64_t row, int step, int across, int down) const
{
    const CRasterImage& image = copy.image;
    const int64_t tileWidth = image.GetTileWidth();
    const int64_t tileHeight = image.GetTileHeight();
    const int64_t c0 = column / tileWidth;
    const int64_t c1 = (column + int64_t{step} * (across - 1)) / tileWidth;
    for (int b = 0; b < down; ++b) {
        const int64_t r = row + int64_t{step} * b;
        if (copy.complete[size_t(r / kBandRows)])
            continue;
        const int64_t base = r / tileHeight * image.GetTilesAcross();
        const int64_t band = r % tileHeight / kBandRows;
        for (int64_t c = c0; c <= c1; ++c) {
            if (!copy.filled[size_t(base + c) * size_t(copy.nBands) + size_t(band)])
                return false;
        }
    }
    return true;
}

CReducedCopies::Copy* CReducedCopies::FinerCopyFor(Copy& copy, int index, int band)
{
    const CRasterTile& tile = copy.image.GetTile(index);
    const int column = tile.m_nFirstColumn;
    const int row = tile.m_nFirstRow + band * kBandRows;
    const int across = tile.m_nWidth;
    const int down = std::min(kBandRows, tile.m_nRows - band * kBandRows);
    Copy* best = nullptr;
    for (const std::unique_ptr<Copy>& finer : m_copies) {
        const int z = finer->z;
        // Same orientation, a step dividing this one's, the same phase: every pixel of this copy is one of
        // the finer copy's, ratio pixels apart along its rows and columns.
        if (finer->bTransposed != copy.bTransposed || z >= copy.z || copy.z % z != 0 || copy.px % z != finer->px ||
            copy.py % z != finer->py || (best && best->z > z))
            continue;
        const int ratio = copy.z / z;
        if (Holds(*finer, FinerColumn(copy, *finer) + int64_t{ratio} * column,
                  FinerRow(copy, *finer) + int64_t{ratio} * row, ratio, across, down))
            best = finer.get();
    }
    return best;
}

int CReducedCopies::FinerColumn(const Copy& copy, const Copy& finer)
{
    return (copy.bTransposed ? copy.py - finer.py : copy.px - finer.px) / finer.z;
}

int CReducedCopies::FinerRow(const Copy& copy, const Copy& finer)
{
    return (copy.bTransposed ? copy.px - finer.px : copy.py - finer.py) / finer.z;
}

void CReducedCopies::FillBand(Copy& copy, int index, int count, int band)
{
    // Zooming out step by step, the tiles a finer copy holds are read sparsely from it, for far less than
    // the image's own tiles cost; the others together from the image.
    for (int k = 0; k < count;) {
        Copy* finer = FinerCopyFor(copy, index + k, band);
        int end = k + 1;
        while (end < count && FinerCopyFor(copy, index + end, band) == finer)
            ++end;
        FillTiles(copy, index + k, end - k, band, finer);
        k = end;
    }
    for (int k = 0; k < count; ++k)
        copy.filled[size_t(index + k) * size_t(copy.nBands) + size_t(band)] = 1;
}

void CReducedCopies::FillTiles(Copy& copy, int index, int count, int band, Copy* finer)
{
    const CRasterTile& tile = copy.image.GetTile(index);
    const CRasterTile& last = copy.image.GetTile(index + count - 1);
    const int width = last.m_nFirstColumn + last.m_nWidth - tile.m_nFirstColumn;
    const int top = tile.m_nFirstRow + band * kBandRows;
    const int height = std::min(kBandRows, tile.m_nRows - band * kBandRows);
    const int left = tile.m_nFirstColumn;
    if (finer) {
        const int ratio = copy.z / finer->z;
        Sample(finer->image, FinerColumn(copy, *finer) + int64_t{ratio} * left,
               FinerRow(copy, *finer) + int64_t{ratio} * top, ratio, width, height, false, copy, left, top);
        m_nFinerFills += uint64_t(count);
        return;
    }
    // The image's pixels (x0 + z a, y0 + z b); a transposed copy's rows run down the image's columns.
    const int z = copy.z;
    const bool t = copy.bTransposed;
    const int64_t x0 = copy.px + int64_t{z} * (t ? top : left);
    const int64_t y0 = copy.py + int64_t{z} * (t ? left : top);
    Sample(m_source, x0, y0, z, t ? height : width, t ? width : height, t, copy, left, top);
}

void CReducedCopies::Sample(CRasterImage& from, int64_t x0, int64_t y0, int step, int across, int down,
                            bool transpose, Copy& copy, int left, int top)
{
    const int p = m_source.GetBitsPerPixel() == 24 ? 3 : 1;
    const int width = transpose ? down : across;
    const int height = transpose ? across : down;
    const size_t rowBytes = size_t(across) * p;
    // Scratch of this fill only: an image's copies keep no memory beyond their tiles.
    std::vector<int64_t> offsets(static_cast<size_t>(across));
    for (int a = 0; a < across; ++a)
        offsets[size_t(a)] = int64_t{a} * step;
    const int block = int(std::clamp<size_t>(kFillBytes / rowBytes, 1, kFillRows));
    std::vector<int64_t> rows(static_cast<size_t>(block));
    std::vector<uint8_t> buffer(rowBytes * size_t(block));
    std::vector<uint8_t> transposed(transpose ? size_t(width) * height * p : 0);
    // The motif alone, in its own coordinates; this access reads the tiles of the image sampled.
    CRepeatAccess access(from, CRepeatPlane(from.GetWidth(), from.GetHeight(), 0, false, 1, 1));
    for (int b0 = 0; b0 < down; b0 += block) {
        const int m = std::min(block, down - b0);
        for (int r = 0; r < m; ++r)
            rows[size_t(r)] = y0 + int64_t{step} * (b0 + r);
        access.GetSampleRows(x0, rows.data(), m, int64_t{step} * (across - 1) + 1, offsets.data(), across,
                             buffer.data(), rowBytes);
        for (int r = 0; r < m; ++r) {
            const uint8_t* samples = buffer.data() + size_t(r) * rowBytes;
            if (!transpose) {
                copy.image.PutRowSpan(samples, top + b0 + r, left, width);
                continue;
            }
            // Sampled row b0 + r is copy column b0 + r.
            for (int a = 0; a < across; ++a)
                std::memcpy(transposed.data() + (size_t(a) * width + size_t(b0 + r)) * p, samples + size_t(a) * p,
                            size_t(p));
        }
    }
    for (int a = 0; transpose && a < height; ++a)
        copy.image.PutRowSpan(transposed.data() + size_t(a) * width * p, top + a, left, width);
}

} // namespace corvale
