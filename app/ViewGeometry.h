// Where a view's client pixels fall on the active layer's repeat plane: the origin from the zoom
// and the scroll position, the visible rectangle of a clip box, client points as plane points and
// as folded layer pixels. Plain arithmetic, 64-bit throughout, so huge designs and long shifted
// repeats keep their position.
#pragma once

#include <cstdint>

namespace corvale {

class CRasterImage;

// Right and bottom exclusive.
struct ViewRect {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;

    int64_t Width() const { return right - left; }
    int64_t Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const ViewRect&) const = default;
};

struct PlanePoint {
    int64_t x = 0;
    int64_t y = 0;
    bool operator==(const PlanePoint&) const = default;
};

// Sides on which the plane ends inside a clip box.
enum VisibleSide : int {
    VisibleEndsLeft = 1,
    VisibleEndsRight = 2,
    VisibleEndsTop = 4,
    VisibleEndsBottom = 8,
};

inline constexpr int32_t kMaxZoom = 64;
inline constexpr int32_t kMinZoom = -64;

// The resolution a layer is shown with: its own, or 300 when it has none.
int32_t DisplayDpi(const CRasterImage& image);
// Repeat on in mode 1 or 2: the plane has no end and the view counts the periods passed.
bool IsShiftedRepeat(const CRasterImage& image);

class CViewGeometry {
public:
    int32_t m_nZoom = 1;        // n >= 1: n x n screen pixels per pixel; -n: n x n pixels per screen pixel
    int64_t m_nPosX = 0;        // plane point at the centre of the client area
    int64_t m_nPosY = 0;
    int64_t m_nClientWidth = 0;
    int64_t m_nClientHeight = 0;
    int64_t m_nWrapX = 0;       // whole periods scrolled past in a shifted repeat
    int64_t m_nWrapY = 0;

    static int32_t ZoomIn(int32_t zoom);
    static int32_t ZoomOut(int32_t zoom);
    // Image pixels across a client extent at a zoom.
    static int64_t VisibleExtent(int32_t zoom, int64_t clientExtent);

    // The plane point shown at client pixel (0, 0).
    PlanePoint Origin() const;
    // The plane point shown at a client pixel, without the wrap counters.
    PlanePoint ClientToPlanePoint(int64_t cx, int64_t cy) const;

    // Maps a client clip rectangle onto the reference image's plane: -1 when nothing of the plane is
    // visible, else the VisibleSide flags; client then covers exactly source at the zoom.
    int GetVisibleRect(const ViewRect& clip, ViewRect& client, ViewRect& source, const CRasterImage& reference) const;

    // The client pixel as a point of image's pixels seen over the active layer: 1 inside the
    // active layer's plane (and image's, unless image is a shifted repeat), else 0.
    int ClientToPlane(int64_t cx, int64_t cy, PlanePoint& point, const CRasterImage& active,
                      const CRasterImage& image) const;
    // The client pixel folded into image's pixels: 0 outside, 1 in the motif's own place, 2 the
    // copy below, 3 the copy to the right, 4 the diagonal copy (a shifted repeat always gives 1).
    int ClientToImage(int64_t cx, int64_t cy, PlanePoint& point, const CRasterImage& active,
                      const CRasterImage& image) const;

private:
    int64_t ClientToScaled(int64_t c) const; // client pixels to image units from the origin
    int64_t ScaledToClient(int64_t u) const;
    int64_t OriginAlong(int64_t pos, int64_t clientExtent) const;
};

// A plane coordinate of the active layer as one of image's, when their resolutions differ.
int64_t ToLayerResolution(int64_t value, const CRasterImage& active, const CRasterImage& image);

} // namespace corvale
