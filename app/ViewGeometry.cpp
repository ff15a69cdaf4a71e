/*
 * Converts between client pixels and image coordinates for one scroll position and zoom. A zoom of
 * 1 or more shows each image pixel as a square of that many client pixels; a negative zoom -n
 * shows n x n image pixels as one. The conversions start from Origin, the image point at the
 * client's top left corner, and scale the distance from it. Plain repeats are bounded by the
 * plane's extent, while shifted repeats skip that bound.
 */
#include "app/ViewGeometry.h"

#include <cmath>

#include "engine/RasterImage.h"
#include "engine/RepeatPlane.h"

namespace corvale {

namespace {

constexpr int32_t kDefaultDpi = 300;

RepeatExtent ExtentOf(const CRasterImage& image)
{
    return RepeatPlaneExtent(image.GetWidth(), image.GetHeight(), image.m_nRepeatMode, image.m_bRepeatOn != 0);
}

} // namespace

int32_t DisplayDpi(const CRasterImage& image)
{
    return image.m_nResolution > 0 ? image.m_nResolution : kDefaultDpi;
}

bool IsShiftedRepeat(const CRasterImage& image)
{
    return image.m_bRepeatOn && (image.m_nRepeatMode == 1 || image.m_nRepeatMode == 2);
}

int64_t ToLayerResolution(int64_t value, const CRasterImage& active, const CRasterImage& image)
{
    const int32_t from = DisplayDpi(active);
    const int32_t to = DisplayDpi(image);
    if (from == to)
        return value;
    // At 300 to 150 dpi a value of 5 becomes 2.5 + 0.5, cut to 3.
    return static_cast<int64_t>(std::trunc(double(value) * (double(to) / double(from)) + 0.5));
}

// Steps run -8, -4, -2, 1, 2, 4: from -2 the next step is 1, as -1 would show the same size.
int32_t CViewGeometry::ZoomIn(int32_t zoom)
{
    if (zoom <= 0)
        return zoom < -2 ? zoom / 2 : 1;
    return zoom >= kMaxZoom ? kMaxZoom : 2 * zoom;
}

int32_t CViewGeometry::ZoomOut(int32_t zoom)
{
    if (zoom >= 2)
        return zoom / 2;
    if (zoom == 0 || zoom == 1)
        return -2;
    return zoom < kMinZoom + 1 ? kMinZoom : 2 * zoom;
}

int64_t CViewGeometry::VisibleExtent(int32_t zoom, int64_t clientExtent)
{
    if (zoom <= 0)
        return int64_t(-zoom) * clientExtent;
    // Rounded up so a partly shown pixel counts: 10 client pixels at zoom 4 show 3.
    return (clientExtent + zoom - 1) / zoom;
}

// pos is the image point held at the middle of the client area. At zoom 4 with 10 client pixels
// and pos 100, 3 pixels show and the origin is 100 - 3 / 2 = 99.
int64_t CViewGeometry::OriginAlong(int64_t pos, int64_t clientExtent) const
{
    const int64_t z = m_nZoom;
    if (z == 1)
        return pos - clientExtent / 2;
    if (z >= 2)
        return pos - ((clientExtent + z - 1) / z) / 2;
    const int64_t n = -z;
    // Both terms are multiples of n, so scrolling keeps the same n x n blocks together: pos 103 at
    // zoom -4 with 10 client pixels gives 100 - 20 = 80.
    return n * (pos / n) - n * (clientExtent / 2);
}

PlanePoint CViewGeometry::Origin() const
{
    return {OriginAlong(m_nPosX, m_nClientWidth), OriginAlong(m_nPosY, m_nClientHeight)};
}

int64_t CViewGeometry::ClientToScaled(int64_t c) const
{
    if (m_nZoom >= 2)
        return c / m_nZoom;
    if (m_nZoom <= 0)
        return c * -int64_t(m_nZoom);
    return c;
}

int64_t CViewGeometry::ScaledToClient(int64_t u) const
{
    if (m_nZoom >= 2)
        return u * m_nZoom;
    if (m_nZoom <= 0)
        return u / -int64_t(m_nZoom);
    return u;
}

PlanePoint CViewGeometry::ClientToPlanePoint(int64_t cx, int64_t cy) const
{
    const PlanePoint origin = Origin();
    return {origin.x + ClientToScaled(cx), origin.y + ClientToScaled(cy)};
}

int CViewGeometry::GetVisibleRect(const ViewRect& clip, ViewRect& client, ViewRect& source,
                                  const CRasterImage& reference) const
{
    const int64_t z = m_nZoom;
    // The clip box in image units from the origin; right and bottom rounded up when enlarging.
    ViewRect scaled = clip;
    if (z >= 2) {
        // At zoom 4 a clip from 5 to 10 becomes 1 to 3, then client 4 to 12, so the result may
        // reach past the clip.
        scaled = {clip.left / z, clip.top / z, (clip.right + z - 1) / z, (clip.bottom + z - 1) / z};
    } else if (z <= 0) {
        scaled = {clip.left * -z, clip.top * -z, clip.right * -z, clip.bottom * -z};
    }
    const PlanePoint origin = Origin();
    source = {origin.x + scaled.left, origin.y + scaled.top, origin.x + scaled.right, origin.y + scaled.bottom};

    int flags = 0;
    if (IsShiftedRepeat(reference)) {
        source.left += int64_t(reference.GetWidth()) * m_nWrapX;
        source.right += int64_t(reference.GetWidth()) * m_nWrapX;
        source.top += int64_t(reference.GetHeight()) * m_nWrapY;
        source.bottom += int64_t(reference.GetHeight()) * m_nWrapY;
    } else {
        const RepeatExtent extent = ExtentOf(reference);
        // Zoomed out, a screen pixel shows n x n plane pixels: the plane's end is taken down to a
        // whole screen pixel, but never below one, so a motif narrower than n still shows.
        auto planeEnd = [&](int64_t end) {
            if (z >= 1)
                return end;
            const int64_t n = -z;
            // With n = 4 an end of 1003 is cut to 1000 and an end of 3 becomes 4.
            return end >= n ? end / n * n : n;
        };
        auto clipAxis = [&](int64_t& lo, int64_t& hi, int64_t end, int loFlag, int hiFlag) {
            if (lo < 0) {
                flags |= loFlag;
                lo = 0;
            }
            const int64_t last = planeEnd(end);
            if (hi > last) {
                flags |= hiFlag;
                hi = last;
            }
            return lo < hi;
        };
        // If either axis is empty the result is -1 and client stays unwritten, so the caller must
        // test it first.
        if (!clipAxis(source.left, source.right, extent.nWidth, VisibleEndsLeft, VisibleEndsRight) ||
            !clipAxis(source.top, source.bottom, extent.nHeight, VisibleEndsTop, VisibleEndsBottom))
            return -1;
        // Worked out again from the cut source, so that client and source cover the same pixels.
        scaled = {source.left - origin.x, source.top - origin.y, source.right - origin.x, source.bottom - origin.y};
    }
    client = {ScaledToClient(scaled.left), ScaledToClient(scaled.top), ScaledToClient(scaled.right),
              ScaledToClient(scaled.bottom)};
    return flags;
}

int CViewGeometry::ClientToPlane(int64_t cx, int64_t cy, PlanePoint& point, const CRasterImage& active,
                                 const CRasterImage& image) const
{
    PlanePoint p = ClientToPlanePoint(cx, cy);
    bool inside = true;
    if (IsShiftedRepeat(active)) {
        p.x += int64_t(active.GetWidth()) * m_nWrapX;
        p.y += int64_t(active.GetHeight()) * m_nWrapY;
    } else {
        const RepeatExtent extent = ExtentOf(active);
        inside = p.x >= 0 && p.x < extent.nWidth && p.y >= 0 && p.y < extent.nHeight;
    }
    // Written even when the place is outside, so only the return value tells whether the point
    // lies in both planes.
    point = {ToLayerResolution(p.x, active, image), ToLayerResolution(p.y, active, image)};
    if (inside && !IsShiftedRepeat(image)) {
        const RepeatExtent extent = ExtentOf(image);
        inside = point.x >= 0 && point.x < extent.nWidth && point.y >= 0 && point.y < extent.nHeight;
    }
    return inside ? 1 : 0;
}

// Returns 0 outside, else the number of the copy hit; point then holds the coordinates Map left in
// x and y. Unlike ClientToPlane it does not add the wrap counts.
int CViewGeometry::ClientToImage(int64_t cx, int64_t cy, PlanePoint& point, const CRasterImage& active,
                                 const CRasterImage& image) const
{
    const PlanePoint p = ClientToPlanePoint(cx, cy);
    bool inside = true;
    if (!IsShiftedRepeat(active)) {
        const RepeatExtent extent = ExtentOf(active);
        inside = p.x >= 0 && p.x < extent.nWidth && p.y >= 0 && p.y < extent.nHeight;
    }
    point = {ToLayerResolution(p.x, active, image), ToLayerResolution(p.y, active, image)};
    if (!inside)
        return 0;
    const CRepeatPlane plane(image.GetWidth(), image.GetHeight(), image.m_nRepeatMode, image.m_bRepeatOn != 0,
                             image.m_nRepeatShiftNum, image.m_nRepeatShiftDen);
    int64_t x = point.x;
    int64_t y = point.y;
    if (plane.Map(x, y) == RepeatOutside)
        return 0;
    int copy = 1;
    if (!IsShiftedRepeat(image)) {
        // Judged by the point before mapping: 1 is the first copy, 2 below, 3 to the right, 4
        // diagonal. With a 100 x 80 image, (120, 30) is in copy 3.
        const bool right = point.x >= image.GetWidth();
        const bool below = point.y >= image.GetHeight();
        copy = right ? (below ? 4 : 3) : (below ? 2 : 1);
    }
    point = {x, y};
    return copy;
}

} // namespace corvale
