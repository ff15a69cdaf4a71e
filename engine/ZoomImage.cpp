/*
 * Resizes pixels by walking the destination and looking up the source position of each pixel,
 * either copying that pixel or blending it with its right and lower neighbours. Both entry points
 * build the column map once, then find the source row of each destination row and pass it to one
 * of the two row functions. ZoomImage moves rows between tiled images through buffers of its own,
 * while ZoomBuffer works directly on the caller's memory.
 */
#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "engine/ErrorReport.h"
#include "engine/ImageOps.h"
#include "engine/RepeatMap.h"
#include "engine/StatusProgress.h"
#include "engine/WorkingSet.h"
#include "platform/StringTable.h"
#include "resources/engine/EngineStrings.h"

namespace corvale {

namespace {

// trunc(i x ratio) for every destination column, kept inside the source.
bool BuildColumnMap(std::vector<int>& map, int destinationWidth, double ratio, int sourceWidth)
{
    try {
        map.resize(size_t(destinationWidth));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // From 10 source columns to 4 the ratio is 2.5 and the map 0, 2, 5, 7. The minimum keeps a
    // product that rounds up to the source width inside the row.
    for (int i = 0; i < destinationWidth; ++i)
        map[size_t(i)] = std::min(int(i * ratio), sourceWidth - 1);
    return true;
}

int SourceRowOf(int j, double ratio, int sourceHeight)
{
    return std::min(int(j * ratio), sourceHeight - 1);
}

void ZoomRowPlain(const uint8_t* row, const std::vector<int>& map, int pixelBytes, uint8_t* out)
{
    for (size_t i = 0; i < map.size(); ++i, out += pixelBytes)
        std::memcpy(out, row + size_t(map[i]) * pixelBytes, size_t(pixelBytes));
}

// The two-neighbour filter: ((2 - tx - ty) / 2) P(x, y) + (tx / 2) P(x + 1, y) +
// (ty / 2) P(x, y + 1), truncated. The right neighbour of pixel lastX is the
// pixel itself; below holds the next row, or row itself on the last one.
void ZoomRowSmooth(const uint8_t* row, const uint8_t* below, const std::vector<int>& map, double ratio,
                   double ty, int lastX, int pixelBytes, uint8_t* out)
{
    for (size_t i = 0; i < map.size(); ++i, out += pixelBytes) {
        const int x = map[i];
        // The fraction lost by truncation. With ratio 0.5, column 1 has x = 0 and tx = 0.5; if ty
        // is 0, the pixel weighs 0.75 and its right neighbour 0.25, so values 100 and 200 give
        // 125.
        const double tx = double(i) * ratio - x;
        const uint8_t* p = row + size_t(x) * pixelBytes;
        const uint8_t* right = x < lastX ? p + pixelBytes : p;
        const uint8_t* down = below + size_t(x) * pixelBytes;
        for (int b = 0; b < pixelBytes; ++b) {
            const double v = ((2.0 - tx - ty) / 2.0) * p[b] + (tx / 2.0) * right[b] + (ty / 2.0) * down[b];
            // The weights add up to 1, so the minimum matters only for a rounding error above 255,
            // which would not fit the byte.
            out[b] = uint8_t(std::min(v, 255.0));
        }
    }
}

} // namespace

int ZoomImage(CRasterImage& source, CRasterImage& destination, int flags)
{
    const int bits = source.GetBitsPerPixel();
    // A 1-bit image produces no pixels: that is a failure, not a success.
    if (bits != destination.GetBitsPerPixel() || (bits != 8 && bits != 24))
        return kImageOpFailed;
    if (source.GetTileCount() == 0 || destination.GetTileCount() == 0)
        return kImageOpFailed;
    const int sw = source.GetWidth();
    const int sh = source.GetHeight();
    const int dw = destination.GetWidth();
    const int dh = destination.GetHeight();
    const double rx = double(sw) / dw;
    const double ry = double(sh) / dh;
    const int pixelBytes = bits / 8;
    // An 8-bit image is copied plainly even when smoothing is asked for; ZoomBuffer applies the
    // filter to every kind it accepts.
    const bool smooth = (flags & kZoomSmooth) && bits == 24;

    std::vector<int> map;
    if (!BuildColumnMap(map, dw, rx, sw))
        return kImageOpFailed;
    std::vector<uint8_t> row, below, out;
    try {
        row.resize(size_t(sw) * pixelBytes);
        if (smooth)
            below.resize(size_t(sw) * pixelBytes);
        out.resize(size_t(dw) * pixelBytes);
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory(CMemoryException());
        return kImageOpFailed;
    }

    // Rows go in order: a band of each image is in use at a time.
    CheckWorkingSet(BandBytes(source) + BandBytes(destination));
    const std::string caption = LoadString(IDS_ZOOM);
    std::optional<CStatusProgress> progress;
    if (flags & kZoomProgress)
        progress.emplace(dh, caption.c_str());
    // No source row has this number, so the first pass always loads.
    int loaded = -1;
    for (int j = 0; j < dh; ++j) {
        if (progress)
            progress->Step(j);
        const int y = SourceRowOf(j, ry, sh);
        // When enlarging, neighbouring destination rows share a source row: 3 rows stretched to 6
        // are read three times, not six. The smooth filter still runs for each destination row,
        // because its vertical fraction changes.
        if (y != loaded) {
            GetRowRepeat(source, 0, y, sw, row.data());
            if (smooth)
                GetRowRepeat(source, 0, y + 1 < sh ? y + 1 : y, sw, below.data());
            loaded = y;
        }
        if (smooth)
            ZoomRowSmooth(row.data(), below.data(), map, rx, double(j) * ry - y, sw - 1, pixelBytes,
                          out.data());
        else
            ZoomRowPlain(row.data(), map, pixelBytes, out.data());
        PutRowRepeat(destination, 0, j, dw, out.data());
    }
    return kImageOpDone;
}

int ZoomBuffer(const uint8_t* source, int x0, int y0, int x1, int y1, int sourceRowBytes, int sourceRows,
               int kind, uint8_t* destination, int destinationWidth, int destinationHeight,
               int destinationRowBytes, int flags)
{
    if (!source || !destination || (kind != 1 && kind != 8 && kind != 24))
        return kImageOpFailed;
    // Kind 1 takes a whole byte per pixel here, like kind 8, not packed bits.
    const int pixelBytes = kind == 24 ? 3 : 1;
    // Only whole pixels count: 10 bytes at 3 bytes per pixel hold 3. A row size of zero or less
    // gives 0, which the next test rejects for any rectangle.
    const int rowPixels = sourceRowBytes > 0 ? sourceRowBytes / pixelBytes : 0;
    // The right and bottom edges are exclusive, and an empty rectangle fails.
    if (x0 < 0 || x1 <= x0 || x1 > rowPixels || y0 < 0 || y1 <= y0 || y1 > sourceRows)
        return kImageOpFailed;
    // The product is taken in 64 bits, since a large width times 3 could overflow an int and pass
    // the test.
    if (destinationWidth <= 0 || destinationHeight <= 0 ||
        int64_t(destinationRowBytes) < int64_t(destinationWidth) * pixelBytes)
        return kImageOpFailed;
    const int sw = x1 - x0;
    const int sh = y1 - y0;
    const double rx = double(sw) / destinationWidth;
    const double ry = double(sh) / destinationHeight;
    const bool smooth = flags & kZoomSmooth;

    std::vector<int> map;
    if (!BuildColumnMap(map, destinationWidth, rx, sw))
        return kImageOpFailed;
    // Takes a row number of the whole buffer but answers the address of column x0, because the
    // column map counts from the rectangle's left edge.
    auto sourceRow = [&](int row) {
        return source + size_t(row) * size_t(sourceRowBytes) + size_t(x0) * pixelBytes;
    };

    const std::string caption = LoadString(IDS_ZOOM);
    std::optional<CStatusProgress> progress;
    if (flags & kZoomProgress)
        progress.emplace(destinationHeight, caption.c_str());
    for (int j = 0; j < destinationHeight; ++j) {
        if (progress)
            progress->Step(j);
        // v counts from the top of the rectangle and y from the top of the buffer; the vertical
        // fraction needs v. With y0 = 10, ratio 0.5 and j = 3, v is 1, y is 11 and the fraction
        // 0.5.
        const int v = SourceRowOf(j, ry, sh);
        const int y = y0 + v;
        uint8_t* out = destination + size_t(j) * size_t(destinationRowBytes);
        if (smooth) {
            // Neighbours come from the buffer beyond the rectangle while the buffer has them.
            const uint8_t* below = sourceRow(y + 1 < sourceRows ? y + 1 : y);
            // The last column is also counted from x0: with 10 pixels per row and x0 = 2 it is 7,
            // so a right neighbour may lie beyond x1 but not beyond the row.
            ZoomRowSmooth(sourceRow(y), below, map, rx, double(j) * ry - v, rowPixels - 1 - x0, pixelBytes,
                          out);
        } else {
            ZoomRowPlain(sourceRow(y), map, pixelBytes, out);
        }
    }
    return kImageOpDone;
}

} // namespace corvale
