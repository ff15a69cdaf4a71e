// The textile repeat plane: how the 21 repeat modes place copies of a motif,
// and how a plane point maps back to a pixel of the motif. Pure geometry; the
// accessors that read and write images through it are in RepeatMap.h.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace corvale {

constexpr int32_t kRepeatModeCount = 21;

// The mode's name in the current language ("Normal", "Hor", ...); empty for a mode outside 0 to 20.
std::string RepeatModeName(int32_t mode);

// How a run of plane pixels going right from a mapped point runs through the image.
enum RepeatOrientation : int {
    RepeatAlongRow = 0,
    RepeatAlongRowReversed = 1,
    RepeatDownColumn = 2,
    RepeatUpColumn = 3,
    RepeatOutside = 4,
};

// Size of the repeat plane; modes 1 and 2 with repeat on tile endlessly and have none.
struct RepeatExtent {
    bool bBounded = true;
    int64_t nWidth = 0;
    int64_t nHeight = 0;
};

// The one rule for the plane's size, shared by the accessors, the compositor, the view and the navigator.
RepeatExtent RepeatPlaneExtent(int32_t width, int32_t height, int32_t mode, bool repeatOn);

// Shift of tile row k (mode 1, size = image width) or tile column k (mode 2, size = image height):
// trunc((numerator x size / denominator) x k + 0.5) in double, reduced into 0..size-1 so that huge
// shifts never overflow. A zero denominator or an empty size gives 0.
int64_t RepeatShift(int32_t numerator, int32_t denominator, int32_t size, int64_t k);

// A plane point mapped to the image, with the longest run of plane pixels going right from it that
// stays in one image row or column (or, when outside, that stays outside).
struct RepeatPiece {
    int nOrientation = RepeatOutside;
    int64_t nImageX = 0;
    int64_t nImageY = 0;
    int64_t nLength = 0;
};

constexpr int64_t kEndlessRun = std::numeric_limits<int64_t>::max();

class CRepeatPlane {
public:
    // repeatOn false, or mode 0, reads the motif alone.
    CRepeatPlane(int32_t width, int32_t height, int32_t mode, bool repeatOn, int32_t numerator,
                 int32_t denominator);

    int32_t Width() const { return m_nWidth; }
    int32_t Height() const { return m_nHeight; }
    RepeatExtent Extent() const { return m_extent; }

    // Orientation of (x, y); on 0 to 3 the pair becomes the image pixel. A point whose pixel would
    // lie beyond the image (rotating modes on a non-square motif) is outside.
    int Map(int64_t& x, int64_t& y) const;
    RepeatPiece MapPiece(int64_t x, int64_t y) const;
    // MapPiece(x, y) where the whole piece previous of row y ended: in the horizontal half drop every
    // piece after the first starts at column 0 of the same image row, which saves mapping its shift.
    RepeatPiece MapPieceAfter(const RepeatPiece& previous, int64_t x, int64_t y) const
    {
        if (m_nMode == 1 && previous.nOrientation == RepeatAlongRow)
            return RepeatPiece{RepeatAlongRow, 0, previous.nImageY, m_nWidth};
        return MapPiece(x, y);
    }

    // Clips the span (x, y, count) to the plane; count 0 when nothing is left (x then unchanged).
    void ClipRow(int32_t& x, int32_t y, int32_t& count) const;
    // Clips the rectangle to the plane; false (and nothing changed) when nothing is left.
    bool ClipRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const;

private:
    RepeatPiece MapCopy(int64_t x, int64_t y) const;

    int32_t m_nWidth;
    int32_t m_nHeight;
    int32_t m_nMode;
    int32_t m_nNumerator;
    int32_t m_nDenominator;
    RepeatExtent m_extent;
};

// Cuts the plane span (x, y, count) into pieces, each with its length cut to what is left of the span,
// and calls piece(const RepeatPiece&, int64_t pixelsDone) for each in order. Every piece is at least
// one pixel long, so the walk always ends.
template <class PieceFn>
void WalkRepeatSpan(const CRepeatPlane& plane, int64_t x, int64_t y, int64_t count, PieceFn&& piece)
{
    if (count <= 0)
        return;
    RepeatPiece next = plane.MapPiece(x, y);
    for (int64_t done = 0;;) {
        if (next.nLength >= count - done) {
            next.nLength = count - done;
            piece(static_cast<const RepeatPiece&>(next), done);
            return;
        }
        piece(static_cast<const RepeatPiece&>(next), done);
        done += next.nLength;
        next = plane.MapPieceAfter(next, x + done, y);
    }
}

} // namespace corvale
