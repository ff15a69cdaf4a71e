#include <vector>

#include "engine/ImageOps.h"
#include "engine/RepeatMap.h"
#include "engine/StatusProgress.h"
#include "engine/TileWalk.h"

namespace corvale {

void InvertImage(CRasterImage* image)
{
    if (!image)
        return;
    const int bits = image->GetBitsPerPixel();
    if (bits == 1 || bits == 8) {
        // Only the colours change, so the image is not marked modified here.
        for (int i = 0; i < image->GetPaletteSize(); ++i) {
            RGBQUAD& entry = image->m_pPalette[i];
            entry.rgbBlue = uint8_t(255 - entry.rgbBlue);
            entry.rgbGreen = uint8_t(255 - entry.rgbGreen);
            entry.rgbRed = uint8_t(255 - entry.rgbRed);
        }
        return;
    }
    if (bits != 24 || image->GetTileCount() == 0)
        return;
    std::vector<uint8_t> row(3 * size_t(image->GetTileWidth()));
    // Inverting half an image would leave it unusable, so Esc is not offered.
    CStatusProgress progress(image->GetTileCount(), " ");
    WalkTilesInOrder(
        *image, [&](int tile) { progress.Step(tile); },
        [&](int y, int x, int count) {
            GetRowRepeatFill(*image, x, y, count, row.data(), 0xFFFFFFFF);
            for (size_t i = 0; i < 3 * size_t(count); ++i)
                row[i] = uint8_t(255 - row[i]);
            PutRowRepeatClipped(*image, x, y, count, row.data());
        });
}

} // namespace corvale
