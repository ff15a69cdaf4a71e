// The thumbnail every saved file carries: taken from the image's preview when
// the image is large, else sampled from its pixels at 100 x 100.
#include <algorithm>

#include "engine/formats/ImageFile.h"

namespace corvale {

namespace {

// Appends one pixel as blue, green, red and moves the caller's out past it; without a palette the
// index itself becomes the grey level.
void PutColour(uint8_t*& out, const RGBQUAD* palette, uint8_t index)
{
    if (palette) {
        *out++ = palette[index].rgbBlue;
        *out++ = palette[index].rgbGreen;
        *out++ = palette[index].rgbRed;
    } else {
        *out++ = index;
        *out++ = index;
        *out++ = index;
    }
}

// Thumbnail rows of every step/100-th preview pixel; answers the sides taken.
void SamplePreview(const ImagePreview& preview, int imageBits, const RGBQUAD* palette, uint8_t* out,
                   int& width, int& height)
{
    // Both axes step by the longer side, which keeps the proportions and gives that side 100
    // samples. A 300 x 150 preview is read every 3 pixels: column 99 maps to 297, while row 50
    // maps to 150 and is skipped, leaving 100 x 50.
    const int64_t step = std::max(preview.m_nWidth, preview.m_nHeight);
    width = height = 0;
    for (int k = 0; k < ThumbnailTrailer::kWrittenSide; ++k) {
        const int64_t r = k * step / 100;
        if (r >= preview.m_nHeight) {
            continue;
        }
        const uint8_t* row = preview.Row(static_cast<int>(r));
        uint8_t* const rowStart = out;
        int taken = 0;
        for (int m = 0; m < ThumbnailTrailer::kWrittenSide; ++m) {
            const int64_t c = m * step / 100;
            if (c >= preview.m_nWidth) {
                continue;
            }
            if (preview.m_nBits == 24) {
                const uint8_t* p = row + 3 * c;
                *out++ = p[0];
                *out++ = p[1];
                *out++ = p[2];
            } else {
                // A 1-bit image's preview byte is its pixel: any set value is index 1.
                const uint8_t v = imageBits == 1 ? (row[c] != 0 ? 1 : 0) : row[c];
                PutColour(out, palette, v);
            }
            ++taken;
        }
        // Moves on to the padded row length: 50 pixels take 150 bytes and the next row starts at
        // 152. The two bytes between stay zero from the allocation.
        out = rowStart + ThumbnailTrailer::ThumbnailRowBytes(taken);
        width = taken;
        ++height;
    }
}

} // namespace

void CImageFile::MakeThumbnailFromImage(CRasterImage& image, const RGBQUAD* palette)
{
    // Cleared before the allocation, so a throw there leaves no thumbnail and a length of 0.
    m_pThumbnail.reset();
    m_nThumbnailBytes = 0;
    m_pThumbnail = std::make_unique<uint8_t[]>(kThumbnailWriteBufferSize);
    uint8_t* const pixels = m_pThumbnail.get();
    const int64_t w = image.GetWidth(), h = image.GetHeight();
    const int bits = image.GetBitsPerPixel();
    int tw = 0, th = 0;
    const ImagePreview* preview = image.GetPreview();
    if (preview && w >= 256 && h >= 256) {
        SamplePreview(*preview, bits, palette, pixels, tw, th);
    }
    // When no preview was sampled both sides are still 0 and land here too. A 1000 x 90 preview
    // gives only 9 rows, under kMinSide.
    if (tw < ThumbnailTrailer::kMinSide || th < ThumbnailTrailer::kMinSide) {
        // Very long or very narrow images: the preview gives too few samples,
        // and a file without a thumbnail would lose its attributes.
        std::fill(pixels, pixels + kThumbnailWriteBufferSize, 0);
        int64_t s = std::max(w, h);
        if (s > 2000) {
            s = 1500;
        }
        const uint32_t ink = m_info.m_crInk == -1 ? 0u : static_cast<uint32_t>(m_info.m_crInk);
        uint8_t* out = pixels;
        for (int i = 0; i < ThumbnailTrailer::kWrittenSide; ++i) {
            const int y = static_cast<int>((h >= 100 ? i * s / 100 : i) % h);
            for (int j = 0; j < ThumbnailTrailer::kWrittenSide; ++j) {
                const int x = static_cast<int>((w >= 100 ? j * s / 100 : j) % w);
                uint32_t value = 0;
                image.GetPixel(value, x, y);
                if (bits == 1) {
                    // The ink is a COLORREF with blue in bits 16 to 23, so the highest shift comes
                    // first to give blue, green, red; the palette plays no part here.
                    if (value) {
                        *out++ = static_cast<uint8_t>(ink >> 16);
                        *out++ = static_cast<uint8_t>(ink >> 8);
                        *out++ = static_cast<uint8_t>(ink);
                    } else {
                        *out++ = 255;
                        *out++ = 255;
                        *out++ = 255;
                    }
                } else if (bits == 24) {
                    *out++ = static_cast<uint8_t>(value);
                    *out++ = static_cast<uint8_t>(value >> 8);
                    *out++ = static_cast<uint8_t>(value >> 16);
                } else {
                    PutColour(out, palette, static_cast<uint8_t>(value));
                }
            }
        }
        tw = th = ThumbnailTrailer::kWrittenSide;
    }
    ThumbnailTrailer trailer;
    trailer.m_nWidth = tw;
    trailer.m_nHeight = th;
    const int64_t pixelBytes = trailer.PixelBytes();
    // The trailer directly follows the rows actually produced, 15000 bytes for 100 x 50; a full
    // 100 x 100 fills the buffer exactly.
    trailer.WriteTo(pixels + pixelBytes);
    m_nThumbnailBytes = static_cast<int>(pixelBytes + ThumbnailTrailer::kSize);
}

} // namespace corvale
