/*
 * Keeps a rectangle of the image unpacked in a PixelWindow, so that repeated reads near one place
 * need no tile walk. CreatePixelWindow sizes and attaches the buffer, LoadPixelWindow fills it row
 * by row, and the two readers look there before the tiles. The image holds only a pointer to the
 * caller's window, which must outlive its use here.
 */
#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/RasterImage.h"

#include "resources/engine/EngineStrings.h"

namespace corvale {

namespace {

// 1 when (x, y) lies in the loaded window, with the value from its buffer.
bool ReadWindow(const PixelWindow& window, int bits, int x, int y, uint32_t& value)
{
    if (x < window.m_nLeft || x >= window.m_nRight || y < window.m_nTop || y >= window.m_nBottom)
        return false;
    const uint8_t* row = window.m_buffer.data() + size_t(y - window.m_nTop) * size_t(window.m_nStride);
    const size_t i = size_t(x - window.m_nLeft);
    if (bits == 24)
        value = uint32_t(row[3 * i]) | uint32_t(row[3 * i + 1]) << 8 | uint32_t(row[3 * i + 2]) << 16;
    else
        value = row[i];
    return true;
}

} // namespace

uint8_t* CRasterImage::CreatePixelWindow(int capacityWidth, int capacityHeight, PixelWindow* window)
{
    if (capacityWidth < 1 || capacityHeight < 1 || !window)
        throw IDS_FILE_BAD_DATA;
    window->m_nCapacityWidth = capacityWidth;
    window->m_nCapacityHeight = capacityHeight;
    // Rows of 24 bits are rounded up to four bytes: width 5 needs 15 and gets 16. At other depths,
    // 1 bit included, a pixel takes one byte.
    window->m_nStride = m_wBitsPerPixel == 24 ? int((3 * int64_t(capacityWidth) + 3) / 4 * 4) : capacityWidth;
    // Equal edges mark an empty window, which matches no coordinate.
    window->m_nLeft = window->m_nRight = window->m_nTop = window->m_nBottom = 0;
    window->m_buffer.assign(size_t(window->m_nStride) * size_t(capacityHeight) + 5, 0);
    m_pPixelWindow = window;
    return window->m_buffer.data();
}

void CRasterImage::LoadPixelWindow(const PixelRect& rectangle)
{
    if (!m_pPixelWindow)
        return;
    PixelWindow& window = *m_pPixelWindow;
    // The corners may come in either order; right and bottom are exclusive.
    int left = std::min(rectangle.left, rectangle.right);
    int right = std::max(rectangle.left, rectangle.right);
    int top = std::min(rectangle.top, rectangle.bottom);
    int bottom = std::max(rectangle.top, rectangle.bottom);
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_nWidth);
    bottom = std::min(bottom, m_nHeight);
    if (right <= left || bottom <= top) {
        window.m_nLeft = window.m_nRight = window.m_nTop = window.m_nBottom = 0;
        return;
    }
    // The buffer keeps the stride it was made with; at a deeper depth than then
    // a row of it holds fewer pixels.
    const int fits = std::min(window.m_nCapacityWidth, window.m_nStride / (m_wBitsPerPixel == 24 ? 3 : 1));
    // A window made 100 wide at 8 bits has stride 100 and so holds 33 pixels of 24 bits.
    right = int(std::min<int64_t>(right, int64_t(left) + fits));
    bottom = int(std::min<int64_t>(bottom, int64_t(top) + window.m_nCapacityHeight));
    // Recorded only once every row is in, so that a failed read leaves no window.
    window.m_nLeft = window.m_nRight = window.m_nTop = window.m_nBottom = 0;
    for (int y = top; y < bottom; ++y)
        GetRowSpan(window.m_buffer.data() + size_t(y - top) * size_t(window.m_nStride), y, left,
                   right - left);
    window.m_nLeft = left;
    window.m_nRight = right;
    window.m_nTop = top;
    window.m_nBottom = bottom;
}

// Returns 1 when the window supplied the value and 0 when the tiles did; a miss does not move the
// window.
int CRasterImage::GetPixelCached(uint32_t& value, int x, int y)
{
    if (m_pPixelWindow && ReadWindow(*m_pPixelWindow, m_wBitsPerPixel, x, y, value))
        return 1;
    GetPixel(value, x, y);
    return 0;
}

// Returns 1 for a hit, 2 for a hit after reloading, 0 when the tiles were read directly, and 3
// outside the image, with all bits of value set.
int CRasterImage::GetPixelWindowed(uint32_t& value, int x, int y)
{
    if (x < 0 || x >= m_nWidth || y < 0 || y >= m_nHeight) {
        value = 0xFFFFFFFF;
        return 3;
    }
    if (!m_pPixelWindow) {
        GetPixel(value, x, y);
        return 0;
    }
    if (ReadWindow(*m_pPixelWindow, m_wBitsPerPixel, x, y, value))
        return 1;
    const int w = m_pPixelWindow->m_nCapacityWidth;
    const int h = m_pPixelWindow->m_nCapacityHeight;
    // Centres the window on the pixel, for further reads around it. A capacity of 1 halves to 0
    // and gives an empty rectangle, which the final GetPixel covers.
    LoadPixelWindow(PixelRect{x - w / 2, y - h / 2, x + w / 2, y + h / 2});
    if (ReadWindow(*m_pPixelWindow, m_wBitsPerPixel, x, y, value))
        return 2;
    GetPixel(value, x, y);
    return 0;
}

} // namespace corvale
