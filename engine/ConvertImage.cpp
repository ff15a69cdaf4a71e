#include <algorithm>
#include <vector>

#include "engine/ImageOps.h"
#include "engine/StatusProgress.h"
#include "engine/TileWalk.h"

namespace corvale {

namespace {

uint8_t GreyOf(int blue, int green, int red)
{
    return uint8_t(0.11 * blue + 0.59 * green + 0.30 * red + 0.5);
}

uint8_t GreyOf(const RGBQUAD& entry)
{
    return GreyOf(entry.rgbBlue, entry.rgbGreen, entry.rgbRed);
}

void SetGreyRamp(CRasterImage& image)
{
    for (int i = 0; i < 256; ++i)
        image.m_pPalette[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), uint8_t(i)};
}

// Kind 2 with one colour covering the whole palette, and no ink colour.
void MarkGreySeparated(CRasterImage& image)
{
    image.m_crInkColor = 0;
    image.m_nSeparationKind = 2;
    image.m_nSeparatedCount = 1;
    image.m_separations[0] = SeparationRange{0, 256};
}

std::unique_ptr<CRasterImage> NewEightBitLike(CRasterImage& source)
{
    auto image = std::make_unique<CRasterImage>();
    image->CreateBlank(source.GetWidth(), source.GetHeight(), 8, 0xFFFFFF);
    CopyImageAttributes(image.get(), &source);
    return image;
}

// Fills destination from source, one destination tile at a time, with
// convert(source row part, destination row part, pixels). False on Esc.
template <class Convert>
bool ConvertPixels(CRasterImage& source, CRasterImage& destination, size_t sourcePixelBytes, Convert convert)
{
    std::vector<uint8_t> in(size_t(destination.GetTileWidth()) * sourcePixelBytes);
    std::vector<uint8_t> out(size_t(destination.GetTileWidth()));
    CStatusProgress progress(destination.GetTileCount(), " ");
    for (int i = 0; i < destination.GetTileCount(); ++i) {
        if (progress.Step(i) == kEscCode)
            return false;
        const CRasterTile& tile = destination.GetTile(i);
        for (int k = 0; k < tile.m_nRows; ++k) {
            const int y = tile.m_nFirstRow + k * destination.GetRowInterleave();
            source.GetRowSpan(in.data(), y, tile.m_nFirstColumn, tile.m_nWidth);
            convert(in.data(), out.data(), tile.m_nWidth);
            destination.PutRowSpan(out.data(), y, tile.m_nFirstColumn, tile.m_nWidth);
        }
    }
    return true;
}

} // namespace

std::unique_ptr<CRasterImage> ExpandOneBitImage(CRasterImage& source)
{
    if (source.GetBitsPerPixel() != 1 || source.GetTileCount() == 0)
        return nullptr;
    std::unique_ptr<CRasterImage> image = NewEightBitLike(source);
    for (int i = 0; i < 256; ++i)
        image->m_pPalette[i] = i < 2 ? source.m_pPalette[i] : RGBQUAD{255, 255, 255, 0};
    const bool done = ConvertPixels(source, *image, 1, [](const uint8_t* in, uint8_t* out, int count) {
        std::copy(in, in + count, out);
    });
    // A partial image looks finished, so a stopped expansion gives nothing.
    if (!done)
        return nullptr;
    image->m_nSeparationKind = 1;
    image->m_nSeparatedCount = 2;
    image->m_separations[0] = SeparationRange{0, 1};
    image->m_separations[1] = SeparationRange{1, 1};
    return image;
}

std::unique_ptr<CRasterImage> ConvertToGreyImage(CRasterImage& source)
{
    if (source.GetBitsPerPixel() != 24 || source.GetTileCount() == 0)
        return nullptr;
    std::unique_ptr<CRasterImage> image = NewEightBitLike(source);
    SetGreyRamp(*image);
    const bool done = ConvertPixels(source, *image, 3, [](const uint8_t* in, uint8_t* out, int count) {
        for (int i = 0; i < count; ++i, in += 3)
            out[i] = GreyOf(in[0], in[1], in[2]);
    });
    if (!done)
        return nullptr;
    MarkGreySeparated(*image);
    return image;
}

void ConvertPaletteToGrey(CRasterImage& image)
{
    if (image.GetBitsPerPixel() != 8 || image.GetTileCount() == 0)
        return;
    RGBQUAD* palette = image.m_pPalette;
    if (image.m_nSeparationKind != 2 && image.m_nSeparationKind != 3) {
        uint8_t grey[256];
        for (int i = 0; i < 256; ++i)
            grey[i] = GreyOf(palette[i]);
        // The remap cannot be undone without a copy of every pixel, and a
        // stop part-way would leave grey indices under the old palette (or the
        // old indices under the grey one): once begun it runs to its end, Esc
        // or not, and the palette turns grey with the last tile.
        std::vector<uint8_t> row(size_t(image.GetTileWidth()));
        {
            CStatusProgress progress(image.GetTileCount(), " ");
            WalkTilesInOrder(
                image, [&](int tile) { progress.Step(tile); },
                [&](int y, int x, int count) {
                    image.GetRowSpan(row.data(), y, x, count);
                    for (int i = 0; i < count; ++i)
                        row[size_t(i)] = grey[row[size_t(i)]];
                    image.PutRowSpan(row.data(), y, x, count);
                });
        }
        SetGreyRamp(image);
        MarkGreySeparated(image);
        return;
    }

    // Separated images keep their pixels; each separated colour becomes a grey
    // ramp unless it is grey already, every other entry its own grey.
    const RGBQUAD* old = palette;
    RGBQUAD result[256];
    std::copy(old, old + 256, result);
    bool inRange[256] = {};
    const int ranges = std::clamp(image.m_nSeparatedCount, 0, kMaxSeparations);
    for (int s = 0; s < ranges; ++s) {
        const int first = image.m_separations[s].nFirst;
        if (first < 0 || first > 255)
            continue;
        const int n = std::min(image.m_separations[s].nCount, 255);
        if (n < 2) {
            result[first].rgbBlue = result[first].rgbGreen = result[first].rgbRed = GreyOf(old[first]);
            inRange[first] = true;
            continue;
        }
        const int last = std::min(first + n - 1, 255);
        bool coloured = false;
        for (int i = first; i <= last; ++i) {
            inRange[i] = true;
            coloured = coloured || old[i].rgbBlue != old[i].rgbGreen || old[i].rgbGreen != old[i].rgbRed;
        }
        if (!coloured)
            continue;
        for (int i = first; i <= last; ++i) {
            const uint8_t g = uint8_t((i - first) * (255.0 / n) + 0.5);
            result[i].rgbBlue = result[i].rgbGreen = result[i].rgbRed = g;
        }
    }
    for (int i = 0; i < 256; ++i)
        if (!inRange[i])
            result[i].rgbBlue = result[i].rgbGreen = result[i].rgbRed = GreyOf(old[i]);
    std::copy(result, result + 256, palette);
}

} // namespace corvale
