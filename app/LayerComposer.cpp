/*
 * Draws the listed layers over one another into one target, either a bitmap buffer or another
 * image. The constructor fixes the drawing order and the reference layer; each compose call then
 * converts the source rectangle to a layer's own pixels, cuts it to the layer's repeat extent and
 * moves the destination edges in proportion before the engine blits. The blend code depends on a
 * layer's position in the whole order, so skipped layers still count. The composer keeps bare
 * pointers, and the images must outlive it. Rectangles are 64-bit until they are checked and
 * handed over as 32-bit values.
 */
#include "app/LayerComposer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/BlendTable.h"
#include "engine/RasterImage.h"
#include "engine/RepeatPlane.h"

namespace corvale {

namespace {

constexpr uint8_t kWhiteByte = 0xFF;

BlitResult Refused()
{
    return BlitResult{-1, nullptr};
}

bool FitsInt32(int64_t v)
{
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

int64_t FloorDiv(int64_t a, int64_t b)
{
    // Division in C++ rounds toward zero, which would leave negative positions on the wrong side:
    // FloorDiv(-1, 100) must be -1, not 0.
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

RepeatExtent ExtentOf(const CRasterImage& image)
{
    return RepeatPlaneExtent(image.GetWidth(), image.GetHeight(), image.m_nRepeatMode, image.m_bRepeatOn != 0);
}

int32_t ReadMode(const CRasterImage& image)
{
    // With the repeat off the stored mode has no effect, so it reads as 0 and cannot split layers
    // into separate runs.
    return image.m_bRepeatOn ? image.m_nRepeatMode : 0;
}

// A shifted repeat repeats exactly with the motif's size along the axis its tiles are not shifted
// on (mode 1: across, mode 2: down); far scrolled rectangles are brought back there, so that the
// engine's 32-bit coordinates hold them.
void BringNearOrigin(const CRasterImage& layer, int64_t& left, int64_t& top, int64_t& right, int64_t& bottom)
{
    if (layer.m_nRepeatMode == 1 && layer.GetWidth() > 0) {
        // For a motif 100 wide, left -250 and right -50 give a move of -300 and become 50 and 250.
        // The left edge ends within 0 to 99 and the width is unchanged.
        const int64_t move = FloorDiv(left, layer.GetWidth()) * layer.GetWidth();
        left -= move;
        right -= move;
    } else if (layer.m_nRepeatMode == 2 && layer.GetHeight() > 0) {
        const int64_t move = FloorDiv(top, layer.GetHeight()) * layer.GetHeight();
        top -= move;
        bottom -= move;
    }
}

bool RectFitsInt32(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    // The sizes need their own test: edges at -2000000000 and 2000000000 both fit, but the width
    // between them does not.
    return FitsInt32(left) && FitsInt32(top) && FitsInt32(right) && FitsInt32(bottom) &&
           FitsInt32(right - left) && FitsInt32(bottom - top);
}

int64_t Truncate(double v)
{
    return static_cast<int64_t>(std::trunc(v));
}

} // namespace

CLayerComposer::CLayerComposer(const std::vector<CRasterImage*>& layers, const std::vector<int32_t>& displayList,
                               int32_t activeLayer, int32_t blendSetting)
    : m_nBlendSetting(blendSetting)
{
    const int32_t count = static_cast<int32_t>(layers.size());
    // Leaving here keeps m_order empty, which makes Reference() null and both compose methods
    // refuse.
    if (activeLayer < 0 || activeLayer >= count || !layers[activeLayer])
        return;
    m_pReference = layers[activeLayer];
    std::vector<int32_t> listed;
    for (int32_t index : displayList)
        if (index >= 0 && index < count && layers[index])
            listed.push_back(index);
    // Sorting has to come before unique, which removes only neighbouring duplicates. With four
    // layers, a display list of 0, 2, 2, 5 gives the drawing order 2, 0.
    std::sort(listed.begin(), listed.end(), std::greater<int32_t>());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    for (int32_t index : listed)
        m_order.push_back(layers[index]);
}

size_t CLayerComposer::PictureBytes(const ViewRect& client) const
{
    if (client.IsEmpty())
        return 0;
    // Room is counted at 24 bits even when a single layer is later composed in its own depth. Five
    // pixels take 15 bytes, rounded up to a row of 16.
    return static_cast<size_t>(DibRowBytes(client.Width(), 24) * client.Height());
}

int32_t CLayerComposer::BlendCode(size_t drawn) const
{
    // A lone layer is copied whatever the blend setting is. Otherwise the first position drawn is
    // told apart, since it has no layer beneath it.
    if (m_order.size() == 1)
        return BlendCopy;
    return BlendCodeFor(m_nBlendSetting, drawn == 0);
}

ViewRect CLayerComposer::InLayerPixels(const CRasterImage& layer, const ViewRect& source) const
{
    const int32_t layerDpi = DisplayDpi(layer);
    const int32_t referenceDpi = DisplayDpi(*m_pReference);
    // Equal resolutions skip the floating-point path, so the rectangle stays exact.
    if (layerDpi == referenceDpi)
        return source;
    const double r = double(layerDpi) / double(referenceDpi);
    // The last pixel inside is scaled, not the edge after it, and one is added afterwards. At half
    // resolution the one-pixel span 3..4 becomes 1..2, so a source that is not empty keeps at
    // least one pixel.
    return {Truncate(r * double(source.left)), Truncate(r * double(source.top)),
            Truncate(r * double(source.right - 1)) + 1, Truncate(r * double(source.bottom - 1)) + 1};
}

CLayerComposer::Placement CLayerComposer::Place(const CRasterImage& layer, const ViewRect& source, int64_t width,
                                                int64_t height) const
{
    const ViewRect r = InLayerPixels(layer, source);
    Placement p;
    p.left = r.left;
    p.top = r.top;
    p.right = r.right;
    p.bottom = r.bottom;
    p.dw = width;
    p.ey = height;
    // A shifted repeat is only moved, not cut, and therefore fills the whole area with bClipped
    // left false.
    if (IsShiftedRepeat(layer)) {
        BringNearOrigin(layer, p.left, p.top, p.right, p.bottom);
        return p;
    }
    // The destination edges move in proportion to the source edges cut off at the plane's end.
    const RepeatExtent extent = ExtentOf(layer);
    // The spans are taken before any edge is cut, so that every edge is scaled by the same ratio.
    const double span = double(r.Width());
    const double vspan = double(r.Height());
    const double w = double(width);
    const double h = double(height);
    // This must come before the left cut, because it measures from the original left edge. With a
    // source of 50..150 shown 200 wide and a plane 120 wide, dw becomes 70 * 200 / 100 = 140.
    if (p.right > extent.nWidth) {
        p.dw = Truncate(double(extent.nWidth - p.left) * w / span + 0.5);
        p.right = extent.nWidth;
        p.bClipped = true;
    }
    if (p.left < 0) {
        // A left edge of -25 with a span of 100 shown 200 wide gives 50 columns to leave free.
        p.dx = Truncate(0.5 - w * double(p.left) / span);
        p.left = 0;
        p.bClipped = true;
    }
    // Memory rows run from the bottom of the picture up, so a cut at the top lowers the end row ey
    // and a cut at the bottom raises the first row by. For a source of -20..80 shown 100 high, ey
    // becomes 80. It uses the uncut bottom edge, so this step comes before the bottom cut.
    if (p.top < 0) {
        p.ey = Truncate(h * double(p.bottom) / vspan + 0.5);
        p.top = 0;
        p.bClipped = true;
    }
    if (p.bottom > extent.nHeight) {
        p.by = Truncate(double(p.bottom - extent.nHeight) * h / vspan + 0.5);
        p.bottom = extent.nHeight;
        p.bClipped = true;
    }
    // A source wholly outside the plane gives edges beyond the area. Clamping turns them into an
    // empty span, which ComposeToDib skips.
    p.dx = std::clamp<int64_t>(p.dx, 0, width);
    p.dw = std::clamp<int64_t>(p.dw, 0, width);
    p.by = std::clamp<int64_t>(p.by, 0, height);
    p.ey = std::clamp<int64_t>(p.ey, 0, height);
    return p;
}

bool CLayerComposer::SingleInOwnDepth(const ViewRect& source, const ViewRect& client) const
{
    // Pre-filling a clipped picture with white would be index 255 or 1 in an indexed one, so a
    // single layer that does not cover the picture is composed in 24 bits.
    return m_order.size() == 1 && !Place(*m_order[0], source, client.Width(), client.Height()).bClipped;
}

BlitResult CLayerComposer::ComposeToDib(const ViewRect& source, const ViewRect& client, int32_t zoom,
                                        BITMAPINFO& info, uint8_t* bits, size_t bitsSize) const
{
    if (!Reference() || source.IsEmpty() || client.IsEmpty() || !bits)
        return Refused();
    // The buffer is checked against the client size even when composing starts at 1:1, because the
    // enlarged picture ends up filling it.
    if (!FitsInt32(client.Width()) || !FitsInt32(client.Height()) || bitsSize < PictureBytes(client))
        return Refused();
    const bool ownDepth = SingleInOwnDepth(source, client);
    const int32_t depth = ownDepth ? m_order[0]->GetBitsPerPixel() : 24;
    // Several layers enlarged are composed at 1:1 at the buffer's end, then spread from its start.
    const bool enlarge = m_order.size() > 1 && zoom >= 2;
    const int64_t width = enlarge ? source.Width() : client.Width();
    const int64_t height = enlarge ? source.Height() : client.Height();
    const size_t areaBytes = static_cast<size_t>(DibRowBytes(width, depth) * height);
    // At the end of the buffer the small picture stays ahead of the enlarged rows written from the
    // start, provided the client is the source times the zoom. No row is then overwritten before
    // it has been read.
    uint8_t* area = enlarge ? bits + (bitsSize - areaBytes) : bits;

    BITMAPINFOHEADER& header = info.bmiHeader;
    header.biWidth = static_cast<int32_t>(width);
    header.biHeight = static_cast<int32_t>(height);
    header.biBitCount = static_cast<uint16_t>(depth);
    if (ownDepth && depth != 24 && m_order[0]->m_pPalette) {
        const int entries = depth == 1 ? 2 : 256;
        std::memcpy(info.bmiColors, m_order[0]->m_pPalette, sizeof(RGBQUAD) * entries);
    }

    // Layers that land on the same rectangle from the same source rectangle, read the same way,
    // go to the engine together, which composes stacks of separations in one pass.
    std::vector<Placement> places;
    for (CRasterImage* layer : m_order)
        places.push_back(Place(*layer, source, width, height));
    // Only the first layer drawn decides the white fill: where it leaves gaps, the later layers
    // would otherwise blend with whatever the buffer held.
    if (places[0].bClipped)
        std::memset(area, kWhiteByte, areaBytes);
    std::vector<ComposeLayer> run;
    // Placements A, A, B lead to two engine calls, one with two layers and one with one. Only
    // neighbours are joined, which keeps the drawing order.
    for (size_t i = 0; i < m_order.size();) {
        const Placement& p = places[i];
        const int32_t mode = ReadMode(*m_order[i]);
        size_t end = i;
        run.clear();
        while (end < m_order.size() && places[end].SameAs(p) && ReadMode(*m_order[end]) == mode) {
            run.push_back(ComposeLayer{m_order[end], BlendCode(end)});
            ++end;
        }
        // Advancing before the checks below lets them skip a run without looping on it.
        i = end;
        // Testing for an empty area first keeps a layer that lies off the picture from refusing
        // the whole composition over its coordinates.
        if (p.dw - p.dx <= 0 || p.ey - p.by <= 0 || p.right <= p.left || p.bottom <= p.top)
            continue;
        if (!RectFitsInt32(p.left, p.top, p.right, p.bottom))
            return Refused();
        BlitResult result = corvale::ComposeToDib(run.data(), int(run.size()), header, area, areaBytes, int32_t(p.dx),
                                                  int32_t(p.by), int32_t(p.dw - p.dx), int32_t(p.ey - p.by),
                                                  int32_t(p.left), int32_t(p.top), int32_t(p.right - p.left),
                                                  int32_t(p.bottom - p.top), mode);
        if (!result.Drawn())
            return result;
    }

    if (enlarge) {
        const int64_t z = zoom;
        const size_t sourceRow = static_cast<size_t>(DibRowBytes(width, 24));
        const size_t targetRow = static_cast<size_t>(DibRowBytes(client.Width(), 24));
        std::vector<uint8_t> row(sourceRow);
        for (int64_t y = 0; y < height; ++y) {
            // The row is copied out first because the last rows written reach into the area they
            // are read from.
            std::memcpy(row.data(), area + size_t(y) * sourceRow, sourceRow);
            uint8_t* out = bits + size_t(y * z) * targetRow;
            uint8_t* o = out;
            for (int64_t x = 0; x < width; ++x) {
                const uint8_t* px = row.data() + 3 * x;
                for (int64_t k = 0; k < z; ++k, o += 3) {
                    o[0] = px[0];
                    o[1] = px[1];
                    o[2] = px[2];
                }
            }
            // The bytes after the last pixel are cleared: ten pixels fill 30 bytes of a 32-byte
            // row, leaving two.
            std::memset(o, 0, size_t(out + targetRow - o));
            // The finished row serves as the pattern for the other z - 1 rows.
            for (int64_t k = 1; k < z; ++k)
                std::memcpy(out + size_t(k) * targetRow, out, targetRow);
        }
        // The engine needed the 1:1 size in the header; the caller needs the size of the enlarged
        // picture.
        header.biWidth = static_cast<int32_t>(client.Width());
        header.biHeight = static_cast<int32_t>(client.Height());
    }
    return BlitResult{};
}

BlitResult CLayerComposer::ComposeToImage(const ViewRect& source, const ViewRect& target,
                                          CRasterImage& destination) const
{
    if (!Reference() || source.IsEmpty() || target.IsEmpty() || target.left < 0 || target.top < 0 ||
        target.right > destination.GetWidth() || target.bottom > destination.GetHeight())
        return Refused();
    // A destination of another depth is accepted only for a single layer, which is copied and
    // needs no blending.
    if (destination.GetBitsPerPixel() != 24 &&
        !(m_order.size() == 1 && destination.GetBitsPerPixel() == m_pReference->GetBitsPerPixel()))
        return Refused();
    for (size_t i = 0; i < m_order.size(); ++i) {
        CRasterImage& layer = *m_order[i];
        ViewRect r = InLayerPixels(layer, source);
        ViewRect t = target;
        if (IsShiftedRepeat(layer)) {
            BringNearOrigin(layer, r.left, r.top, r.right, r.bottom);
        } else {
            const RepeatExtent extent = ExtentOf(layer);
            // Both scales are fixed before any edge moves, so the order of the four cuts does not
            // matter here. A source of -25..75 drawn on 0..200 has kx 2, so t.left becomes 50 and
            // r.left 0.
            const double kx = double(t.Width()) / double(r.Width());
            const double ky = double(t.Height()) / double(r.Height());
            if (r.right > extent.nWidth) {
                t.right -= std::llround(kx * double(r.right - extent.nWidth));
                r.right = extent.nWidth;
            }
            if (r.left < 0) {
                t.left += std::llround(kx * double(-r.left));
                r.left = 0;
            }
            if (r.bottom > extent.nHeight) {
                t.bottom -= std::llround(ky * double(r.bottom - extent.nHeight));
                r.bottom = extent.nHeight;
            }
            if (r.top < 0) {
                t.top += std::llround(ky * double(-r.top));
                r.top = 0;
            }
        }
        // A layer with nothing left to draw is passed over, and the ones after it are still
        // composed.
        if (t.IsEmpty() || r.IsEmpty())
            continue;
        if (!RectFitsInt32(r.left, r.top, r.right, r.bottom))
            return Refused();
        BlitResult result =
            BlitToImage(layer, destination, int32_t(t.left), int32_t(t.top), int32_t(t.Width()), int32_t(t.Height()),
                        int32_t(r.left), int32_t(r.top), int32_t(r.Width()), int32_t(r.Height()), ReadMode(layer),
                        BlendCode(i));
        if (!result.Drawn())
            return result;
    }
    return BlitResult{};
}

} // namespace corvale
