// Scroll steps of a view: lines, pages, thumb and edges, clamped to the plane or wrapped with the
// periods counted in a shifted repeat; how far the window's contents move.
#include <gtest/gtest.h>

#include "app/ViewScroll.h"

namespace corvale {
namespace {

TEST(ViewScroll, LinesAndPages)
{
    struct Case {
        int32_t zoom;
        int64_t client, plane, line, page;
    } cases[] = {
        {1, 400, 1000, 1, 250}, // 400 < 1000 / 3 is false: a quarter of the plane
        {1, 300, 1000, 1, 225}, // 300 < 333: three quarters of the window
        {-4, 100, 10000, 4, 300},
        {2, 400, 1000, 1, 150},
        {1, 10, 2, 1, 1}, // never below one
    };
    for (const Case& c : cases) {
        const ScrollAxis axis{c.zoom, c.client, c.plane, false};
        EXPECT_EQ(ScrollLine(axis), c.line) << c.zoom << " " << c.client;
        EXPECT_EQ(ScrollPage(axis), c.page) << c.zoom << " " << c.client;
    }
}

TEST(ViewScroll, StepsClampedOrWrapped)
{
    struct Case {
        bool shifted;
        int32_t zoom;
        int code;
        int64_t from, thumb;
        int64_t to, wrap, shift;
    } cases[] = {
        {false, 1, SB_LINERIGHT, 999, 0, 999, 0, 0},   // stays at the last column
        {true, 1, SB_LINERIGHT, 999, 0, 0, 1, -1},     // wraps to 0, one period more
        {true, 1, SB_LINELEFT, 0, 0, 999, -1, 1},      // and back
        {false, 1, SB_LINELEFT, 0, 0, 0, 0, 0},
        {false, -4, SB_LINERIGHT, 100, 0, 104, 0, -1}, // one screen pixel is 4 image pixels
        {false, 2, SB_LINERIGHT, 100, 0, 101, 0, -2},
        {false, 1, SB_PAGERIGHT, 900, 0, 999, 0, -99},
        {false, 1, SB_PAGELEFT, 300, 0, 50, 0, 250},
        {false, 1, SB_THUMBTRACK, 10, 5000, 999, 0, -989},
        {true, 1, SB_THUMBTRACK, 10, 3500, 500, 3, -3490}, // three periods at once, counted whole
        {true, 1, SB_THUMBPOSITION, 10, -2500, 500, -3, 2510},
        {false, 1, SB_LEFT, 700, 0, 0, 0, 700},
        {false, 1, SB_RIGHT, 7, 0, 999, 0, -992},
        {false, 1, 42, 7, 0, 7, 0, 0},
    };
    for (const Case& c : cases) {
        const ScrollAxis axis{c.zoom, 400, 1000, c.shifted};
        const ScrollStep step = ComputeScroll(axis, c.code, c.from, c.thumb);
        EXPECT_TRUE(step.bMoves);
        EXPECT_EQ(step.nPosition, c.to) << c.code << " from " << c.from;
        EXPECT_EQ(step.nWrap, c.wrap) << c.code << " from " << c.from;
        EXPECT_EQ(step.nShift, c.shift) << c.code << " from " << c.from;
    }
    EXPECT_FALSE(ComputeScroll({1, 400, 1000, false}, SB_ENDSCROLL, 5, 0).bMoves);
    EXPECT_FALSE(ComputeScroll({1, 0, 0, false}, SB_LINERIGHT, 0, 0).bMoves) << "no plane, no division";
}

} // namespace
} // namespace corvale
