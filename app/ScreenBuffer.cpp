/*
 * Works out padded bitmap sizes in 64 bits and enlarges a buffer that is never shrunk; old pixels
 * are not carried over, so they must be drawn again after a growth.
 */
#include "app/ScreenBuffer.h"

#include <climits>
#include <cmath>
#include <new>

namespace corvale {

uint64_t ScreenBufferBytes(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    // Five pixels take 15 bytes, and 4 x (18 / 4) gives a row of 16.
    return 4 * ((3 * uint64_t(width) + 3) / 4) * uint64_t(height);
}

uint64_t DisplayBufferBytes(int horzRes, int vertRes)
{
    return ScreenBufferBytes(horzRes + 64, vertRes + 64);
}

int32_t PixelsPerMetre(int dpi)
{
    return int32_t(std::floor(dpi * 1000 * 0.03937007874015748 + 0.5));
}

bool GrowScreenBuffer(std::unique_ptr<uint8_t[]>& bits, int& size, uint64_t bytes)
{
    if (bytes <= uint64_t(size > 0 ? size : 0) && bits)
        return true;
    if (bytes > uint64_t(INT_MAX))
        return false;
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[bytes]);
    if (!grown)
        return false;
    bits = std::move(grown);
    size = int(bytes);
    return true;
}

} // namespace corvale
