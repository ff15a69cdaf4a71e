// Sizes of the screen buffer, the 24-bit bottom-up bitmap views compose into.
// The frame sizes it for the display; a view that needs more (a window larger
// than the display, a second monitor, a high-density screen) grows it before
// composing, so a composition never needs more than the buffer holds.
#pragma once

#include <cstdint>
#include <memory>

namespace corvale {

// Bytes of width x height 24-bit pixels with rows padded to 4 bytes, in 64 bits:
// 4 x floor((3 x width + 3) / 4) x height; 0 for an empty size.
uint64_t ScreenBufferBytes(int width, int height);
// The frame's buffer for a display of horzRes x vertRes device pixels:
// (horzRes + 64) x (vertRes + 64) pixels, 4 x floor((3 x horzRes + 195) / 4) x (vertRes + 64) bytes.
uint64_t DisplayBufferBytes(int horzRes, int vertRes);
// A resolution in dots per inch as the bitmap header's pixels per metre.
int32_t PixelsPerMetre(int dpi);

// Makes bits hold at least the given bytes (size records what it holds); a
// buffer already large enough stays. False, with the old buffer kept, when the
// size cannot be had (memory, or beyond the 32-bit size field).
bool GrowScreenBuffer(std::unique_ptr<uint8_t[]>& bits, int& size, uint64_t bytes);

} // namespace corvale
