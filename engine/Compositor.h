// The compositor: a rectangle of a layer's repeat plane, scaled by pixel replication or selection and
// blended by a blend code and the layer's opacity, into a screen bitmap or another image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>

#include "engine/BitmapInfo.h"
#include "engine/BlendTable.h"

namespace corvale {

class CRasterImage;

// The outcome of a blit. Callers stop composing when it is not drawn.
struct BlitResult {
    int nResult = 0; // 0 drawn; -1 rejected or failed
    // What the drawing raised; empty for rejected arguments, which have no message.
    std::exception_ptr failure;

    bool Drawn() const { return nResult == 0; }
};

// The destination: a bottom-up DIB (header, bits and the size of the bits buffer) or an image.
struct BlitDestination {
    const BITMAPINFOHEADER* pHeader = nullptr;
    uint8_t* pBits = nullptr;
    size_t nBitsSize = 0;
    CRasterImage* pImage = nullptr;
};

// The source rectangle (sx, sy, sw, sh) of the source's repeat plane read in repeatMode (0: the
// motif alone), whatever the source's own repeat settings, which are left alone; it must lie wholly
// in that plane. The destination rectangle (dx, dy, dw, dh) must lie in the destination. A 1- or 8-bit
// destination takes only a copy from a source of its own depth; a 24-bit one any source and code.
BlitResult Blit(CRasterImage& source, const BlitDestination& destination, int32_t dx, int32_t dy, int32_t dw,
                int32_t dh, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t repeatMode,
                int32_t blendCode);

// (dx, dy, dw, dh) covers memory rows dy to dy + dh - 1 of the bottom-up bitmap; the top source row
// lands in memory row dy + dh - 1. A rectangle that would write past bitsSize bytes is refused.
BlitResult BlitToDib(CRasterImage& source, const BITMAPINFOHEADER& header, uint8_t* bits, size_t bitsSize,
                     int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy, int32_t sw,
                     int32_t sh, int32_t repeatMode, int32_t blendCode);

// (dx, dy, dw, dh) are rows and columns of the destination, top-down; the destination must not be the
// source.
BlitResult BlitToImage(CRasterImage& source, CRasterImage& destination, int32_t dx, int32_t dy, int32_t dw,
                       int32_t dh, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t repeatMode,
                       int32_t blendCode);

// One layer of a composition and the code it is drawn with.
struct ComposeLayer {
    CRasterImage* pImage = nullptr;
    int32_t nBlendCode = BlendCopy;
};

// Up to this many one-bit layers (the four separations of a print) are composed in one pass.
inline constexpr int kMaxCombinedLayers = 4;

// The layers blitted one after the other, each with its code, from the same source rectangle into the
// same rectangle of the DIB: the pixels and the result are those of BlitToDib called for each in turn,
// stopping at the first that is not drawn. One-bit layers whose first code does not read the
// destination (BlendCopy, BlendOnWhite) are composed in one pass, one colour lookup per pixel.
BlitResult ComposeToDib(const ComposeLayer* layers, int count, const BITMAPINFOHEADER& header, uint8_t* bits,
                        size_t bitsSize, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy,
                        int32_t sw, int32_t sh, int32_t repeatMode);

// Shows the failure of a blit once through the error reporters, and forgets it; nothing for a blit
// that was drawn or rejected. Painting calls it when the picture is done, never in the middle.
void ReportBlitFailure(BlitResult& result);

} // namespace corvale
