/*
 * Rotates a rectangle of one raster image about a centre and writes the result into another, with
 * the top left of the rotated bounds at the destination's (0, 0). Both public entry points lead to
 * Rotate, which checks the arguments, describes the work in a RotateJob and picks one of two
 * routes. Right angles copy whole source rows or columns. Other angles go through the destination
 * tile by tile, turn each pixel back into the source and read it through a SourceWindow loaded for
 * that tile. A user break leaves either route as a thrown int, and what was written before it
 * stays in the destination.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/ImageOps.h"
#include "engine/StatusProgress.h"
#include "engine/WorkingSet.h"
#include "platform/StringTable.h"
#include "resources/engine/EngineStrings.h"

namespace corvale {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = kTwoPi / 4.0;
// 0.005 degrees: closer than this to a right angle, sine and cosine are exact.
constexpr double kSnap = 8.726646259971648e-05;

// Into [0, 2 pi) by a remainder, so that any finite angle lands in one step.
double NormalisedAngle(double angle)
{
    double a = std::fmod(angle, kTwoPi);
    if (a < 0.0)
        a += kTwoPi;
    // A tiny negative angle plus 2 pi can round to 2 pi itself, which would fall outside the
    // range; it counts as 0.
    return a >= kTwoPi ? 0.0 : a;
}

// 0 to 3 quarter turns when the angle snaps to a right angle (2 pi counts as 0), else -1.
int QuarterTurns(double a)
{
    // The fifth step compares with 2 pi, so an angle just below a full turn snaps too and comes
    // back as 0.
    for (int q = 0; q <= 4; ++q)
        if (std::fabs(a - q * kHalfPi) < kSnap)
            return q % 4;
    return -1;
}

// Sine and cosine are kept beside the quarter count so that bounds and pixels are computed from
// the same values.
struct Rotation {
    double dSin;
    double dCos;
    int nQuarter; // -1 for an angle that is no right angle
};

Rotation RotationOf(double normalised)
{
    // The library's cosine of pi / 2 is a tiny number other than 0. Exact table values make the
    // bounds of a right angle match the rectangle's own sides, on which RotateRightAngle relies
    // for its row and column counts.
    static constexpr double kSin[4] = {0.0, 1.0, 0.0, -1.0};
    static constexpr double kCos[4] = {1.0, 0.0, -1.0, 0.0};
    const int q = QuarterTurns(normalised);
    if (q >= 0)
        return {kSin[q], kCos[q], q};
    return {std::sin(normalised), std::cos(normalised), -1};
}

int64_t RoundHalfAway(double v)
{
    // The cast cuts toward zero, so the half is added away from zero: 2.5 gives 3 and -2.5 gives
    // -3.
    return static_cast<int64_t>(v >= 0.0 ? v + 0.5 : v - 0.5);
}

struct Bounds64 {
    int64_t left, top, right, bottom; // right and bottom exclusive
};

// Turns the four corners, taken as inclusive pixel positions, and encloses them. Positive angles
// turn +x toward +y. For columns 0 to 9 and rows 0 to 4 about (0, 0), a quarter turn gives x from
// -4 to 0 and y from 0 to 9, so left -4, right 1, top 0, bottom 10.
Bounds64 BoundsOf(const Rotation& rotation, int left, int top, int right, int bottom, int cx, int cy)
{
    const int64_t xs[4] = {left, right, right, left};
    const int64_t ys[4] = {top, top, bottom, bottom};
    Bounds64 bounds{std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max(),
                    std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min()};
    for (int i = 0; i < 4; ++i) {
        // Subtracted in 64 bits, so a centre far from the rectangle cannot overflow.
        const double X = double(xs[i] - cx);
        const double Y = double(ys[i] - cy);
        const int64_t x = RoundHalfAway(X * rotation.dCos - Y * rotation.dSin) + cx;
        const int64_t y = RoundHalfAway(X * rotation.dSin + Y * rotation.dCos) + cy;
        bounds.left = std::min(bounds.left, x);
        bounds.top = std::min(bounds.top, y);
        // The corner is itself a pixel of the result, and the far edges are exclusive, hence the
        // 1.
        bounds.right = std::max(bounds.right, x + 1);
        bounds.bottom = std::max(bounds.bottom, y + 1);
    }
    return bounds;
}

int ClampToInt(int64_t v)
{
    // Saturates, where a plain cast would wrap a far coordinate round to the other side.
    return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void ThrowOnEsc(CStatusProgress& progress, int step)
{
    // The break is thrown as a plain int holding the string id, so a caller must catch int.
    // Nothing here catches it or undoes rows already put.
    if (progress.Step(step) == kEscCode)
        throw int(IDS_USER_BREAK);
}

void ReversePixels(uint8_t* row, int count, int pixelBytes)
{
    // Swaps whole pixels, which keeps the byte order within each one. A middle pixel stays in
    // place, and a count of 0 or 1 does nothing.
    for (int i = 0, j = count - 1; i < j; ++i, --j)
        std::swap_ranges(row + size_t(i) * pixelBytes, row + size_t(i + 1) * pixelBytes,
                         row + size_t(j) * pixelBytes);
}

// A rectangle of the source in row format, reloaded per destination tile so
// that random reads cost no tile lookups. Pixels outside it are read one by one.
class SourceWindow {
public:
    // Holds the image by reference, so the image must outlive the window.
    SourceWindow(CRasterImage& image, int pixelBytes) : m_image(image), m_nPixelBytes(pixelBytes) {}

    // With no width or height, At finds nothing in the window and reads from the image. The buffer
    // is kept for the next Load.
    void Clear() { m_nWidth = m_nHeight = 0; }

    // Inclusive corners, already inside the image.
    void Load(int left, int top, int right, int bottom)
    {
        // Emptied first and given its size last, so a Load that stops early, by the limit or by an
        // exception, leaves no window over a half-filled buffer.
        Clear();
        const size_t width = size_t(right - left + 1);
        const size_t height = size_t(bottom - top + 1);
        // Above the limit the window stays empty. At then fetches pixel by pixel, which is slower
        // but gives the same values.
        if (width * height * size_t(m_nPixelBytes) > kMaxBytes)
            return;
        m_buffer.resize(width * height * size_t(m_nPixelBytes));
        for (size_t r = 0; r < height; ++r)
            m_image.GetRowSpan(m_buffer.data() + r * width * size_t(m_nPixelBytes), top + int(r), left,
                               int(width));
        m_nLeft = left;
        m_nTop = top;
        m_nWidth = int(width);
        m_nHeight = int(height);
    }

    // The pointer is good for one pixel and only until the next call or Load: pixels outside the
    // window share m_single, so a second such call overwrites the first. Copy the bytes before
    // asking again.
    const uint8_t* At(int x, int y)
    {
        const int64_t i = int64_t(x) - m_nLeft;
        const int64_t j = int64_t(y) - m_nTop;
        if (i >= 0 && i < m_nWidth && j >= 0 && j < m_nHeight)
            return m_buffer.data() + (size_t(j) * size_t(m_nWidth) + size_t(i)) * size_t(m_nPixelBytes);
        uint32_t value = 0;
        m_image.GetPixel(value, x, y);
        // Lowest byte first, the order in which the fill colour is also unpacked. One-byte formats
        // use just the first.
        m_single[0] = uint8_t(value);
        m_single[1] = uint8_t(value >> 8);
        m_single[2] = uint8_t(value >> 16);
        return m_single;
    }

private:
    static constexpr size_t kMaxBytes = size_t(64) << 20;

    CRasterImage& m_image;
    int m_nPixelBytes;
    std::vector<uint8_t> m_buffer;
    int m_nLeft = 0;
    int m_nTop = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    uint8_t m_single[3] = {};
};

// Everything both routes need, fixed before either starts. The bounds are in source coordinates,
// so a destination pixel is found by adding bounds.left and bounds.top.
struct RotateJob {
    int nLeft, nTop, nRight, nBottom, nCx, nCy; // source rectangle, inclusive, and centre
    Bounds64 bounds;
    Rotation rotation;
    int nPixelBytes;
    uint8_t fill[3];
    bool bInterpolate;
};

void FillPixels(uint8_t* row, int from, int to, const RotateJob& job)
{
    // The end is exclusive; nothing is written when from has reached to.
    for (int i = from; i < to; ++i)
        std::memcpy(row + size_t(i) * job.nPixelBytes, job.fill, size_t(job.nPixelBytes));
}

// Right angles: whole source rows and columns, in the bounds' rows of the destination.
void RotateRightAngle(const RotateJob& job, CRasterImage& source, CRasterImage& destination)
{
    // Rotate has checked that the bounds fit the destination, so count never exceeds the row
    // buffer. Destination rows below the bounds are not written on this route.
    const int rows = int(job.bounds.bottom - job.bounds.top);
    const int count = int(job.bounds.right - job.bounds.left);
    std::vector<uint8_t> row(size_t(destination.GetWidth()) * job.nPixelBytes);
    // The row is written whole, so what lies past the rotated rectangle gets the fill.
    FillPixels(row.data(), count, destination.GetWidth(), job);
    const bool columns = job.rotation.nQuarter % 2 == 1;
    // An odd quarter turn reads down source columns, so the estimate takes a tile column of the
    // source, the larger of those at the two ends, in place of a band of rows.
    CheckWorkingSet((columns
                         ? std::max(TileColumnBytes(source, job.nLeft), TileColumnBytes(source, job.nRight))
                         : BandBytes(source)) +
                    BandBytes(destination));
    const std::string caption = LoadString(IDS_ROTATE);
    CStatusProgress progress(rows, caption.c_str());
    for (int y = 0; y < rows; ++y) {
        ThrowOnEsc(progress, y);
        // At one quarter turn, row 0 is the source's left column read from the bottom up. At three
        // it is the right column read from the top down, so no reversal is needed. Two quarter
        // turns take the rows from the bottom, each reversed.
        switch (job.rotation.nQuarter) {
        case 0:
            source.GetRowSpan(row.data(), job.nTop + y, job.nLeft, count);
            break;
        case 1:
            source.GetColumnSpan(row.data(), job.nLeft + y, job.nTop, count);
            ReversePixels(row.data(), count, job.nPixelBytes);
            break;
        case 2:
            source.GetRowSpan(row.data(), job.nBottom - y, job.nLeft, count);
            ReversePixels(row.data(), count, job.nPixelBytes);
            break;
        default:
            source.GetColumnSpan(row.data(), job.nRight - y, job.nTop, count);
            break;
        }
        destination.PutRow(row.data(), y);
    }
}

// One destination tile and the source tiles that loading its window keeps in
// use: the window's rows are read in order, so one band of its width at a time.
uint64_t AnyAngleWorkingSet(const RotateJob& job, CRasterImage& source, CRasterImage& destination)
{
    const double w = destination.GetTileWidth();
    // Counted in image rows: the lines of a tile lie an interleave apart, so it spans more rows
    // than it holds.
    const double h = double(destination.GetTileHeight()) * destination.GetRowInterleave();
    // Unaligned, the window's width can reach into one more tile column.
    const double across =
        w * std::fabs(job.rotation.dCos) + h * std::fabs(job.rotation.dSin) + 5 + source.GetTileWidth();
    // Limited to the image while still a double, then made an inclusive column.
    const int right = int(std::min(across, double(source.GetWidth()))) - 1;
    const int bottom = std::min(source.GetTileHeight() * source.GetRowInterleave(), source.GetHeight()) - 1;
    return RectTileBytes(source, 0, 0, right, bottom) + uint64_t(destination.GetTile(0).m_nRawSize);
}

// Any other angle: destination tile by tile, source positions in fixed point.
void RotateAnyAngle(const RotateJob& job, CRasterImage& source, CRasterImage& destination)
{
    // Source positions are counted in sixteenths of a pixel for interpolation, eighths for the
    // nearest pixel. The shifts and masks below depend on these two values.
    const int64_t scale = job.bInterpolate ? 16 : 8;
    const double sn = job.rotation.dSin;
    const double cs = job.rotation.dCos;
    // Added before the division by 256. For three-byte pixels 128 rounds to nearest; for one-byte
    // pixels 16 raises a value only if its fraction is at least 240/256. In a 1-bit image a
    // blended pixel is therefore 1 only when set pixels hold at least 240 of the 256 weights.
    const int k = job.nPixelBytes == 3 ? 128 : 16;
    const int d = destination.GetRowInterleave();
    const int across = destination.GetTilesAcross();
    const int tileRows = destination.GetTileRows();
    std::vector<uint8_t> row(size_t(destination.GetTileWidth()) * job.nPixelBytes);
    std::vector<int64_t> xCos(size_t(destination.GetTileWidth()));
    std::vector<int64_t> xSin(size_t(destination.GetTileWidth()));
    SourceWindow window(source, job.nPixelBytes);
    CheckWorkingSet(AnyAngleWorkingSet(job, source, destination));
    const std::string caption = LoadString(IDS_ROTATE);
    CStatusProgress progress(destination.GetTileCount(), caption.c_str());
    // Tiles are taken column by column, so their index does not rise by one each time; progress
    // needs its own count.
    int visited = 0;
    for (int c = 0; c < across; ++c) {
        for (int t = 0; t < tileRows; ++t) {
            ThrowOnEsc(progress, visited++);
            const CRasterTile& tile = destination.GetTile(t * across + c);
            const int x0 = tile.m_nFirstColumn;
            const int width = tile.m_nWidth;
            const int firstRow = tile.m_nFirstRow;
            const int lastRow = firstRow + (tile.m_nRows - 1) * d;

            // The source area this tile needs: its corners rotated back, with a margin
            // for the rounding and the second interpolation pixel.
            double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
            // Rotation is linear, so the extremes of the tile's source area lie at its corners.
            // The turn back uses the same sine and cosine with the sign of the sine changed.
            for (const int64_t px : {int64_t(x0), int64_t(x0) + width - 1})
                for (const int64_t py : {int64_t(firstRow), int64_t(lastRow)}) {
                    const double X = double(job.bounds.left + px - job.nCx);
                    const double Y = double(job.bounds.top + py - job.nCy);
                    const double sx = job.nCx + X * cs + Y * sn;
                    const double sy = job.nCy - X * sn + Y * cs;
                    minX = std::min(minX, sx);
                    maxX = std::max(maxX, sx);
                    minY = std::min(minY, sy);
                    maxY = std::max(maxY, sy);
                }
            const double wl = std::max(std::floor(minX) - 2.0, double(job.nLeft));
            const double wt = std::max(std::floor(minY) - 2.0, double(job.nTop));
            const double wr = std::min(std::ceil(maxX) + 2.0, double(job.nRight));
            const double wb = std::min(std::ceil(maxY) + 2.0, double(job.nBottom));
            // Compared as doubles, so only limits that lie within the source rectangle are
            // converted to int.
            if (wl <= wr && wt <= wb)
                window.Load(int(wl), int(wt), int(wr), int(wb));
            else
                window.Clear(); // the tile shows no source pixel

            // The column's share of each source position is computed once per tile, and the row's
            // share once per row, so a pixel costs two additions. Each product is cut to an
            // integer on its own; merging them could move a position by one unit.
            for (int i = 0; i < width; ++i) {
                const int64_t sX = scale * (job.bounds.left + x0 + i - job.nCx);
                xCos[size_t(i)] = int64_t(double(sX) * cs);
                xSin[size_t(i)] = int64_t(double(-sX) * sn);
            }
            for (int r = 0; r < tile.m_nRows; ++r) {
                const int y = firstRow + r * d;
                const int64_t sY = scale * (job.bounds.top + y - job.nCy);
                const int64_t ySin = int64_t(double(sY) * sn);
                const int64_t yCos = int64_t(double(sY) * cs);
                uint8_t* out = row.data();
                for (int i = 0; i < width; ++i, out += job.nPixelBytes) {
                    const int64_t sx = xCos[size_t(i)] + ySin;
                    const int64_t sy = xSin[size_t(i)] + yCos;
                    if (job.bInterpolate) {
                        // The shift rounds down and the mask gives the rest, also for negatives:
                        // -1 is pixel -1 plus 15/16.
                        const int64_t px = job.nCx + (sx >> 4);
                        const int64_t py = job.nCy + (sy >> 4);
                        const int tx = int(sx & 15);
                        const int ty = int(sy & 15);
                        // All four neighbours must lie in the rectangle, otherwise the pixel takes
                        // the plain fill; source and fill are not blended.
                        if (px < job.nLeft || px + 1 > job.nRight || py < job.nTop || py + 1 > job.nBottom) {
                            std::memcpy(out, job.fill, size_t(job.nPixelBytes));
                            continue;
                        }
                        // Copied one at a time, because At may return the same buffer for several
                        // of them.
                        uint8_t p[4][3];
                        std::memcpy(p[0], window.At(int(px), int(py)), size_t(job.nPixelBytes));
                        std::memcpy(p[1], window.At(int(px) + 1, int(py)), size_t(job.nPixelBytes));
                        std::memcpy(p[2], window.At(int(px), int(py) + 1), size_t(job.nPixelBytes));
                        std::memcpy(p[3], window.At(int(px) + 1, int(py) + 1), size_t(job.nPixelBytes));
                        // Weights add up to 16 each way, 256 in all. With 100 on the left, 200 on
                        // the right and tx = 4, both rows give 12 * 100 + 4 * 200 = 2000; times 16
                        // that is 32000, and adding k and dividing by 256 gives 125. The largest
                        // sum still fits a byte after the shift.
                        for (int b = 0; b < job.nPixelBytes; ++b) {
                            const int top = (16 - tx) * p[0][b] + tx * p[1][b];
                            const int below = (16 - tx) * p[2][b] + tx * p[3][b];
                            out[b] = uint8_t(((16 - ty) * top + ty * below + k) >> 8);
                        }
                    } else {
                        // Adding half a pixel before the shift rounds to the nearest: 11 eighths
                        // give 1, 12 give 2, -4 gives 0 and -5 gives -1.
                        const int64_t px = job.nCx + ((sx + 4) >> 3);
                        const int64_t py = job.nCy + ((sy + 4) >> 3);
                        if (px < job.nLeft || px > job.nRight || py < job.nTop || py > job.nBottom)
                            std::memcpy(out, job.fill, size_t(job.nPixelBytes));
                        else
                            std::memcpy(out, window.At(int(px), int(py)), size_t(job.nPixelBytes));
                    }
                }
                // The tile's full width is written, fill included, so this route covers the whole
                // destination even beyond the bounds.
                destination.PutRowSpan(row.data(), y, x0, width);
            }
        }
    }
}

// Common body of both entry points; rgb selects 24-bit images, otherwise 1 or 8 bits are accepted.
// Bad arguments come back as kImageOpFailed, while a user break passes through as an exception, so
// callers have to handle both. The centre is not checked and may lie outside the image.
int Rotate(double angle, int left, int top, int right, int bottom, int cx, int cy, CRasterImage& source,
           CRasterImage& destination, int interpolate, uint32_t fill, bool rgb)
{
    // Refused before anything is touched: nothing is read or written on a bad call.
    if (!std::isfinite(angle) || &source == &destination)
        return kImageOpFailed;
    const int bits = source.GetBitsPerPixel();
    if (bits != destination.GetBitsPerPixel() || (rgb ? bits != 24 : bits != 1 && bits != 8))
        return kImageOpFailed;
    if (source.GetTileCount() == 0 || destination.GetTileCount() == 0)
        return kImageOpFailed;
    // The corners are inclusive, so right and bottom must be below the width and height. The
    // window and the row reads depend on this.
    if (left < 0 || top < 0 || left > right || top > bottom || right >= source.GetWidth() ||
        bottom >= source.GetHeight())
        return kImageOpFailed;
    RotateJob job{left,
                  top,
                  right,
                  bottom,
                  cx,
                  cy,
                  {},
                  RotationOf(NormalisedAngle(angle)),
                  rgb ? 3 : 1,
                  {uint8_t(fill), uint8_t(fill >> 8), uint8_t(fill >> 16)},
                  interpolate != 0};
    // Filled in after the job is built, since it needs the rotation stored there. It must precede
    // the size check and both routes.
    job.bounds = BoundsOf(job.rotation, left, top, right, bottom, cx, cy);
    if (job.bounds.right - job.bounds.left > destination.GetWidth() ||
        job.bounds.bottom - job.bounds.top > destination.GetHeight())
        return kImageOpFailed;
    if (job.rotation.nQuarter >= 0)
        RotateRightAngle(job, source, destination);
    else
        RotateAnyAngle(job, source, destination);
    return kImageOpDone;
}

} // namespace

// Uses the same angle reduction, snapping and rounding as the rotation itself, so a destination of
// this width and height passes its size check, provided no edge had to be clamped. A non-finite
// angle gives a default PixelRect.
PixelRect RotatedBounds(double angle, int left, int top, int right, int bottom, int cx, int cy)
{
    if (!std::isfinite(angle))
        return PixelRect{};
    const Bounds64 b = BoundsOf(RotationOf(NormalisedAngle(angle)), left, top, right, bottom, cx, cy);
    return PixelRect{ClampToInt(b.left), ClampToInt(b.top), ClampToInt(b.right), ClampToInt(b.bottom)};
}

// For 1-bit and 8-bit images. Only the lowest byte of fill is used, and interpolation blends the
// stored pixel values as numbers.
int RotateImage(double angle, int left, int top, int right, int bottom, int cx, int cy, CRasterImage& source,
                CRasterImage& destination, int interpolate, uint32_t fill)
{
    return Rotate(angle, left, top, right, bottom, cx, cy, source, destination, interpolate, fill, false);
}

// For 24-bit images. The three low bytes of fill go into the pixel lowest first, and each channel
// is interpolated separately.
int RotateImageRGB(double angle, int left, int top, int right, int bottom, int cx, int cy,
                   CRasterImage& source, CRasterImage& destination, int interpolate, uint32_t fill)
{
    return Rotate(angle, left, top, right, bottom, cx, cy, source, destination, interpolate, fill, true);
}

} // namespace corvale
