// The reduced copy of an image that the navigator, the thumbnails and the
// tiled format read. Preview pixel (i, j) shows image pixel
// (i * width / preview width, j * height / preview height).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvale {

struct ImagePreview {
    // Sides at least 1, bits 8 or 24; 57368 when the size does not fit.
    ImagePreview(int width, int height, int bits, uint8_t fill);

    uint8_t* Row(int j) { return m_pixels.data() + static_cast<size_t>(j) * m_nStride; }
    const uint8_t* Row(int j) const { return m_pixels.data() + static_cast<size_t>(j) * m_nStride; }

    int m_nWidth;
    int m_nHeight;
    std::vector<uint8_t> m_pixels; // rows top-down, m_nStride bytes each
    int m_nBits;
    int m_nStride;
};

} // namespace corvale
