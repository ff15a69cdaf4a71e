/*
 * Moves pixels between row-format buffers and an image by way of its repeat plane. The
 * CRepeatAccess row methods hand a plane span to WalkRepeatSpan, whose callback gets one piece at
 * a time with its image start, length and orientation and turns it into one row or column span
 * call on the image. The free functions build an access or a plane from the image's settings at
 * the time of the call, clip where their name says so, and then go through those row methods or,
 * for points, through Map. Rectangles are handled row by row through a single access.
 */
#include "engine/RepeatMap.h"

#include <algorithm>
#include <cstring>

namespace corvale {

namespace {

int PixelBytesOf(const CRasterImage& image)
{
    return image.GetBitsPerPixel() == 24 ? 3 : 1;
}

// n pixels of the fill value: its three bytes B, G, R for 24-bit images, else its low byte.
void FillPixels(uint8_t* buffer, int64_t n, int p, uint32_t fill)
{
    // Callers pass 0 for a margin that clipping left empty; a negative n would turn into a huge
    // size_t in memset.
    if (n <= 0)
        return;
    if (p == 1) {
        std::memset(buffer, int(fill & 0xFF), size_t(n));
        return;
    }
    // A fill of 0x112233 is stored as the bytes 33, 22, 11.
    for (int64_t i = 0; i < n; ++i, buffer += 3) {
        buffer[0] = uint8_t(fill);
        buffer[1] = uint8_t(fill >> 8);
        buffer[2] = uint8_t(fill >> 16);
    }
}

// Swaps bytes 0 and 2 and keeps bytes 1 and 3, so 0x00112233 becomes 0x00332211. It is its own
// inverse, which is why both the read and the write path use it.
uint32_t SwapRedBlue(uint32_t value)
{
    return (value & 0xFF00FF00u) | ((value & 0xFF) << 16) | ((value >> 16) & 0xFF);
}

} // namespace

void ReversePixels(uint8_t* buffer, int64_t n, int p)
{
    if (p == 1) {
        std::reverse(buffer, buffer + n);
        return;
    }
    // Whole pixels trade places byte by byte, so B, G, R order survives. The loop stops when the
    // indexes meet: the middle pixel of an odd n stays, and n of 0 or 1 changes nothing.
    for (int64_t i = 0, j = n - 1; i < j; ++i, --j) {
        uint8_t* a = buffer + i * 3;
        uint8_t* b = buffer + j * 3;
        std::swap(a[0], b[0]);
        std::swap(a[1], b[1]);
        std::swap(a[2], b[2]);
    }
}

CRepeatPlane RepeatPlaneOf(const CRasterImage& image)
{
    return CRepeatPlane(image.GetWidth(), image.GetHeight(), image.m_nRepeatMode, image.m_bRepeatOn != 0,
                        image.m_nRepeatShiftNum, image.m_nRepeatShiftDen);
}

// Mode and flag are replaced, but the shift still comes from the image.
CRepeatPlane RepeatPlaneOf(const CRasterImage& image, int32_t mode)
{
    return CRepeatPlane(image.GetWidth(), image.GetHeight(), mode, true, image.m_nRepeatShiftNum,
                        image.m_nRepeatShiftDen);
}

CRepeatAccess::CRepeatAccess(CRasterImage& image) : CRepeatAccess(image, RepeatPlaneOf(image)) {}

// The plane has to be made for this image's size: the row methods pass piece coordinates on to the
// image without checking them here.
CRepeatAccess::CRepeatAccess(CRasterImage& image, const CRepeatPlane& plane)
    : m_image(image), m_plane(plane), m_nPixelBytes(PixelBytesOf(image))
{
}

void CRepeatAccess::GetRow(int64_t x, int64_t y, int64_t count, uint8_t* buffer)
{
    const int p = m_nPixelBytes;
    WalkRepeatSpan(m_plane, x, y, count, [&](const RepeatPiece& piece, int64_t done) {
        // done counts the plane pixels before this piece, so each piece lands at its own place in
        // the buffer whatever its orientation.
        uint8_t* out = buffer + done * p;
        const int c = int(piece.nLength);
        const int mx = int(piece.nImageX);
        const int my = int(piece.nImageY);
        switch (piece.nOrientation) {
        case RepeatAlongRow:
            m_image.GetRowSpan(out, my, mx, c);
            break;
        case RepeatDownColumn:
            m_image.GetColumnSpan(out, mx, my, c);
            break;
        case RepeatAlongRowReversed:
            // The piece starts at image column mx and runs left, while the image reads spans
            // rightwards, so the read starts at the lowest column and is then reversed. With mx =
            // 9 and c = 4, columns 6 to 9 are read and the buffer ends up holding 9, 8, 7, 6.
            m_image.GetRowSpan(out, my, mx - c + 1, c);
            ReversePixels(out, c, p);
            break;
        case RepeatUpColumn:
            // The same up a column: the lowest row is my - c + 1, and reversing puts row my first.
            m_image.GetColumnSpan(out, mx, my - c + 1, c);
            ReversePixels(out, c, p);
            break;
        default:
            // Uses the 64-bit length instead of c, so a long stretch outside the image is not cut
            // by the narrowing to int.
            std::memset(out, 0, size_t(piece.nLength) * p);
            break;
        }
    });
}

// The mirror of GetRow. When a span covers the motif more than once, several buffer pixels go to
// the same image pixel and the one written last stays.
void CRepeatAccess::PutRow(int64_t x, int64_t y, int64_t count, uint8_t* buffer)
{
    const int p = m_nPixelBytes;
    WalkRepeatSpan(m_plane, x, y, count, [&](const RepeatPiece& piece, int64_t done) {
        uint8_t* in = buffer + done * p;
        const int c = int(piece.nLength);
        const int mx = int(piece.nImageX);
        const int my = int(piece.nImageY);
        switch (piece.nOrientation) {
        case RepeatAlongRow:
            m_image.PutRowSpan(in, my, mx, c);
            break;
        case RepeatDownColumn:
            m_image.PutColumnSpan(in, mx, my, c);
            break;
        case RepeatAlongRowReversed:
            // Reversal comes before the write here, since the image takes its pixels in ascending
            // order. Passing the same buffer again would write this piece mirrored, as it is not
            // turned back.
            ReversePixels(in, c, p);
            m_image.PutRowSpan(in, my, mx - c + 1, c);
            break;
        case RepeatUpColumn:
            ReversePixels(in, c, p);
            m_image.PutColumnSpan(in, mx, my - c + 1, c);
            break;
        default:
            break;
        }
    });
}

// Needs no reversal, as all pixels of a piece get the same value; mirrored pieces only have their
// start moved to the low end.
void CRepeatAccess::FillRow(int64_t x, int64_t y, int64_t count, uint32_t value)
{
    WalkRepeatSpan(m_plane, x, y, count, [&](const RepeatPiece& piece, int64_t) {
        const int c = int(piece.nLength);
        const int mx = int(piece.nImageX);
        const int my = int(piece.nImageY);
        switch (piece.nOrientation) {
        case RepeatAlongRow:
            m_image.FillRowSpan(value, my, mx, c);
            break;
        case RepeatDownColumn:
            m_image.FillColumnSpan(value, mx, my, c);
            break;
        case RepeatAlongRowReversed:
            m_image.FillRowSpan(value, my, mx - c + 1, c);
            break;
        case RepeatUpColumn:
            m_image.FillColumnSpan(value, mx, my - c + 1, c);
            break;
        default:
            break;
        }
    });
}

int MapRepeat(const CRasterImage& image, int32_t& x, int32_t& y)
{
    int64_t px = x;
    int64_t py = y;
    const int orientation = RepeatPlaneOf(image).Map(px, py);
    // Written back for RepeatOutside too, so callers check the orientation before using x and y.
    x = int32_t(px);
    y = int32_t(py);
    return orientation;
}

void ClipRowToRepeat(const CRasterImage& image, int32_t& x, int32_t y, int32_t& count)
{
    RepeatPlaneOf(image).ClipRow(x, y, count);
}

int ClipRectToRepeat(const CRasterImage& image, int32_t& x, int32_t& y, int32_t& width, int32_t& height)
{
    return RepeatPlaneOf(image).ClipRect(x, y, width, height) ? 1 : 0;
}

// Builds the plane anew on each call; the rectangle functions keep one access for all their rows
// instead.
void GetRowRepeat(CRasterImage& image, int32_t x, int32_t y, int32_t count, uint8_t* buffer)
{
    CRepeatAccess(image).GetRow(x, y, count, buffer);
}

void PutRowRepeat(CRasterImage& image, int32_t x, int32_t y, int32_t count, uint8_t* buffer)
{
    CRepeatAccess(image).PutRow(x, y, count, buffer);
}

void FillRowRepeat(CRasterImage& image, int32_t x, int32_t y, int32_t count, uint32_t value)
{
    CRepeatAccess(image).FillRow(x, y, count, value);
}

int32_t GetRowRepeatFill(CRasterImage& image, int32_t x, int32_t y, int32_t count, uint8_t* buffer,
                         uint32_t fill)
{
    if (count <= 0)
        return 0;
    CRepeatAccess access(image);
    const int p = access.PixelBytes();
    // Clipping works on copies, because the unclipped x and count are still needed to size the
    // margins.
    int32_t cx = x;
    int32_t cc = count;
    access.Plane().ClipRow(cx, y, cc);
    // With nothing left, cx no longer marks a place in the buffer, so the whole row is filled and
    // the margin arithmetic is skipped.
    if (cc == 0) {
        FillPixels(buffer, count, p, fill);
        return 0;
    }
    // With x = -3, count = 10 and a clipped span of 5 pixels from 0, before is 3: three fill
    // pixels, five image pixels, then 10 - 3 - 5 = 2 more fill pixels.
    const int64_t before = int64_t{cx} - x;
    FillPixels(buffer, before, p, fill);
    access.GetRow(cx, y, cc, buffer + before * p);
    FillPixels(buffer + (before + cc) * p, count - before - cc, p, fill);
    return cc;
}

void PutRowRepeatClipped(CRasterImage& image, int32_t x, int32_t y, int32_t count, uint8_t* buffer)
{
    CRepeatAccess access(image);
    int32_t cx = x;
    int32_t cc = count;
    access.Plane().ClipRow(cx, y, cc);
    // The buffer holds the unclipped row, so the pixels cut off on the left are skipped in it.
    if (cc > 0)
        access.PutRow(cx, y, cc, buffer + (int64_t{cx} - x) * access.PixelBytes());
}

void GetRowRepeatClipped(CRasterImage& image, int32_t& x, int32_t y, int32_t& count, uint8_t* buffer)
{
    CRepeatAccess access(image);
    // Clips the caller's own x and count, which then tell where the pixels in the buffer belong:
    // its first pixel is the clipped x.
    access.Plane().ClipRow(x, y, count);
    if (count > 0)
        access.GetRow(x, y, count, buffer);
}

int GetPixelRepeat(CRasterImage& image, int32_t x, int32_t y, uint32_t& value)
{
    int64_t px = x;
    int64_t py = y;
    // Returns before value is touched, so a caller's value survives a miss.
    if (RepeatPlaneOf(image).Map(px, py) == RepeatOutside)
        return -1;
    image.GetPixel(value, int(px), int(py));
    return 0;
}

int PutPixelRepeat(CRasterImage& image, int32_t x, int32_t y, uint32_t value)
{
    int64_t px = x;
    int64_t py = y;
    if (RepeatPlaneOf(image).Map(px, py) == RepeatOutside)
        return -1;
    image.PutPixel(value, int(px), int(py));
    return 0;
}

int GetPixelRepeatRGB(CRasterImage& image, int32_t x, int32_t y, uint32_t& value)
{
    const int result = GetPixelRepeat(image, x, y, value);
    // Swaps only after a successful read; on -1 value still holds whatever the caller had there.
    if (result == 0 && image.GetBitsPerPixel() == 24)
        value = SwapRedBlue(value);
    return result;
}

int PutPixelRepeatRGB(CRasterImage& image, int32_t x, int32_t y, uint32_t value)
{
    return PutPixelRepeat(image, x, y, image.GetBitsPerPixel() == 24 ? SwapRedBlue(value) : value);
}

int32_t GetRectRepeat(CRasterImage& image, int32_t x, int32_t y, int32_t width, int32_t height,
                      uint8_t* buffer)
{
    CRepeatAccess access(image);
    // A negative width counts as 0 here, so the row pointers never step backwards.
    const int64_t rowBytes = int64_t{std::max(width, 0)} * access.PixelBytes();
    // r is 64-bit, so y + r cannot overflow near the top of the int32 range.
    for (int64_t r = 0; r < height; ++r)
        access.GetRow(x, y + r, width, buffer + r * rowBytes);
    // Added as unsigned, so a sum past the int32 range wraps instead of being signed overflow. A
    // negative height moves no rows but still enters the sum.
    return int32_t(uint32_t(y) + uint32_t(height));
}

int32_t PutRectRepeat(CRasterImage& image, int32_t x, int32_t y, int32_t width, int32_t height,
                      uint8_t* buffer)
{
    CRepeatAccess access(image);
    const int64_t rowBytes = int64_t{std::max(width, 0)} * access.PixelBytes();
    for (int64_t r = 0; r < height; ++r)
        access.PutRow(x, y + r, width, buffer + r * rowBytes);
    return int32_t(uint32_t(y) + uint32_t(height));
}

void GetRectRepeatClipped(CRasterImage& image, int32_t& x, int32_t& y, int32_t& width, int32_t& height,
                          uint8_t* buffer)
{
    CRepeatAccess access(image);
    // On an empty result ClipRect leaves the rectangle as it was, so the sizes are zeroed here; x
    // and y keep the caller's values.
    if (!access.Plane().ClipRect(x, y, width, height)) {
        width = 0;
        height = 0;
        return;
    }
    const int64_t rowBytes = int64_t{width} * access.PixelBytes();
    for (int64_t r = 0; r < height; ++r)
        access.GetRow(x, y + r, width, buffer + r * rowBytes);
}

void PutRectRepeatClipped(CRasterImage& image, int32_t x, int32_t y, int32_t width, int32_t height,
                          uint8_t* buffer)
{
    CRepeatAccess access(image);
    int32_t cx = x;
    int32_t cy = y;
    int32_t cw = width;
    int32_t ch = height;
    if (!access.Plane().ClipRect(cx, cy, cw, ch))
        return;
    const int p = access.PixelBytes();
    const int64_t rowBytes = int64_t{width} * p;
    // The stride is that of the unclipped width. For a 24-bit rectangle at x = -2, y = -1, 8 wide
    // and clipped to start at (0, 0), rowBytes is 24 and left is 6, so the first row written
    // starts at byte 1 x 24 + 6 = 30.
    const int64_t left = (int64_t{cx} - x) * p;
    for (int64_t r = cy; r < int64_t{cy} + ch; ++r)
        access.PutRow(cx, r, cw, buffer + (r - y) * rowBytes + left);
}

void GetRectRepeatFill(CRasterImage& image, int32_t x, int32_t y, int32_t width, int32_t height,
                       uint8_t* buffer, uint8_t fill)
{
    // Sizes of zero or less stop here, before they reach memset as size_t.
    if (width <= 0 || height <= 0)
        return;
    CRepeatAccess access(image);
    const int p = access.PixelBytes();
    const int64_t rowBytes = int64_t{width} * p;
    int32_t cx = x;
    int32_t cy = y;
    int32_t cw = width;
    int32_t ch = height;
    if (!access.Plane().ClipRect(cx, cy, cw, ch)) {
        std::memset(buffer, fill, size_t(rowBytes * height));
        return;
    }
    // The clipped part sits in a frame of four margins that together with it cover each buffer
    // byte once. At one byte per pixel, a row 10 wide from x = -2 with 5 pixels left from column 0
    // has left = 2 and right = 10 - 2 - 5 = 3.
    const int64_t above = int64_t{cy} - y;
    const int64_t below = height - above - ch;
    const int64_t left = (int64_t{cx} - x) * p;
    const int64_t right = rowBytes - left - int64_t{cw} * p;
    std::memset(buffer, fill, size_t(above * rowBytes));
    for (int64_t r = 0; r < ch; ++r) {
        uint8_t* row = buffer + (above + r) * rowBytes;
        std::memset(row, fill, size_t(left));
        access.GetRow(cx, int64_t{cy} + r, cw, row + left);
        std::memset(row + left + int64_t{cw} * p, fill, size_t(right));
    }
    std::memset(buffer + (above + ch) * rowBytes, fill, size_t(below * rowBytes));
}

void FillRectRepeat(CRasterImage& image, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t value)
{
    CRepeatAccess access(image);
    for (int64_t r = 0; r < height; ++r)
        access.FillRow(x, y + r, width, value);
}

void FillRectRepeatClipped(CRasterImage& image, int32_t x, int32_t y, int32_t width, int32_t height,
                           uint32_t value)
{
    CRepeatAccess access(image);
    // Clips the by-value parameters directly: with no buffer to index, the unclipped corner is not
    // needed again.
    if (!access.Plane().ClipRect(x, y, width, height))
        return;
    for (int64_t r = 0; r < height; ++r)
        access.FillRow(x, y + r, width, value);
}

} // namespace corvale
