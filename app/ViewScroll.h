// One step of a view's scroll bar: the new position from the scroll code, clamped to the plane or,
// in a shifted repeat, wrapped into one period with the periods counted; and how far the window's
// contents move. Positions are plane points at the window's centre, 64-bit.
#pragma once

#include <cstdint>

namespace corvale {

// The scroll codes of the window system's scroll messages.
enum ScrollCode : int {
    SB_LINELEFT = 0,
    SB_LINERIGHT = 1,
    SB_PAGELEFT = 2,
    SB_PAGERIGHT = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_LEFT = 6,
    SB_RIGHT = 7,
    SB_ENDSCROLL = 8,
    SB_LINEUP = SB_LINELEFT,
    SB_LINEDOWN = SB_LINERIGHT,
    SB_PAGEUP = SB_PAGELEFT,
    SB_PAGEDOWN = SB_PAGERIGHT,
    SB_TOP = SB_LEFT,
    SB_BOTTOM = SB_RIGHT,
};

struct ScrollAxis {
    int32_t nZoom = 1;
    int64_t nClient = 0; // client extent in screen pixels
    int64_t nPlane = 0;  // the plane's extent W' (H'); for a shifted repeat the motif's
    bool bShifted = false;
};

struct ScrollStep {
    bool bMoves = false;   // false: nothing happens at all
    int64_t nPosition = 0; // the new position, inside 0 .. plane - 1
    int64_t nWrap = 0;     // periods to add to the wrap counter
    int64_t nShift = 0;    // screen pixels the contents move (positive: right or down)
};

// Screen pixels of one line and image pixels of one page.
int64_t ScrollLine(const ScrollAxis& axis);
int64_t ScrollPage(const ScrollAxis& axis);

// The step of code from position (position argument for the thumb codes); a line code moves
// that many lines at once.
ScrollStep ComputeScroll(const ScrollAxis& axis, int code, int64_t position, int64_t thumb, int64_t lines = 1);

// Lines of one wheel turn of angleDelta (120 a notch): textLines lines of text of a desktop
// program, each kWheelTextLine screen pixels high, at least one line.
inline constexpr int kWheelTextLine = 20;
int64_t WheelLines(int zoom, int angleDelta, int textLines);

} // namespace corvale
