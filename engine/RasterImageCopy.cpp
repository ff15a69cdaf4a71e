/*
 * Makes a full copy of a raster image. The constructor allocates tiles of the source's size and
 * depth, then takes over masks, pixels, attributes and finally the bitmap header. Pixels go
 * through one row buffer, read from the source's tiles and written to this image's; the escape key
 * ends the loop by throwing IDS_USER_BREAK.
 */
#include <algorithm>
#include <optional>
#include <vector>

#include "engine/RasterImage.h"
#include "engine/ReducedCopies.h"
#include "engine/StatusProgress.h"
#include "resources/engine/EngineStrings.h"

namespace corvale {

namespace {

} // namespace

CRasterImage::CRasterImage(CRasterImage& source, int showProgress) : CRasterImage()
{
    m_bModified = 1;
    AllocateTiles(source.m_nWidth, source.m_nHeight, source.m_wBitsPerPixel, 4, 0, 0);
    // After AllocateTiles, whose FreeStorage would drop them.
    for (int k = 0; k < 2; ++k) {
        m_maskList[k] = source.m_maskList[k];
        m_nMaskCount[k] = std::min<int>(source.m_nMaskCount[k], int(m_maskList[k].size()));
    }
    CopyPixelsFrom(source, showProgress);
    CopyImageAttributes(this, &source);
    UpdateBitmapInfoHeader(&m_pBitmapInfo->bmiHeader);
}

void CRasterImage::CopyPixelsFrom(CRasterImage& source, int showProgress)
{
    // A taller source is accepted and only its first m_nHeight rows are copied; width and depth
    // must match because one row buffer serves both images.
    if (!m_pTiles || !source.m_pTiles || source.m_nWidth != m_nWidth ||
        source.m_wBitsPerPixel != m_wBitsPerPixel || source.m_nHeight < m_nHeight)
        throw IDS_FILE_BAD_DATA;
    std::vector<uint8_t> row(static_cast<size_t>(GetLineBytes()));
    // Ends the display also when an exception leaves the loop.
    std::optional<CStatusProgress> progress;
    if (showProgress)
        progress.emplace(m_nHeight, nullptr);
    for (int i = 0; i < m_nHeight; ++i) {
        if (progress && progress->Step(i) == kEscCode)
            throw IDS_USER_BREAK;
        // One-bit rows travel packed, which spares widening each pixel to a byte and back.
        if (m_wBitsPerPixel == 1) {
            source.GetPackedRow(row.data(), i);
            PutPackedRow(row.data(), i);
        } else {
            source.GetRow(row.data(), i);
            PutRow(row.data(), i);
        }
    }
}

} // namespace corvale
