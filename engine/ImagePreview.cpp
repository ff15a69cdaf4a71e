/*
 * Allocates a preview's rows, each padded to a multiple of four bytes, and sets every byte to the
 * fill value.
 */
#include "engine/ImagePreview.h"

#include <cstddef>

#include "resources/engine/EngineStrings.h"

namespace corvale {

ImagePreview::ImagePreview(int width, int height, int bits, uint8_t fill)
    : m_nWidth(width), m_nHeight(height), m_nBits(bits == 24 ? 24 : 8), m_nStride(0)
{
    if (width < 1 || height < 1 || width > 0x10000 || height > 0x10000)
        throw IDS_FILE_BAD_DATA;
    // At 24 bits a width of 5 needs 15 bytes and gets 16.
    m_nStride = int((int64_t(m_nBits) * width + 31) / 32 * 4);
    m_pixels.assign(size_t(m_nStride) * size_t(height), fill);
}

} // namespace corvale
