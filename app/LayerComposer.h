// Composes a view's display list, one blit per listed layer from the highest index down, into a
// bottom-up screen bitmap or into an image (Merge Visible Layers). The blend codes follow the
// document's blend setting; the repeat and the scaling are the engine's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/ViewGeometry.h"
#include "engine/BitmapInfo.h"
#include "engine/Compositor.h"

namespace corvale {

class CRasterImage;

class CLayerComposer {
public:
    // layers[i] is layer i of the document; the display list holds layer indexes in any order.
    CLayerComposer(const std::vector<CRasterImage*>& layers, const std::vector<int32_t>& displayList,
                   int32_t activeLayer, int32_t blendSetting);

    // The active layer, whose pixels the source rectangles are given in; null when there is nothing
    // to compose (no layers, no active layer, or a display list naming no layer).
    CRasterImage* Reference() const { return m_order.empty() ? nullptr : m_pReference; }
    // The listed layers that exist, in drawing order.
    const std::vector<CRasterImage*>& DrawingOrder() const { return m_order; }

    // Bytes of screen bitmap the picture of a client rectangle needs at the zoom.
    size_t PictureBytes(const ViewRect& client) const;

    // Composes source (reference pixels) into a picture of client's size at the zoom, at the start of
    // bits; sets the header's width, height and depth and, for an indexed picture, the colour table.
    // bitsSize below PictureBytes is refused. Nothing is drawn when the result is not.
    BlitResult ComposeToDib(const ViewRect& source, const ViewRect& client, int32_t zoom, BITMAPINFO& info,
                            uint8_t* bits, size_t bitsSize) const;

    // Composes source (reference pixels) into the rectangle target of destination, which must be
    // 24-bit or, for a single listed layer, of the reference's depth.
    BlitResult ComposeToImage(const ViewRect& source, const ViewRect& target, CRasterImage& destination) const;

    static int64_t DibRowBytes(int64_t width, int32_t bits) { return (width * bits + 31) / 32 * 4; }

private:
    // Where a layer's part of the source lands in an area of width x height pixels.
    struct Placement {
        int64_t dx = 0, by = 0, dw = 0, ey = 0;          // columns dx..dw-1, memory rows by..ey-1
        int64_t left = 0, top = 0, right = 0, bottom = 0; // in the layer's plane
        bool bClipped = false;

        bool SameAs(const Placement& o) const
        {
            return dx == o.dx && by == o.by && dw == o.dw && ey == o.ey && left == o.left && top == o.top &&
                   right == o.right && bottom == o.bottom;
        }
    };
    Placement Place(const CRasterImage& layer, const ViewRect& source, int64_t width, int64_t height) const;
    ViewRect InLayerPixels(const CRasterImage& layer, const ViewRect& source) const;
    bool SingleInOwnDepth(const ViewRect& source, const ViewRect& client) const;
    int32_t BlendCode(size_t drawn) const;

    CRasterImage* m_pReference = nullptr;
    std::vector<CRasterImage*> m_order;
    int32_t m_nBlendSetting;
};

} // namespace corvale
