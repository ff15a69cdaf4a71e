// The repeat plane's geometry against an independent model: mapping, pieces, extent, shift, clipping.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "engine/RepeatPlane.h"
#include "repeat_reference.h"

namespace corvale {
namespace {

namespace ref = repeat_reference;

// Checks CRepeatPlane two ways: against ref::Map, which works out the image pixel of a single
// plane point, and against tables of hand-worked numbers. Map is compared point by point; MapPiece
// and WalkRepeatSpan return runs, which Along expands into pixels so that each can be set beside
// the model. RepeatShift, RepeatPlaneExtent and the clip calls are tested on their own. Each test
// builds its planes from a motif size, a mode, an on flag and a shift ratio num/den, and the tests
// share no state.
struct Geometry {
    int32_t width;
    int32_t height;
    int32_t num;
    int32_t den;
};

// Where the plane pixel x + i of a piece lies in the image.
ref::Pixel Along(const RepeatPiece& piece, int64_t i)
{
    // The default branch is the upward column, so a RepeatOutside piece would be read as one too.
    // Callers test for RepeatOutside first. An upward piece starting at (0, 9) gives (0, 6) for i
    // = 3.
    switch (piece.nOrientation) {
    case RepeatAlongRow:
        return {piece.nImageX + i, piece.nImageY};
    case RepeatAlongRowReversed:
        return {piece.nImageX - i, piece.nImageY};
    case RepeatDownColumn:
        return {piece.nImageX, piece.nImageY + i};
    default:
        return {piece.nImageX, piece.nImageY - i};
    }
}

// Half-open bounds: in a 5 x 5 image column 4 is inside and column 5 is not, which is where a
// piece may rightly end.
bool InImage(const ref::Pixel& p, const Geometry& g)
{
    return p.first >= 0 && p.first < g.width && p.second >= 0 && p.second < g.height;
}

// Every point of a window reaching well beyond the plane, every mode, on and off: Map agrees with the
// model, each piece is what the model shows pixel by pixel, and no piece inside
// the image could have gone on.
TEST(RepeatPlane, MapsEveryModeLikeTheModel)
{
    // Non-square motifs matter because a quarter-turned copy does not fill its cell and leaves
    // points that show nothing. The ratios give exact, rounded and oversized shifts: 5/4 of width
    // 3 is 3.75, rounded to 4 and reduced to 1.
    const Geometry geometries[] = {
        {5, 5, 1, 1}, {4, 6, 1, 2}, {7, 3, 1, 3}, {1, 1, 1, 1}, {6, 4, 2, 3}, {3, 8, 5, 4},
    };
    for (const Geometry& g : geometries) {
        // Modes -1, 21 and 22 lie outside the known range and must behave like mode 0, showing the
        // motif alone.
        for (int mode = -1; mode <= 22; ++mode) {
            for (bool on : {false, true}) {
                const CRepeatPlane plane(g.width, g.height, mode, on, g.num, g.den);
                // For height 5 this runs from -12 to 16. No bounded layout is more than two cells
                // high, so there are outside rows on both sides.
                for (int64_t y = -2 * g.height - 2; y < 3 * g.height + 2; ++y) {
                    for (int64_t x = -2 * g.width - 2; x < 3 * g.width + 2; ++x) {
                        // A lambda, so the text is put together only when an assertion fails and
                        // not for each point.
                        auto where = [&] {
                            return ::testing::Message() << g.width << "x" << g.height << " mode " << mode
                                                        << " on " << on << " at " << x << "," << y;
                        };
                        const auto expected = ref::Map(mode, on, g.width, g.height, g.num, g.den, x, y);
                        // Map overwrites its arguments with the image pixel, so it gets copies and
                        // the loop variables stay intact.
                        int64_t mx = x;
                        int64_t my = y;
                        const int o = plane.Map(mx, my);
                        // Both sides must agree on inside or outside before the optional is
                        // dereferenced below.
                        ASSERT_EQ(o == RepeatOutside, !expected.has_value()) << where();
                        if (expected) {
                            ASSERT_EQ(ref::Pixel(mx, my), *expected) << where();
                        } else {
                            // A point outside the plane must come back with its coordinates
                            // unchanged.
                            ASSERT_EQ(ref::Pixel(mx, my), ref::Pixel(x, y)) << where();
                        }

                        const RepeatPiece piece = plane.MapPiece(x, y);
                        ASSERT_GE(piece.nLength, 1) << where();
                        // An endless run cannot be checked to its end, so the comparison stops
                        // after 4 * width + 4 pixels, 24 for width 5.
                        const int64_t probe = std::min<int64_t>(piece.nLength, 4 * g.width + 4);
                        for (int64_t i = 0; i < probe; ++i) {
                            const auto at = ref::Map(mode, on, g.width, g.height, g.num, g.den, x + i, y);
                            // Outside pieces are checked as well: the model must show nothing
                            // along their whole probed length.
                            if (piece.nOrientation == RepeatOutside) {
                                ASSERT_FALSE(at.has_value()) << where() << " i " << i;
                            } else {
                                ASSERT_TRUE(at.has_value()) << where() << " i " << i;
                                ASSERT_EQ(*at, Along(piece, i)) << where() << " i " << i;
                            }
                        }
                        // An endless run has no pixel after it, so the check for an early end does
                        // not apply.
                        if (piece.nLength == kEndlessRun)
                            continue;
                        const auto next =
                            ref::Map(mode, on, g.width, g.height, g.num, g.den, x + piece.nLength, y);
                        // Outside pieces are exempt from this check, so a gap may be reported in
                        // several pieces.
                        if (piece.nOrientation != RepeatOutside) {
                            // This is the pixel one past the end. A piece from image column 2 with
                            // length 3 continues at column 5, which a 5-wide image does not have,
                            // so ending there is right.
                            const ref::Pixel cont = Along(piece, piece.nLength);
                            ASSERT_FALSE(next && InImage(cont, g) && *next == cont)
                                << where() << " piece ends early";
                        }
                    }
                }
            }
        }
    }
}

// The expected values are worked out by hand and do not use the model, so an error common to model
// and plane would still show. In the first case y = 50 is tile row 1, shifted by 50, and x = 0 -
// 50 wraps to 50. For y = -1 the tile row is -1, the shift is -50, and the image row is -1 + 50 =
// 49.
TEST(RepeatPlane, ExamplesOfTheHalfDropAndMirrorModes)
{
    // The first fields describe the plane and the point asked for; orientation, mx and my are what
    // Map must return.
    struct Case {
        int mode;
        int32_t w, h, num, den;
        int64_t x, y;
        int orientation;
        int64_t mx, my;
    } cases[] = {
        {1, 100, 50, 1, 2, 0, 50, RepeatAlongRow, 50, 0},
        {1, 100, 50, 1, 2, 0, -1, RepeatAlongRow, 50, 49},
        {1, 100, 50, 1, 2, 250, 10, RepeatAlongRow, 50, 10},
        {1, 100, 50, 1, 3, 33, 50, RepeatAlongRow, 0, 0},  // row 1 shifted by 33
        {1, 100, 50, 1, 3, 67, 100, RepeatAlongRow, 0, 0}, // row 2 by 67, not 66
        {2, 50, 100, 1, 3, 50, 33, RepeatAlongRow, 0, 0},
        {6, 10, 10, 1, 1, 0, 10, RepeatUpColumn, 0, 9},
        {3, 10, 10, 1, 1, 0, 12, RepeatAlongRow, 0, 7},
        {3, 10, 10, 1, 1, 10, 2, RepeatAlongRowReversed, 9, 2},
        {1, 100, 50, 1, 0, 0, 50, RepeatAlongRow, 0, 0}, // no shift without a denominator
        {2, 100, 50, 7, 0, -1, 3, RepeatAlongRow, 99, 3},
        {1, 0, 50, 1, 1, 0, 0, RepeatOutside, 0, 0}, // empty images map nothing
        {3, 10, 0, 1, 1, 0, 0, RepeatOutside, 0, 0},
    };
    for (const Case& c : cases) {
        // The checks below carry no message of their own, so the trace names the failing case.
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " at " << c.x << "," << c.y);
        const CRepeatPlane plane(c.w, c.h, c.mode, true, c.num, c.den);
        int64_t x = c.x;
        int64_t y = c.y;
        EXPECT_EQ(plane.Map(x, y), c.orientation);
        // For RepeatOutside the mx and my in the table are fillers and are not compared.
        if (c.orientation != RepeatOutside) {
            EXPECT_EQ(x, c.mx);
            EXPECT_EQ(y, c.my);
        }
    }
    // A ten-pixel span from (0, 10) in mode 6 goes up image column 0 in one piece.
    const RepeatPiece piece = CRepeatPlane(10, 10, 6, true, 1, 1).MapPiece(0, 10);
    // The piece covers the whole turned cell, from image pixel (0, 9) up to (0, 0).
    EXPECT_EQ(piece.nOrientation, RepeatUpColumn);
    EXPECT_EQ(piece.nLength, 10);
}

// Coordinates at the ends of the 32-bit range and shifts far beyond it, against exact integers.
TEST(RepeatPlane, HugeCoordinatesAndShiftsStayExact)
{
    // Tile rows of negative coordinates must be rounded down, not towards zero. With height 7, y =
    // INT32_MIN lies in tile row -306783379, at image row 5.
    const int64_t coords[] = {INT32_MIN, INT32_MIN + 1, -1000003, -1, 0, 1, 999983, INT32_MAX - 1, INT32_MAX};
    const Geometry geometries[] = {{1, 1, 1, 1}, {3, 7, 1, 3}, {1000, 999, 5, 7}, {65536, 3, 1, 2}};
    for (const Geometry& g : geometries) {
        // Only modes 1 and 2 repeat without end, so only they show a pixel at coordinates this far
        // out.
        for (int mode : {1, 2}) {
            const CRepeatPlane plane(g.width, g.height, mode, true, g.num, g.den);
            for (int64_t x : coords) {
                for (int64_t y : coords) {
                    int64_t mx = x;
                    int64_t my = y;
                    // These modes move copies but never turn or flip them, so the orientation is
                    // the same at each point.
                    ASSERT_EQ(plane.Map(mx, my), RepeatAlongRow);
                    EXPECT_EQ(ref::Pixel(mx, my),
                              *ref::Map(mode, true, g.width, g.height, g.num, g.den, x, y))
                        << "mode " << mode << " " << g.width << "x" << g.height << " at " << x << "," << y;
                }
            }
        }
    }
    // A shift that overflows every integer type is still reduced into the width.
    for (int64_t k : {int64_t{1}, int64_t{INT32_MAX}, int64_t{1} << 40}) {
        // Only the range is checked here. For k = 2^40 the unreduced shift is near 2^81, well past
        // 64 bits.
        const int64_t s = RepeatShift(INT32_MAX, 1, 999, k);
        EXPECT_GE(s, 0);
        EXPECT_LT(s, 999);
    }
    // The rounding is done once on the total: 2 * 100 / 3 is 66.67 and becomes 67, whereas
    // doubling a rounded 33 would give 66.
    EXPECT_EQ(RepeatShift(1, 3, 100, 2), 67);
    EXPECT_EQ(RepeatShift(1, 0, 100, 5), 0);
    EXPECT_EQ(RepeatShift(-1, 2, 100, 1), 51); // trunc(-49.5) = -49, reduced into the width
}

// Walking a span gives every plane pixel in order, each where the model shows it, in pieces that keep
// their image row or column: every mode, spans crossing many copies, far out and negative, every kind of
// shift (none, exact, rounded, negative, beyond the width).
TEST(RepeatPlane, WalkedSpansMatchTheModelPixelByPixel)
{
    const Geometry geometries[] = {{5, 3, 1, 2}, {7, 7, 1, 3}, {6, 4, -2, 5}, {9, 5, 17, 4}, {4, 6, 0, 0},
                                   {1, 1, 1, 1}};
    // The origin just below INT32_MAX makes even the shortest span, 11 pixels, cross the 32-bit
    // limit; 2^40 starts beyond it.
    const int64_t origins[] = {-1000003, -13, -1, 0, 2, 999983, int64_t{INT32_MAX} - 5, int64_t{1} << 40};
    for (const Geometry& g : geometries) {
        for (int mode = 0; mode < kRepeatModeCount; ++mode) {
            const CRepeatPlane plane(g.width, g.height, mode, true, g.num, g.den);
            for (int64_t x : origins) {
                for (int64_t y : origins) {
                    // More than six motif widths, so the endless modes cross several copies and
                    // the bounded ones run off the plane.
                    const int64_t count = 6 * g.width + 5;
                    int64_t expectedDone = 0;
                    // A failed ASSERT in here leaves only the callback, not the test. expectedDone
                    // is then not advanced, so the total checked after the walk falls short as
                    // well.
                    WalkRepeatSpan(plane, x, y, count, [&](const RepeatPiece& piece, int64_t done) {
                        auto where = [&] {
                            return ::testing::Message() << g.width << "x" << g.height << " " << g.num << "/"
                                                        << g.den << " mode " << mode << " at " << x << ","
                                                        << y << " done " << done;
                        };
                        // done must equal the sum of the earlier lengths, which rules out gaps,
                        // overlaps and pieces out of order.
                        ASSERT_EQ(done, expectedDone) << where();
                        ASSERT_GE(piece.nLength, 1) << where();
                        // The last piece has to be cut to the span, even where the run itself goes
                        // on.
                        ASSERT_LE(done + piece.nLength, count) << where();
                        for (int64_t i = 0; i < piece.nLength; ++i) {
                            const auto at = ref::Map(mode, true, g.width, g.height, g.num, g.den, x + done + i, y);
                            if (piece.nOrientation == RepeatOutside)
                                ASSERT_FALSE(at.has_value()) << where() << " i " << i;
                            else
                                ASSERT_EQ(at, std::optional(Along(piece, i))) << where() << " i " << i;
                        }
                        expectedDone = done + piece.nLength;
                    });
                    // Catches a walk that stops early, which the checks inside the callback cannot
                    // see.
                    ASSERT_EQ(expectedDone, count) << "mode " << mode << " at " << x << "," << y;
                }
            }
        }
    }
}

// The shift as documented, reduced by the floating remainder, which is exact for any integral double:
// the integer remainder must give the same for every shift, below 2^62 and beyond.
TEST(RepeatPlane, ShiftIsTheDocumentedRoundingReducedExactly)
{
    const int32_t sizes[] = {1, 3, 999, 60000, 65536, INT32_MAX};
    const std::pair<int32_t, int32_t> ratios[] = {{1, 2}, {1, 3}, {2, 7}, {-1, 2}, {-5, 3}, {INT32_MAX, 1},
                                                   {INT32_MIN, 3}, {1, INT32_MAX}, {7, -4}};
    // From 2^53 on a double cannot hold each integer: 2^53 + 1 becomes 2^53 in the expected value,
    // and RepeatShift has to match that rounding too.
    const int64_t ks[] = {0, 1, 2, 3, 1001, int64_t{1} << 31, (int64_t{1} << 40) + 3, (int64_t{1} << 53) + 1,
                          int64_t{1} << 62, INT64_MAX};
    for (int32_t size : sizes) {
        for (const auto& [num, den] : ratios) {
            for (int64_t k : ks) {
                // The order of operations is part of the expected result: dividing before
                // multiplying by k rounds differently from the reverse on large values.
                const double shift = std::trunc(double(num) * double(size) / double(den) * double(k) + 0.5);
                // fmod keeps the sign of the shift. For -1/2 of 3 and k = 1 the shift is
                // trunc(-1.5 + 0.5) = -1, and adding the size gives 2.
                double expected = std::fmod(shift, double(size));
                if (expected < 0)
                    expected += double(size);
                EXPECT_EQ(RepeatShift(num, den, size, k), int64_t(expected))
                    << num << "/" << den << " of " << size << " row " << k;
            }
        }
    }
}

TEST(RepeatPlane, ExtentFollowsModeAndFlag)
{
    // The motif is 10 x 6. Modes 3 and 4 double both sides, 5 and 12 the height, 13 and 20 the
    // width; a mode out of range or switched off leaves the motif size.
    struct Case {
        int mode;
        bool on;
        bool bounded;
        int64_t w, h;
    } cases[] = {
        {0, true, true, 10, 6},  {1, true, false, 0, 0},  {2, true, false, 0, 0},  {1, false, true, 10, 6},
        {3, true, true, 20, 12}, {4, true, true, 20, 12}, {5, true, true, 10, 12}, {12, true, true, 10, 12},
        {13, true, true, 20, 6}, {20, true, true, 20, 6}, {3, false, true, 10, 6}, {21, true, true, 10, 6},
        {-1, true, true, 10, 6},
    };
    for (const Case& c : cases) {
        const RepeatExtent e = RepeatPlaneExtent(10, 6, c.mode, c.on);
        EXPECT_EQ(e.bBounded, c.bounded) << c.mode;
        // An endless plane has no size to compare, so the zeros in its rows are fillers.
        if (c.bounded) {
            EXPECT_EQ(e.nWidth, c.w) << c.mode;
            EXPECT_EQ(e.nHeight, c.h) << c.mode;
        }
    }
    // The plane of a motif near the 32-bit limit does not wrap.
    EXPECT_EQ(RepeatPlaneExtent(INT32_MAX, 5, 3, true).nWidth, int64_t{INT32_MAX} * 2);
}

TEST(RepeatPlane, ClipsSpansAndRectangles)
{
    // mode 3 on a 10 x 6 motif: plane 20 x 12.
    const CRepeatPlane mirror(10, 6, 3, true, 1, 1);
    // cx and cc are the start and count after clipping. A span with nothing left keeps its x and
    // gets count 0, as does one with a negative count. The last row needs an end computed in more
    // than 32 bits, since INT32_MAX + INT32_MAX would wrap.
    struct Span {
        int32_t x, y, count;
        int32_t cx, cc;
    } spans[] = {
        {0, 0, 20, 0, 20},
        {-5, 3, 10, 0, 5},
        {-5, 3, 5, -5, 0},
        {15, 11, 10, 15, 5},
        {20, 0, 5, 20, 0},
        {0, -1, 5, 0, 0},
        {0, 12, 5, 0, 0},
        {3, 2, 0, 3, 0},
        {3, 2, -4, 3, 0},
        {-3, 0, 100, 0, 20},
        {INT32_MIN, 0, INT32_MAX, INT32_MIN, 0},
        {INT32_MAX, 0, INT32_MAX, INT32_MAX, 0},
    };
    for (const Span& s : spans) {
        // ClipRow changes x and count in place, so the table row is copied and stays usable for
        // the messages.
        int32_t x = s.x;
        int32_t count = s.count;
        mirror.ClipRow(x, s.y, count);
        EXPECT_EQ(x, s.cx) << s.x << "," << s.y << "," << s.count;
        EXPECT_EQ(count, s.cc) << s.x << "," << s.y << "," << s.count;
    }
    // With repeat off the motif alone is the plane, whatever the mode.
    int32_t x = 8;
    int32_t count = 10;
    // The motif is 10 wide here, not 20, so 2 pixels remain from x = 8.
    CRepeatPlane(10, 6, 3, false, 1, 1).ClipRow(x, 0, count);
    EXPECT_EQ(count, 2);

    // Columns -4 to 25 are cut to 0 to 19, and rows 10 to 14 to the last two, 10 and 11.
    int32_t rx = -4, ry = 10, rw = 30, rh = 5;
    EXPECT_TRUE(mirror.ClipRect(rx, ry, rw, rh));
    EXPECT_EQ(std::vector<int32_t>({rx, ry, rw, rh}), std::vector<int32_t>({0, 10, 20, 2}));
    // The rectangle starts exactly at the right edge, so nothing is left. ClipRect returns false
    // and must leave all four values as they were.
    rx = 20, ry = 0, rw = 3, rh = 3;
    EXPECT_FALSE(mirror.ClipRect(rx, ry, rw, rh));
    EXPECT_EQ(std::vector<int32_t>({rx, ry, rw, rh}), std::vector<int32_t>({20, 0, 3, 3}));

    // Endless modes clip nothing, but an empty rectangle is still empty.
    for (int mode : {1, 2}) {
        const CRepeatPlane endless(10, 6, mode, true, 1, 2);
        // The zero width alone makes the first call fail; with ew = 5000 the same far-off position
        // is accepted unchanged.
        int32_t ex = -1000, ey = INT32_MIN, ew = 0, eh = 7;
        EXPECT_FALSE(endless.ClipRect(ex, ey, ew, eh));
        ew = 5000;
        EXPECT_TRUE(endless.ClipRect(ex, ey, ew, eh));
        EXPECT_EQ(std::vector<int32_t>({ex, ey, ew, eh}), std::vector<int32_t>({-1000, INT32_MIN, 5000, 7}));
        int32_t sx = -77, sc = 1000;
        endless.ClipRow(sx, -5, sc);
        EXPECT_EQ(sx, -77);
        EXPECT_EQ(sc, 1000);
    }
}

} // namespace
} // namespace corvale
