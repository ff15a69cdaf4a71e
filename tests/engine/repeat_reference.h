// An independent model of the repeat plane for the tests: every copy of the motif is built from
// generic flips and rotations of its cell, the half-drop shifts from exact integer arithmetic.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace repeat_reference {

using Pixel = std::pair<int64_t, int64_t>;

inline int64_t FloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

inline int64_t FloorMod(int64_t a, int64_t b)
{
    return a - FloorDiv(a, b) * b;
}

// Shift of tile row k (negative rows shift the other way), rounded half up, exactly; only for
// positive shift ratios.
inline int64_t ExactShift(int64_t num, int64_t den, int64_t size, int64_t k)
{
    if (den == 0)
        return 0;
    const __int128 twice = __int128(2) * num * size * (k < 0 ? -k : k) + den;
    const int64_t s = int64_t((twice / (2 * den)) % size);
    return k < 0 ? -s : s;
}

// A copy of the motif in a cell of w x h plane pixels, as a map from the cell point (u, v) to a point
// of the motif (the image pixel only when it lies inside w x h).
enum class Copy {
    Id,
    FlipLR,
    FlipTB,
    Rot180,
    RotCW,
    RotCCW,
    FlipTBRotCW,
    FlipTBRotCCW,
    FlipLRRotCW,
    FlipLRRotCCW
};

inline Pixel ApplyCopy(Copy c, int64_t u, int64_t v, int64_t w, int64_t h)
{
    auto rotCW = [&](int64_t a, int64_t b) { return Pixel{b, w - 1 - a}; };
    auto rotCCW = [&](int64_t a, int64_t b) { return Pixel{h - 1 - b, a}; };
    switch (c) {
    case Copy::Id:
        return {u, v};
    case Copy::FlipLR:
        return {w - 1 - u, v};
    case Copy::FlipTB:
        return {u, h - 1 - v};
    case Copy::Rot180:
        return {w - 1 - u, h - 1 - v};
    case Copy::RotCW:
        return rotCW(u, v);
    case Copy::RotCCW:
        return rotCCW(u, v);
    case Copy::FlipTBRotCW:
        return rotCW(u, h - 1 - v);
    case Copy::FlipTBRotCCW:
        return rotCCW(u, h - 1 - v);
    case Copy::FlipLRRotCW:
        return rotCW(w - 1 - u, v);
    case Copy::FlipLRRotCCW:
        return rotCCW(w - 1 - u, v);
    }
    return {u, v};
}

struct Layout {
    int cellsAcross;
    int cellsDown;
    Copy cells[4]; // row-major
};

// The copies of modes 3 to 20 as their names describe them.
inline Layout LayoutOf(int mode)
{
    using C = Copy;
    switch (mode) {
    case 3:
        return {2, 2, {C::Id, C::FlipLR, C::FlipTB, C::Rot180}};
    case 4:
        return {2, 2, {C::Id, C::RotCW, C::RotCCW, C::Rot180}};
    case 5:
        return {1, 2, {C::Id, C::Id}};
    case 6:
        return {1, 2, {C::Id, C::RotCW}};
    case 7:
        return {1, 2, {C::Id, C::Rot180}};
    case 8:
        return {1, 2, {C::Id, C::RotCCW}};
    case 9:
        return {1, 2, {C::Id, C::FlipTB}};
    case 10:
        return {1, 2, {C::Id, C::FlipTBRotCW}};
    case 11:
        return {1, 2, {C::Id, C::FlipLR}};
    case 12:
        return {1, 2, {C::Id, C::FlipTBRotCCW}};
    case 13:
        return {2, 1, {C::Id, C::Id}};
    case 14:
        return {2, 1, {C::Id, C::RotCW}};
    case 15:
        return {2, 1, {C::Id, C::Rot180}};
    case 16:
        return {2, 1, {C::Id, C::RotCCW}};
    case 17:
        return {2, 1, {C::Id, C::FlipLR}};
    case 18:
        return {2, 1, {C::Id, C::FlipLRRotCW}};
    case 19:
        return {2, 1, {C::Id, C::FlipTB}};
    case 20:
        return {2, 1, {C::Id, C::FlipLRRotCCW}};
    }
    return {1, 1, {C::Id}};
}

// The plane's width and height, or nothing for the endless modes.
inline std::optional<Pixel> Extent(int mode, bool on, int64_t w, int64_t h)
{
    const int m = on ? mode : 0;
    if (m == 1 || m == 2)
        return std::nullopt;
    const Layout layout = LayoutOf(m >= 3 && m <= 20 ? m : 0);
    return Pixel{layout.cellsAcross * w, layout.cellsDown * h};
}

// The image pixel shown at plane point (x, y), or nothing.
inline std::optional<Pixel> Map(int mode, bool on, int64_t w, int64_t h, int64_t num, int64_t den, int64_t x,
                                int64_t y)
{
    if (w <= 0 || h <= 0)
        return std::nullopt;
    if (x >= 0 && x < w && y >= 0 && y < h)
        return Pixel{x, y};
    const int m = on ? mode : 0;
    if (m == 1) {
        const int64_t k = FloorDiv(y, h);
        return Pixel{FloorMod(x - ExactShift(num, den, w, k), w), y - k * h};
    }
    if (m == 2) {
        const int64_t k = FloorDiv(x, w);
        return Pixel{x - k * w, FloorMod(y - ExactShift(num, den, h, k), h)};
    }
    if (m < 3 || m > 20)
        return std::nullopt;
    const Layout layout = LayoutOf(m);
    if (x < 0 || y < 0 || x >= layout.cellsAcross * w || y >= layout.cellsDown * h)
        return std::nullopt;
    const int64_t cx = x / w;
    const int64_t cy = y / h;
    const Pixel p = ApplyCopy(layout.cells[cy * layout.cellsAcross + cx], x - cx * w, y - cy * h, w, h);
    if (p.first < 0 || p.first >= w || p.second < 0 || p.second >= h)
        return std::nullopt;
    return p;
}

} // namespace repeat_reference
