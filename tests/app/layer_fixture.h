// Layers of random runs of pixels with random palettes, for the view and document tests.
#pragma once

#include <cstdint>
#include <memory>
#include <random>

#include "engine/RasterImage.h"

namespace corvale::test {

inline std::unique_ptr<CRasterImage> RandomLayer(int w, int h, int bits, int dpi, uint32_t seed)
{
    auto image = std::make_unique<CRasterImage>();
    image->AllocateTiles(w, h, bits, 1, 16, 16);
    std::mt19937 rng(seed);
    if (bits != 24)
        for (int i = 0; i < (bits == 1 ? 2 : 256); ++i)
            image->m_pPalette[i] = RGBQUAD{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 0};
    // Runs of equal pixels, so that scaling shows, with single pixels between them.
    const uint32_t mask = bits == 24 ? 0xFFFFFF : bits == 8 ? 0xFF : 1;
    for (int y = 0; y < h; ++y) {
        uint32_t value = rng() & mask;
        for (int x = 0; x < w; ++x) {
            if (rng() % 3 == 0)
                value = rng() & mask;
            image->PutPixel(value, x, y);
        }
    }
    image->m_nResolution = dpi;
    return image;
}

} // namespace corvale::test
