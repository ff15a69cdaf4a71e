/*
 * Maps points of a plane tiled with copies of one motif back to pixels of that motif, a horizontal
 * run at a time. MapPiece answers points in the original motif directly, resolves the endless
 * tilings of modes 1 and 2 itself, and passes modes 3 to 20 to MapCopy; what is left is off the
 * plane. The plane's size is computed once, in the constructor, and both the mapping and the
 * clipping read it, so the two agree on where the plane ends. Coordinates are 64-bit throughout,
 * and the object does not change after construction.
 */
#include "engine/RepeatPlane.h"

#include "platform/StringTable.h"
#include "resources/engine/EngineStrings.h"

#include <algorithm>
#include <cmath>

namespace corvale {

namespace {

// Modes from 3 up lay a fixed number of copies on a bounded plane. A mode of 21 or more is no copy
// mode and shows the motif alone, in line with the size RepeatPlaneExtent gives it.
bool IsCopyMode(int32_t mode)
{
    return mode >= 3 && mode < kRepeatModeCount;
}

int64_t FloorMod(int64_t value, int64_t size)
{
    // The remainder takes the sign of value, so negatives are lifted by one size: -1 with size 5
    // gives -1, then 4. The size must be positive.
    const int64_t r = value % size;
    return r < 0 ? r + size : r;
}

// A point off the plane: outside until the span reaches x = 0 on a row of the plane, else for good.
RepeatPiece OffPlane(int64_t x, int64_t y, int64_t planeWidth, int64_t planeHeight)
{
    RepeatPiece piece;
    // With y on the plane and x negative, the gap lasts up to column 0: x = -7 gives 7 pixels. The
    // orientation keeps its default, RepeatOutside.
    piece.nLength = (y < 0 || y >= planeHeight || x >= planeWidth) ? kEndlessRun : -x;
    return piece;
}

RepeatPiece AlongRow(int64_t x, int64_t y, int64_t length)
{
    return RepeatPiece{RepeatAlongRow, x, y, length};
}

// Clips (pos, len) to 0..extent; false when nothing is left.
bool ClipAxis(int64_t& pos, int64_t& len, int64_t extent)
{
    if (pos >= extent)
        return false;
    // Cuts off what lies before 0: pos -3 and len 10 leave len 7 at pos 0, which an extent of 5
    // then cuts to 5. Both false returns come before the first write, so pos and len are then as
    // passed. The callers rule out empty lengths beforehand.
    if (pos < 0) {
        if (len <= -pos)
            return false;
        len += pos;
        pos = 0;
    }
    len = std::min(len, extent - pos);
    return true;
}

} // namespace

std::string RepeatModeName(int32_t mode)
{
    if (mode < 0 || mode >= kRepeatModeCount)
        return std::string();
    // The strings must be registered before LoadString looks one up. Names are found by offset, so
    // their ids have to stay consecutive and in mode order.
    RegisterEngineStrings();
    return LoadString(IDS_REPEAT_MODE_FIRST + mode);
}

RepeatExtent RepeatPlaneExtent(int32_t width, int32_t height, int32_t mode, bool repeatOn)
{
    RepeatExtent extent;
    const int32_t effective = repeatOn ? mode : 0;
    if (effective == 1 || effective == 2) {
        extent.bBounded = false;
        return extent;
    }
    // Modes 3 and 4 double both sides, 5 to 12 the height and 13 to 20 the width: a 100 x 60 motif
    // gives 200 x 120, 100 x 120 or 200 x 60. These ranges must match the copies MapCopy places.
    // Doubling is done in 64 bits, and a negative size counts as 0.
    const bool wide = effective == 3 || effective == 4 || (effective >= 13 && effective <= 20);
    const bool tall = effective >= 3 && effective <= 12;
    extent.nWidth = int64_t{std::max(width, 0)} * (wide ? 2 : 1);
    extent.nHeight = int64_t{std::max(height, 0)} * (tall ? 2 : 1);
    return extent;
}

int64_t RepeatShift(int32_t numerator, int32_t denominator, int32_t size, int64_t k)
{
    if (denominator == 0 || size <= 0)
        return 0;
    // With 1/3 of size 100, k = 2 gives 66.67 + 0.5, cut to 67, and k = 3 gives 100, which reduces
    // to 0. Multiplying by k before rounding keeps the error from growing with each tile.
    const double shift = std::trunc(double(numerator) * double(size) / double(denominator) * double(k) + 0.5);
    // The shift is an integral double: below 2^62 it converts exactly and its integer remainder is
    // fmod's, which costs a call per piece of a shifted row; beyond, fmod is exact whatever the magnitude.
    if (std::abs(shift) < 0x1p62)
        return FloorMod(int64_t(shift), size);
    double reduced = std::fmod(shift, double(size));
    if (reduced < 0)
        reduced += double(size);
    return int64_t(reduced);
}

CRepeatPlane::CRepeatPlane(int32_t width, int32_t height, int32_t mode, bool repeatOn, int32_t numerator,
                           int32_t denominator)
    : m_nWidth(width), m_nHeight(height), m_nMode(repeatOn ? mode : 0), m_nNumerator(numerator),
      m_nDenominator(denominator), m_extent(RepeatPlaneExtent(width, height, mode, repeatOn))
{
}

int CRepeatPlane::Map(int64_t& x, int64_t& y) const
{
    const RepeatPiece piece = MapPiece(x, y);
    // Outside, the caller's x and y stay as they were.
    if (piece.nOrientation != RepeatOutside) {
        x = piece.nImageX;
        y = piece.nImageY;
    }
    return piece.nOrientation;
}

RepeatPiece CRepeatPlane::MapPiece(int64_t x, int64_t y) const
{
    const int64_t w = m_nWidth;
    const int64_t h = m_nHeight;
    if (w <= 0 || h <= 0)
        return RepeatPiece{RepeatOutside, 0, 0, kEndlessRun};
    // The original motif reads the same in every mode, so this shortcut also means that MapCopy
    // sees only points outside it.
    if (x >= 0 && x < w && y >= 0 && y < h)
        return AlongRow(x, y, w - x);

    if (m_nMode == 1) {
        if (y < 0) {
            // Rounds up, so that y = -1 to -h give k = 1 and y = -h - 1 gives 2; adding k * h then
            // lands in 0..h-1. Rows above the motif shift opposite to those below it.
            const int64_t k = (h - y - 1) / h;
            y += k * h;
            x += RepeatShift(m_nNumerator, m_nDenominator, m_nWidth, k);
        } else if (y >= h) {
            const int64_t k = y / h;
            y -= k * h;
            x -= RepeatShift(m_nNumerator, m_nDenominator, m_nWidth, k);
        }
        // With w = 100, h = 50 and a shift of 1/2, point (10, 60) is in tile row 1: y becomes 10,
        // x becomes 10 - 50 = -40 and wraps to 60, leaving a run of 40.
        x = FloorMod(x, w);
        return AlongRow(x, y, w - x);
    }
    // The same scheme with the axes exchanged. A run ends at the tile's right edge because the
    // next tile column has another vertical shift.
    if (m_nMode == 2) {
        if (x < 0) {
            const int64_t k = (w - x - 1) / w;
            x += k * w;
            y += RepeatShift(m_nNumerator, m_nDenominator, m_nHeight, k);
        } else if (x >= w) {
            const int64_t k = x / w;
            x -= k * w;
            y -= RepeatShift(m_nNumerator, m_nDenominator, m_nHeight, k);
        }
        y = FloorMod(y, h);
        return AlongRow(x, y, w - x);
    }
    if (IsCopyMode(m_nMode))
        return MapCopy(x, y);
    return OffPlane(x, y, w, h);
}

RepeatPiece CRepeatPlane::MapCopy(int64_t x, int64_t y) const
{
    const int64_t w = m_nWidth;
    const int64_t h = m_nHeight;
    if (x < 0 || y < 0 || x >= m_extent.nWidth || y >= m_extent.nHeight)
        return OffPlane(x, y, m_extent.nWidth, m_extent.nHeight);

    // Modes 3 and 4 have three copies, so a point that is not right is below. In modes 5 to 12 it
    // is below for certain, and in 13 to 20 it is right.
    const bool right = x >= w;
    const bool below = y >= h;
    int64_t rx = 0;
    int64_t ry = 0;
    int o = RepeatAlongRow;
    auto set = [&](int64_t px, int64_t py, int orientation) {
        rx = px;
        ry = py;
        o = orientation;
    };
    // The orientation passed to set must agree with how x enters the pair: in the image column it
    // gives a run along a row, in the image row a run along a column, reversed where x is
    // subtracted. Modes 13 to 20 repeat the eight placements of 5 to 12 on the right, but with the
    // flips in another order.
    switch (m_nMode) {
    case 3:
        if (!right)
            set(x, 2 * h - 1 - y, RepeatAlongRow);
        else
            set(2 * w - 1 - x, below ? 2 * h - 1 - y : y, RepeatAlongRowReversed);
        break;
    case 4:
        if (!right)
            set(2 * h - 1 - y, x, RepeatDownColumn);
        else if (!below)
            set(y, 2 * w - 1 - x, RepeatUpColumn);
        else
            set(2 * w - 1 - x, 2 * h - 1 - y, RepeatAlongRowReversed);
        break;
    case 5:
        set(x, y - h, RepeatAlongRow);
        break;
    case 6:
        set(y - h, w - 1 - x, RepeatUpColumn);
        break;
    case 7:
        set(w - 1 - x, 2 * h - 1 - y, RepeatAlongRowReversed);
        break;
    case 8:
        set(2 * h - 1 - y, x, RepeatDownColumn);
        break;
    case 9:
        set(x, 2 * h - 1 - y, RepeatAlongRow);
        break;
    case 10:
        set(2 * h - 1 - y, w - 1 - x, RepeatUpColumn);
        break;
    case 11:
        set(w - 1 - x, y - h, RepeatAlongRowReversed);
        break;
    case 12:
        set(y - h, x, RepeatDownColumn);
        break;
    case 13:
        set(x - w, y, RepeatAlongRow);
        break;
    case 14:
        set(y, 2 * w - 1 - x, RepeatUpColumn);
        break;
    case 15:
        set(2 * w - 1 - x, h - 1 - y, RepeatAlongRowReversed);
        break;
    case 16:
        set(h - 1 - y, x - w, RepeatDownColumn);
        break;
    case 17:
        set(2 * w - 1 - x, y, RepeatAlongRowReversed);
        break;
    case 18:
        set(y, x - w, RepeatDownColumn);
        break;
    case 19:
        set(x - w, h - 1 - y, RepeatAlongRow);
        break;
    default:
        set(h - 1 - y, 2 * w - 1 - x, RepeatUpColumn);
        break; // 20
    }

    // A piece never runs past its copy of the motif, nor (non-square motifs) past the image.
    const int64_t left = (right ? 2 * w : w) - x;
    // Turned copies swap the axes, so on a non-square motif the pair can pass the far edge; it is
    // never negative.
    const bool inside = rx < w && ry < h;
    int64_t length = left;
    switch (o) {
    case RepeatAlongRow:
        if (inside)
            length = std::min(w - rx, left);
        break;
    case RepeatAlongRowReversed:
        if (inside)
            length = std::min(rx + 1, left);
        else if (ry < h)
            length = std::min(rx - w + 1, left);
        break;
    case RepeatDownColumn:
        if (inside)
            length = std::min(h - ry, left);
        break;
    // Going up a column, a run can start beyond the image and enter it. With a 100 x 60 motif in
    // mode 6, the first pixel of a copy's row has image row 99: 99 - 60 + 1 = 40 pixels are
    // outside, then 60 are inside.
    default:
        if (inside)
            length = std::min(ry + 1, left);
        else if (rx < w)
            length = std::min(ry - h + 1, left);
        break;
    }
    if (!inside)
        return RepeatPiece{RepeatOutside, 0, 0, length};
    return RepeatPiece{o, rx, ry, length};
}

void CRepeatPlane::ClipRow(int32_t& x, int32_t y, int32_t& count) const
{
    if (!m_extent.bBounded)
        return;
    // Widened so that negating or moving the start cannot overflow. The results fit back into 32
    // bits, since the start is the old one or 0 and the length only shrinks.
    int64_t pos = x;
    int64_t len = count;
    if (len <= 0 || y < 0 || y >= m_extent.nHeight || !ClipAxis(pos, len, m_extent.nWidth)) {
        count = 0;
        return;
    }
    x = int32_t(pos);
    count = int32_t(len);
}

bool CRepeatPlane::ClipRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const
{
    if (width <= 0 || height <= 0)
        return false;
    if (!m_extent.bBounded)
        return true;
    int64_t px = x;
    int64_t pw = width;
    int64_t py = y;
    int64_t ph = height;
    // Both axes are clipped in copies before any argument is written, so a failure on the second
    // axis leaves the caller's rectangle whole.
    if (!ClipAxis(px, pw, m_extent.nWidth) || !ClipAxis(py, ph, m_extent.nHeight))
        return false;
    x = int32_t(px);
    width = int32_t(pw);
    y = int32_t(py);
    height = int32_t(ph);
    return true;
}

} // namespace corvale
