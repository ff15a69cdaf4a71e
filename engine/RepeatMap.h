// Reading and writing an image through its repeat plane: points, spans and rectangles of the plane
// translated into pixels of the motif, moved one row or column access per piece.
//
// Buffers are in the row format: one byte per pixel for 1- and 8-bit images, B, G, R for 24-bit ones.
// A pixel value passed by itself is the byte for 1- and 8-bit images and, for 24-bit images, the
// 24-bit word with B in the low byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/RasterImage.h"
#include "engine/RepeatPlane.h"

namespace corvale {

// The plane of the image's own repeat settings (mode, repeat flag, shift).
CRepeatPlane RepeatPlaneOf(const CRasterImage& image);
// The plane of the image read in the given mode with repeat on, its own settings left alone.
CRepeatPlane RepeatPlaneOf(const CRasterImage& image, int32_t mode);

// Span access through a plane. The unclipped span operations take any span: a piece that maps
// outside the image is read as 0 bytes, and skipped by writes and fills.
class CRepeatAccess {
public:
    explicit CRepeatAccess(CRasterImage& image);
    CRepeatAccess(CRasterImage& image, const CRepeatPlane& plane);

    const CRepeatPlane& Plane() const { return m_plane; }
    int PixelBytes() const { return m_nPixelBytes; }

    void GetRow(int64_t x, int64_t y, int64_t count, uint8_t* buffer);
    // Mirrored pieces are reversed in the caller's buffer in place and stay so.
    void PutRow(int64_t x, int64_t y, int64_t count, uint8_t* buffer);
    void FillRow(int64_t x, int64_t y, int64_t count, uint32_t value);
    // Reads the n plane pixels x + offsets[i] of row y (offsets non-decreasing, each below count) into
    // the buffer, one after the other. Only the sampled pixels are read, so a row shrunk by a large
    // factor costs what its samples cost.
    void GetSamples(int64_t x, int64_t y, int64_t count, const int64_t* offsets, int32_t n, uint8_t* buffer);
    // GetSamples for the m plane rows rows[j], into buffer rows stride bytes apart. The pieces down image
    // columns of all the rows are read together, tile by tile, so that the samples of neighbouring rows,
    // which lie in neighbouring columns, are read while their tile is at hand.
    void GetSampleRows(int64_t x, const int64_t* rows, int32_t m, int64_t count, const int64_t* offsets,
                       int32_t n, uint8_t* buffer, size_t stride);
    // For callers whose sampled rows lie step plane rows apart: from here on, a GetSampleRows call whose
    // offsets also lie step apart reads the image's reduced copies (ReducedCopies.h) when the step is
    // large enough for them to pay and a caller asked for that step before since the copies were last
    // dropped; the pixels are the same.
    void UseReducedCopies(int step);

private:
    // Where samples nFirst to nFirst + nCount - 1 of a piece lie: at image column (or, down a column,
    // image row) nOrigin + nStep x offsets[k]. Along a row: tiles and marks hold the runs of samples in
    // one tile column (its column, the end of the run); down a column: per sample, its tile row and its
    // line in that tile.
    struct SamplePlan {
        int64_t nOrigin = 0;
        int nStep = 1;
        int32_t nFirst = 0;
        int32_t nCount = 0;
        bool bDown = false;
        std::vector<int32_t> tiles;
        std::vector<int32_t> marks;
    };
    // The samples of a piece down image column nColumn, read from sample nNext on into pOut.
    struct ColumnJob {
        int nColumn;
        int32_t nPlan;
        uint8_t* pOut;
        int32_t nNext;
    };

    // The index of the plan for these samples, made on first use within the call.
    int32_t PlanOf(int64_t origin, int step, int32_t first, int32_t n, bool down);
    void GetRowSamples(int row, int32_t plan, uint8_t* buffer);
    template <int Bits> void ReadRowSamples(int row, const SamplePlan& plan, uint8_t* buffer);
    void GetColumnSamples();
    template <int Bits> void ReadColumnSamples();

    CRasterImage& m_image;
    CRepeatPlane m_plane;
    int m_nPixelBytes;
    int m_nCopyStep = 0;
    const int64_t* m_pOffsets = nullptr;
    std::vector<SamplePlan> m_plans; // the first m_nPlans are this call's
    int32_t m_nPlans = 0;
    std::vector<ColumnJob> m_jobs;
};

// Reverses n pixels of p bytes (1 or 3) in place, keeping each pixel's bytes in order.
void ReversePixels(uint8_t* buffer, int64_t n, int p);

// Orientation 0 to 4 (RepeatOrientation); on 0 to 3 the pair becomes the image pixel.
int MapRepeat(const CRasterImage& image, int32_t& x, int32_t& y);
void ClipRowToRepeat(const CRasterImage& image, int32_t& x, int32_t y, int32_t& count);
// 1 when something is left, else 0 (and nothing changed).
int ClipRectToRepeat(const CRasterImage& image, int32_t& x, int32_t& y, int32_t& width, int32_t& height);

void GetRowRepeat(CRasterImage& image, int32_t x, int32_t y, int32_t count, uint8_t* buffer);
void PutRowRepeat(CRasterImage& image, int32_t x, int32_t y, int32_t count, uint8_t* buffer);
void FillRowRepeat(CRasterImage& image, int32_t x, int32_t y, int32_t count, uint32_t value);
// The fill value where the span leaves the plane; returns the pixels read from the image.
int32_t GetRowRepeatFill(CRasterImage& image, int32_t x, int32_t y, int32_t count, uint8_t* buffer,
                         uint32_t fill);
void PutRowRepeatClipped(CRasterImage& image, int32_t x, int32_t y, int32_t count, uint8_t* buffer);
void GetRowRepeatClipped(CRasterImage& image, int32_t& x, int32_t y, int32_t& count, uint8_t* buffer);

// 0, or -1 (nothing read or written) when the point has no image pixel.
int GetPixelRepeat(CRasterImage& image, int32_t x, int32_t y, uint32_t& value);
int PutPixelRepeat(CRasterImage& image, int32_t x, int32_t y, uint32_t value);
// A 24-bit value is a COLORREF here (R in the low byte).
int GetPixelRepeatRGB(CRasterImage& image, int32_t x, int32_t y, uint32_t& value);
int PutPixelRepeatRGB(CRasterImage& image, int32_t x, int32_t y, uint32_t value);

// Rows of width pixels packed one after the other; no clipping; return y + height.
int32_t GetRectRepeat(CRasterImage& image, int32_t x, int32_t y, int32_t width, int32_t height,
                      uint8_t* buffer);
int32_t PutRectRepeat(CRasterImage& image, int32_t x, int32_t y, int32_t width, int32_t height,
                      uint8_t* buffer);
// Rows of the clipped width; an empty result sets width and height to 0.
void GetRectRepeatClipped(CRasterImage& image, int32_t& x, int32_t& y, int32_t& width, int32_t& height,
                          uint8_t* buffer);
// The buffer holds the unclipped rectangle; only the part inside the plane is written.
void PutRectRepeatClipped(CRasterImage& image, int32_t x, int32_t y, int32_t width, int32_t height,
                          uint8_t* buffer);
// Rows of the unclipped width; every byte outside the plane gets the fill byte.
void GetRectRepeatFill(CRasterImage& image, int32_t x, int32_t y, int32_t width, int32_t height,
                       uint8_t* buffer, uint8_t fill);
void FillRectRepeat(CRasterImage& image, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t value);
void FillRectRepeatClipped(CRasterImage& image, int32_t x, int32_t y, int32_t width, int32_t height,
                           uint32_t value);

} // namespace corvale
