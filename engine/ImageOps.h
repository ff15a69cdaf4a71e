// Operations on a whole layer image: inversion, rotation, resampling, mirroring,
// conversion to 8 bits or to grey, and growing or shrinking one palette colour.
//
// Row buffers are in the row format of the pixel access: one byte per pixel for
// 1- and 8-bit images, B, G, R for 24-bit ones. Long operations show progress;
// those that may be stopped throw 57370 ("User Break") on Esc unless they say
// otherwise.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/PixelWindow.h"
#include "engine/RasterImage.h"

namespace corvale {

class CStatusProgress;

// What rotation and resampling answer.
inline constexpr int kImageOpDone = 0;
inline constexpr int kImageOpFailed = -1;

// Flags of ZoomImage and ZoomBuffer.
inline constexpr int kZoomProgress = 0x1; // progress "Zoom", one step per destination row
inline constexpr int kZoomSmooth = 0x2;   // the two-neighbour filter (ZoomImage: 24-bit images only)

// Palette inversion for 1- and 8-bit images (the pixels stay), pixel inversion
// for 24-bit ones. Does nothing when the image is absent. Not stoppable.
void InvertImage(CRasterImage* image);

// The rectangle (left, top) - (right, bottom), corners inclusive, rotated by the
// angle (radians) about (cx, cy): {smallest x, smallest y, largest x + 1,
// largest y + 1}. Within 0.005 degrees of a right angle the rotation is exact.
// A NaN or infinite angle gives the empty rectangle {0, 0, 0, 0}.
PixelRect RotatedBounds(double angle, int left, int top, int right, int bottom, int cx, int cy);

// Writes into destination the source rectangle (corners inclusive) rotated by
// the angle about (cx, cy); destination pixel (x, y) shows plane point
// (bounds left + x, bounds top + y) of RotatedBounds. Pixels with no source get
// the fill value (low byte; RotateImageRGB: B, G, R of its three low bytes).
// At right angles the bounds' rows are written whole; at any other angle the
// whole destination.
// RotateImage takes 1- and 8-bit images, RotateImageRGB 24-bit ones. Refused
// (-1, nothing touched): a NaN or infinite angle, a rectangle not inside the
// source, depths that differ or do not suit the function, a destination
// smaller than the bounds.
int RotateImage(double angle, int left, int top, int right, int bottom, int cx, int cy, CRasterImage& source,
                CRasterImage& destination, int interpolate, uint32_t fill);
int RotateImageRGB(double angle, int left, int top, int right, int bottom, int cx, int cy,
                   CRasterImage& source, CRasterImage& destination, int interpolate, uint32_t fill);

// Resamples the whole source into the whole destination (8- and 24-bit images of
// one depth). -1 when refused (a 1-bit image, depths that differ, an image
// without storage) or out of memory (reported first).
int ZoomImage(CRasterImage& source, CRasterImage& destination, int flags);
// Resamples the rectangle x0 <= x < x1, y0 <= y < y1 of a byte buffer of rows
// into a destination buffer; kind 1 and 8 are one byte per pixel, 24 three.
// -1 when the rectangle leaves the rows or is empty, or a size is not positive.
int ZoomBuffer(const uint8_t* source, int x0, int y0, int x1, int y1, int sourceRowBytes, int sourceRows,
               int kind, uint8_t* destination, int destinationWidth, int destinationHeight,
               int destinationRowBytes, int flags);

// Vertical: rows exchanged top for bottom; else every row reversed.
void MirrorImage(CRasterImage& image, int vertical);

// A new 8-bit image with the pixels of a 1-bit one (indices 0 and 1) and its two
// colours; null when the source is not 1-bit or Esc stopped it.
std::unique_ptr<CRasterImage> ExpandOneBitImage(CRasterImage& source);
// A new 8-bit grey image of a 24-bit one; null when the source is not 24-bit or
// Esc stopped it.
std::unique_ptr<CRasterImage> ConvertToGreyImage(CRasterImage& source);
// An 8-bit image turned grey in place; others are left alone. It cannot be
// stopped: a remap cut short would leave pixels that no palette means.
void ConvertPaletteToGrey(CRasterImage& image);

// One-pixel shrink and grow of a palette colour of an 8-bit image (others are
// left alone), each pixel decided from the image as it was before the call,
// with neighbours beyond the edge from the repeat plane (0xFF beyond it).
// Shrink: a target pixel takes the first neighbour (left, right, above, below)
// whose colour is listed. Grow: a listed pixel next to the target becomes it.
// Steps progress at stepOffset + row.
void ShrinkColor(CRasterImage& image, const int* colors, int count, int target, CStatusProgress& progress,
                 int stepOffset);
void GrowColor(CRasterImage& image, const int* colors, int count, int target, CStatusProgress& progress,
               int stepOffset);

} // namespace corvale
