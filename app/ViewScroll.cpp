/*
 * Turns one scroll code into one step along one axis. ComputeScroll picks the next position from
 * line and page sizes that depend on the zoom, then derives the pixel shift and the periods passed
 * from that same position. Nothing is stored, so the caller has to apply position, wrap and shift
 * together.
 */
#include "app/ViewScroll.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/ViewGeometry.h"

namespace corvale {

namespace {

// Rounds down where C++ division truncates toward zero: -1 by 100 gives -1, not 0. b must not be
// zero.
int64_t FloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

int64_t ScrollLine(const ScrollAxis& axis)
{
    return axis.nZoom <= 0 ? -int64_t(axis.nZoom) : 1;
}

int64_t ScrollPage(const ScrollAxis& axis)
{
    const int64_t visible = CViewGeometry::VisibleExtent(axis.nZoom, axis.nClient);
    // With a plane of 900, 200 visible pixels page by 150; 400 are not below 300, so the page is
    // 225.
    const int64_t page = visible < axis.nPlane / 3 ? int64_t(std::trunc(double(visible) * 0.75)) : axis.nPlane / 4;
    return page < 1 ? 1 : page;
}

int64_t WheelLines(int zoom, int angleDelta, int textLines)
{
    // One line is one screen pixel zoomed out and zoom screen pixels zoomed in.
    const int64_t screenPerLine = zoom > 1 ? zoom : 1;
    // One notch at three text lines is 60 screen pixels, so 15 lines at zoom 4.
    const int64_t pixels = int64_t(std::abs(angleDelta)) * textLines * kWheelTextLine / 120;
    return std::max<int64_t>(1, pixels / screenPerLine);
}

ScrollStep ComputeScroll(const ScrollAxis& axis, int code, int64_t position, int64_t thumb, int64_t lines)
{
    ScrollStep step;
    if (code == SB_ENDSCROLL || axis.nPlane < 1)
        return step;
    auto clamp = [&](int64_t v) {
        if (axis.bShifted)
            return v;
        return v < 0 ? 0 : v >= axis.nPlane ? axis.nPlane - 1 : v;
    };
    int64_t next = position;
    switch (code) {
    case SB_LINELEFT:
        next = clamp(position - lines * ScrollLine(axis));
        break;
    case SB_LINERIGHT:
        next = clamp(position + lines * ScrollLine(axis));
        break;
    case SB_PAGELEFT:
        next = clamp(position - ScrollPage(axis));
        break;
    case SB_PAGERIGHT:
        next = clamp(position + ScrollPage(axis));
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        next = clamp(thumb);
        break;
    case SB_LEFT:
        next = 0;
        break;
    case SB_RIGHT:
        next = axis.nPlane - 1;
        break;
    default:
        break;
    }
    step.bMoves = true;
    const int64_t u = position - next;
    if (axis.nZoom >= 2)
        step.nShift = u * axis.nZoom;
    else if (axis.nZoom == 1)
        step.nShift = u;
    else
        step.nShift = FloorDiv(position, -int64_t(axis.nZoom)) - FloorDiv(next, -int64_t(axis.nZoom));
    // Whole periods, however far the step went, so the position and the counter stay in step.
    step.nWrap = FloorDiv(next, axis.nPlane);
    // A shifted repeat of 100 scrolled to -1 gives wrap -1 and position 99.
    step.nPosition = next - step.nWrap * axis.nPlane;
    return step;
}

} // namespace corvale
