#include "engine/ReducedCopies.h"

#include <algorithm>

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
TileSides CopyTileSides(int bits)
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

} // namespace

struct CReducedCopies::Copy {
    int z = 0;
    int px = 0;
    int py = 0;
    CRasterImage image;
    std::vector<uint8_t> filled; // per tile of the copy
    uint64_t nLastUse = 0;
};

CReducedCopies::CReducedCopies(CRasterImage& source) : m_source(source) {}

CReducedCopies::~CReducedCopies() = default;

void CReducedCopies::GetRowSamples(int z, int64_t x, int64_t y, int direction, int32_t count, uint8_t* out)
{
    Copy& copy = CopyOf(z, int(x % z), int(y % z));
    const int64_t first = direction > 0 ? x / z : x / z - (count - 1);
    const int64_t row = y / z;
    Fill(copy, first, first + count - 1, row, row);
    copy.image.GetRowSpan(out, int(row), int(first), count);
    if (direction < 0)
        ReversePixels(out, count, m_source.GetBitsPerPixel() == 24 ? 3 : 1);
}

void CReducedCopies::GetColumnSamples(int z, int64_t x, int64_t y, int direction, int32_t count, uint8_t* out)
{
    Copy& copy = CopyOf(z, int(x % z), int(y % z));
    const int64_t column = x / z;
    const int64_t top = direction > 0 ? y / z : y / z - (count - 1);
    Fill(copy, column, column, top, top + count - 1);
    copy.image.GetColumnSpan(out, int(column), int(top), count);
    if (direction < 0)
        ReversePixels(out, count, m_source.GetBitsPerPixel() == 24 ? 3 : 1);
}

CReducedCopies::Copy& CReducedCopies::CopyOf(int z, int px, int py)
{
    ++m_nUses;
    for (const std::unique_ptr<Copy>& copy : m_copies) {
        if (copy->z == z && copy->px == px && copy->py == py) {
            copy->nLastUse = m_nUses;
            return *copy;
        }
    }
    if (m_copies.size() >= size_t(kMaxCopies)) {
        const auto oldest = std::min_element(m_copies.begin(), m_copies.end(), [](const auto& a, const auto& b) {
            return a->nLastUse < b->nLastUse;
        });
        m_copies.erase(oldest);
    }
    auto copy = std::make_unique<Copy>();
    copy->z = z;
    copy->px = px;
    copy->py = py;
    copy->nLastUse = m_nUses;
    const int bits = m_source.GetBitsPerPixel();
    const TileSides sides = CopyTileSides(bits);
    copy->image.AllocateTiles((m_source.GetWidth() - px + z - 1) / z, (m_source.GetHeight() - py + z - 1) / z, bits,
                              1, sides.width, sides.height);
    // Nothing reads a copy's preview.
    copy->image.SetPreview(nullptr);
    copy->filled.assign(size_t(copy->image.GetTileCount()), 0);
    m_copies.push_back(std::move(copy));
    return *m_copies.back();
}

void CReducedCopies::Fill(Copy& copy, int64_t first, int64_t last, int64_t top, int64_t bottom)
{
    CRasterImage& image = copy.image;
    const int across = image.GetTilesAcross();
    const int c1 = int(last / image.GetTileWidth());
    for (int t = int(top / image.GetTileHeight()); t <= int(bottom / image.GetTileHeight()); ++t) {
        const uint8_t* filled = copy.filled.data() + size_t(t) * size_t(across);
        for (int c = int(first / image.GetTileWidth()); c <= c1;) {
            if (filled[c]) {
                ++c;
                continue;
            }
            // A run of tiles not filled yet is filled together: long rows of samples keep many of the
            // image's cache lines in flight at once.
            int end = c + 1;
            while (end <= c1 && !filled[end])
                ++end;
            FillTiles(copy, t * across + c, end - c);
            c = end;
        }
    }
}

void CReducedCopies::FillTiles(Copy& copy, int index, int count)
{
    const CRasterTile& tile = copy.image.GetTile(index);
    const CRasterTile& last = copy.image.GetTile(index + count - 1);
    const int z = copy.z;
    const int width = last.m_nFirstColumn + last.m_nWidth - tile.m_nFirstColumn;
    const size_t rowBytes = size_t(width) * (m_source.GetBitsPerPixel() == 24 ? 3 : 1);
    m_offsets.resize(size_t(width));
    for (int k = 0; k < width; ++k)
        m_offsets[size_t(k)] = int64_t{k} * z;
    const int block = int(std::clamp<size_t>(kFillBytes / rowBytes, 1, kFillRows));
    m_rows.resize(size_t(block));
    m_buffer.resize(rowBytes * size_t(block));
    // The motif alone, in image coordinates; this access reads the image's own tiles.
    CRepeatAccess access(m_source, CRepeatPlane(m_source.GetWidth(), m_source.GetHeight(), 0, false, 1, 1));
    const int64_t x = copy.px + int64_t{z} * tile.m_nFirstColumn;
    for (int r0 = 0; r0 < tile.m_nRows; r0 += block) {
        const int m = std::min(block, tile.m_nRows - r0);
        for (int r = 0; r < m; ++r)
            m_rows[size_t(r)] = copy.py + int64_t{z} * (tile.m_nFirstRow + r0 + r);
        access.GetSampleRows(x, m_rows.data(), m, int64_t{z} * (width - 1) + 1, m_offsets.data(), width,
                             m_buffer.data(), rowBytes);
        for (int r = 0; r < m; ++r)
            copy.image.PutRowSpan(m_buffer.data() + size_t(r) * rowBytes, tile.m_nFirstRow + r0 + r,
                                  tile.m_nFirstColumn, width);
    }
    std::fill_n(copy.filled.begin() + index, count, uint8_t{1});
}

} // namespace corvale
