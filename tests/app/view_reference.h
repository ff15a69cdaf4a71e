// An independent, pixel by pixel model of what a view shows: which client pixels show the active
// layer's plane, where each listed layer lands and which of its pixels each screen pixel takes
// (the run tables of the scaler written out), the copies of the repeat modes and the blend formulas.
// Slow and plain on purpose; the view's bitmap and its grabbed window are compared with it.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/RasterImage.h"
#include "tests/engine/blend_reference.h"
#include "tests/engine/repeat_reference.h"

namespace view_reference {

using corvale::CRasterImage;

constexpr uint32_t kGrey = 0x7F7F7F;  // 0xRRGGBB
constexpr uint32_t kWhite = 0xFFFFFF;

// What a view is asked to show.
struct Scene {
    std::vector<CRasterImage*> layers;
    std::vector<int> displayList;
    int active = 0;
    int blend = 0;
    int zoom = 1;
    int64_t posX = 0, posY = 0;
    int64_t wrapX = 0, wrapY = 0;
    int64_t clientWidth = 0, clientHeight = 0;
};

// The picture of a clip box, top-down, 0xRRGGBB per pixel; nothing when nothing of the view is drawn.
struct Picture {
    int64_t left = 0, top = 0, width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int64_t x, int64_t y) const { return pixels[size_t((y - top) * width + (x - left))]; }
};

inline int64_t Trunc(double v)
{
    return int64_t(std::trunc(v));
}

inline int Dpi(const CRasterImage& image)
{
    return image.m_nResolution > 0 ? image.m_nResolution : 300;
}

inline bool Shifted(const CRasterImage& image)
{
    return image.m_bRepeatOn && (image.m_nRepeatMode == 1 || image.m_nRepeatMode == 2);
}

// Which of n source pixels each of m destination pixels takes: the exact ratios, and otherwise the
// run counts computed from the last entry back with an accumulator starting at one half.
inline std::vector<int64_t> ScaleSchedule(int64_t n, int64_t m)
{
    std::vector<int64_t> take;
    if (n <= m && m % n == 0) {
        for (int64_t i = 0; i < m; ++i)
            take.push_back(i / (m / n));
        return take;
    }
    if (n > m && n % m == 0) {
        for (int64_t i = 0; i < m; ++i)
            take.push_back(i * (n / m));
        return take;
    }
    const int64_t entries = n < m ? n : m;
    const double r = n < m ? double(m) / double(n) : double(n) / double(m);
    std::vector<int64_t> t(size_t(entries + 1));
    double acc = 0.5;
    for (int64_t k = entries; k >= 1; --k) {
        acc += r;
        t[size_t(k)] = Trunc(acc);
        acc -= double(t[size_t(k)]);
    }
    if (n < m) {
        for (int64_t i = 0; i < n; ++i)
            for (int64_t c = 0; c < t[size_t(i + 1)]; ++c)
                take.push_back(i);
    } else {
        int64_t at = 0;
        for (int64_t i = 0; i < m; ++i) {
            take.push_back(at);
            at += t[size_t(i + 1)];
        }
    }
    return take;
}

// The colour of a layer's plane point, 0xRRGGBB; a point without an image pixel reads as 0.
inline uint32_t LayerColour(CRasterImage& image, int64_t x, int64_t y)
{
    const auto pixel = repeat_reference::Map(image.m_bRepeatOn ? image.m_nRepeatMode : 0, true, image.GetWidth(),
                                             image.GetHeight(), image.m_nRepeatShiftNum, image.m_nRepeatShiftDen, x, y);
    uint32_t value = 0;
    if (pixel)
        image.GetPixel(value, int(pixel->first), int(pixel->second));
    if (image.GetBitsPerPixel() == 24)
        return value & 0xFFFFFF; // B in the low byte
    const corvale::RGBQUAD& q = image.m_pPalette[value];
    return uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
}

inline uint32_t Blend(int code, uint32_t s, uint32_t d, int opacity)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= uint32_t(blend_reference::NaiveBlend(code, int(s >> shift & 0xFF), int(d >> shift & 0xFF), opacity))
               << shift;
    return out;
}

inline int CodeFor(int blend, bool first)
{
    if (blend == 0)
        return first ? 1 : 2;
    if (blend == 1)
        return first ? 1 : 4;
    return first ? 0 : 3;
}

inline int64_t PlaneWidth(const CRasterImage& image)
{
    const int m = image.m_bRepeatOn ? image.m_nRepeatMode : 0;
    return (m == 3 || m == 4 || (m >= 13 && m <= 20)) ? 2 * int64_t(image.GetWidth()) : image.GetWidth();
}

inline int64_t PlaneHeight(const CRasterImage& image)
{
    const int m = image.m_bRepeatOn ? image.m_nRepeatMode : 0;
    return (m >= 3 && m <= 12) ? 2 * int64_t(image.GetHeight()) : image.GetHeight();
}

// The plane coordinate shown at client coordinate c.
inline int64_t PlaneAt(int zoom, int64_t pos, int64_t client, int64_t c)
{
    if (zoom == 1)
        return pos - client / 2 + c;
    if (zoom >= 2)
        return pos - ((client + zoom - 1) / zoom) / 2 + c / zoom;
    const int64_t n = -zoom;
    return n * (pos / n) - n * (client / 2) + n * c;
}

// Whether a screen pixel showing plane coordinate v lies on a plane of the given extent: zoomed out
// it must show n whole plane pixels, except that a plane narrower than n shows one screen pixel.
inline bool OnPlane(int zoom, int64_t v, int64_t extent)
{
    if (zoom >= 1)
        return v >= 0 && v < extent;
    const int64_t n = -zoom;
    return v >= 0 && (v + n <= extent || (v == 0 && extent > 0));
}

inline std::optional<Picture> Compose(const Scene& scene, int64_t clipLeft, int64_t clipTop, int64_t clipRight,
                                      int64_t clipBottom)
{
    std::vector<int> order;
    for (int i = int(scene.layers.size()) - 1; i >= 0; --i)
        for (int listed : scene.displayList)
            if (listed == i) {
                order.push_back(i);
                break;
            }
    if (order.empty() || scene.active < 0 || scene.active >= int(scene.layers.size()))
        return std::nullopt;
    CRasterImage& a = *scene.layers[size_t(scene.active)];
    const int z = scene.zoom;
    const int64_t step = z <= 0 ? -z : 1;

    Picture pic{clipLeft, clipTop, clipRight - clipLeft, clipBottom - clipTop, {}};
    pic.pixels.assign(size_t(pic.width * pic.height), kGrey);

    // The client pixels that show the plane, and the plane rectangle they show.
    auto planeX = [&](int64_t cx) {
        return PlaneAt(z, scene.posX, scene.clientWidth, cx) + (Shifted(a) ? a.GetWidth() * scene.wrapX : 0);
    };
    auto planeY = [&](int64_t cy) {
        return PlaneAt(z, scene.posY, scene.clientHeight, cy) + (Shifted(a) ? a.GetHeight() * scene.wrapY : 0);
    };
    // Enlarged, the clip box is widened to whole image pixels.
    int64_t left = clipLeft, top = clipTop, right = clipRight, bottom = clipBottom;
    if (z >= 2) {
        left = left / z * z;
        top = top / z * z;
        right = (right + z - 1) / z * z;
        bottom = (bottom + z - 1) / z * z;
    }
    int64_t dl = INT64_MAX, dt = INT64_MAX, dr = INT64_MIN, db = INT64_MIN;
    for (int64_t cy = top; cy < bottom; ++cy)
        for (int64_t cx = left; cx < right; ++cx)
            if (Shifted(a) || (OnPlane(z, planeX(cx), PlaneWidth(a)) && OnPlane(z, planeY(cy), PlaneHeight(a)))) {
                dl = std::min(dl, cx), dr = std::max(dr, cx + 1);
                dt = std::min(dt, cy), db = std::max(db, cy + 1);
            }
    if (dl >= dr)
        return pic;
    const int64_t sLeft = planeX(dl), sTop = planeY(dt);
    const int64_t sRight = planeX(dr - 1) + step, sBottom = planeY(db - 1) + step;

    // The layers are composed into a picture of the client rectangle or, several of them enlarged,
    // at 1:1 first and then spread.
    const bool spread = order.size() > 1 && z >= 2;
    const int64_t pw = spread ? sRight - sLeft : dr - dl;
    const int64_t ph = spread ? sBottom - sTop : db - dt;
    std::vector<uint32_t> area(size_t(pw * ph), 0);
    for (size_t k = 0; k < order.size(); ++k) {
        CRasterImage& l = *scene.layers[size_t(order[k])];
        int64_t lx = sLeft, ly = sTop, rx = sRight, ry = sBottom;
        if (Dpi(l) != Dpi(a)) {
            const double r = double(Dpi(l)) / double(Dpi(a));
            lx = Trunc(r * double(sLeft)), ly = Trunc(r * double(sTop));
            rx = Trunc(r * double(sRight - 1)) + 1, ry = Trunc(r * double(sBottom - 1)) + 1;
        }
        // Destination columns [c0, c1) and top-down rows [r0, r1) of the part that lies on l's plane.
        int64_t c0 = 0, c1 = pw, r0 = 0, r1 = ph;
        bool clipped = false;
        if (!Shifted(l)) {
            const double span = double(rx - lx), vspan = double(ry - ly);
            if (rx > PlaneWidth(l))
                c1 = Trunc(double(PlaneWidth(l) - lx) * double(pw) / span + 0.5), rx = PlaneWidth(l), clipped = true;
            if (lx < 0)
                c0 = Trunc(0.5 - double(pw) * double(lx) / span), lx = 0, clipped = true;
            if (ly < 0)
                r0 = ph - Trunc(double(ph) * double(ry) / vspan + 0.5), ly = 0, clipped = true;
            if (ry > PlaneHeight(l))
                r1 = ph - Trunc(double(ry - PlaneHeight(l)) * double(ph) / vspan + 0.5), ry = PlaneHeight(l),
                clipped = true;
        }
        const int code = order.size() == 1 ? 0 : CodeFor(scene.blend, k == 0);
        if (k == 0 && clipped)
            std::fill(area.begin(), area.end(), kWhite);
        if (c1 <= c0 || r1 <= r0 || rx <= lx || ry <= ly)
            continue;
        const std::vector<int64_t> cols = ScaleSchedule(rx - lx, c1 - c0);
        const std::vector<int64_t> rows = ScaleSchedule(ry - ly, r1 - r0);
        for (int64_t y = r0; y < r1; ++y)
            for (int64_t x = c0; x < c1; ++x) {
                uint32_t& d = area[size_t(y * pw + x)];
                const uint32_t s = LayerColour(l, lx + cols[size_t(x - c0)], ly + rows[size_t(y - r0)]);
                d = Blend(code, s, d, l.m_nOpacity);
            }
    }
    for (int64_t cy = std::max(dt, clipTop); cy < std::min(db, clipBottom); ++cy)
        for (int64_t cx = std::max(dl, clipLeft); cx < std::min(dr, clipRight); ++cx) {
            const int64_t x = spread ? (cx - dl) / z : cx - dl;
            const int64_t y = spread ? (cy - dt) / z : cy - dt;
            pic.pixels[size_t((cy - clipTop) * pic.width + (cx - clipLeft))] = area[size_t(y * pw + x)];
        }
    return pic;
}

} // namespace view_reference
