#include "engine/Compositor.h"

#include <vector>

#include "engine/ErrorReport.h"
#include "engine/RasterImage.h"
#include "engine/RepeatMap.h"
#include "engine/RowWriter.h"
#include "engine/ScaleTable.h"

namespace corvale {

namespace {

BlitResult Rejected()
{
    return BlitResult{-1, nullptr};
}

int PixelBytes(int32_t bits)
{
    return bits == 24 ? 3 : 1;
}

int64_t DibStride(const BITMAPINFOHEADER& header)
{
    return (int64_t{header.biWidth} * header.biBitCount + 31) / 32 * 4;
}

// Whether the rectangle's rows, as the writers address them, lie inside a buffer of size bytes.
bool DibHolds(const BITMAPINFOHEADER& header, size_t size, int32_t dx, int32_t dy, int32_t dw, int32_t dh)
{
    const int64_t lastRow = int64_t{dy} + dh - 1;
    const int64_t rowEnd = ((int64_t{dx} + dw) * header.biBitCount + 7) / 8;
    const int64_t needed = lastRow * DibStride(header) + rowEnd;
    return uint64_t(needed) <= size;
}

} // namespace

BlitResult Blit(CRasterImage& source, const BlitDestination& destination, int32_t dx, int32_t dy, int32_t dw,
                int32_t dh, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t repeatMode,
                int32_t blendCode)
{
    // The source is read through a plane of its own; its repeat settings stay as they are.
    const CRepeatPlane plane = RepeatPlaneOf(source, repeatMode);
    if (sw < 1 || sh < 1)
        return Rejected();
    int32_t cx = sx;
    int32_t cy = sy;
    int32_t cw = sw;
    int32_t ch = sh;
    if (!plane.ClipRect(cx, cy, cw, ch) || cw != sw || ch != sh)
        return Rejected();

    const bool toImage = destination.pImage != nullptr;
    int64_t width = 0;
    int64_t height = 0;
    int32_t bits = 0;
    if (toImage) {
        if (destination.pImage == &source)
            return Rejected();
        width = destination.pImage->GetWidth();
        height = destination.pImage->GetHeight();
        bits = destination.pImage->GetBitsPerPixel();
    } else {
        if (!destination.pHeader || !destination.pBits)
            return Rejected();
        width = destination.pHeader->biWidth;
        height = destination.pHeader->biHeight;
        bits = destination.pHeader->biBitCount;
    }
    if (dw < 1 || dh < 1 || dx < 0 || dy < 0 || int64_t{dx} + dw > width || int64_t{dy} + dh > height)
        return Rejected();
    if (!toImage && !DibHolds(*destination.pHeader, destination.nBitsSize, dx, dy, dw, dh))
        return Rejected();
    const int32_t sourceBits = source.GetBitsPerPixel();
    if (blendCode < 0 || !((blendCode == BlendCopy && bits == sourceBits) || bits == 24))
        return Rejected();

    try {
        RowWriter writer = nullptr;
        const BlendTable table = MakeBlendTable(source, bits, blendCode, writer, toImage);

        const int sp = PixelBytes(sourceBits);
        const ScaleTable horizontal = MakeScaleTable(sw, dw);
        const ScaleTable vertical = MakeScaleTable(sh, dh);
        const RowResampler resample = ChooseResampler(horizontal, sp);
        // Shrinking, only the pixels that reach the destination are read.
        std::vector<int64_t> samples;
        if (sw > dw) {
            samples.reserve(size_t(dw));
            ForEachScaleRun(horizontal, [&](int64_t pixel, int32_t) { samples.push_back(pixel); });
        }
        std::vector<uint8_t> sourceRow(size_t(samples.empty() ? sw : dw) * sp);
        std::vector<uint8_t> resampled(sw == dw || !samples.empty() ? 0 : size_t(dw) * sp);
        std::vector<uint8_t> readRow(toImage && blendCode >= BlendSubtractSource ? size_t(dw) * 3 : 0);
        std::vector<uint8_t> conversion(
            toImage && (blendCode != BlendCopy || bits != sourceBits) ? size_t(dw) * PixelBytes(bits) : 0);

        RowTarget target;
        target.pImage = destination.pImage;
        target.nX = dx;
        target.pConversion = conversion.data();
        target.pRead = readRow.data();
        target.nEntries = source.GetPaletteSize();
        const int64_t stride = toImage ? 0 : DibStride(*destination.pHeader);

        CRepeatAccess reader(source, plane);
        int32_t row = 0;
        ForEachScaleRun(vertical, [&](int64_t sourceRowIndex, int32_t repeat) {
            const uint8_t* line = sourceRow.data();
            if (samples.empty()) {
                reader.GetRow(sx, sy + sourceRowIndex, sw, sourceRow.data());
                line = resample(horizontal, sourceRow.data(), resampled.data());
            } else {
                reader.GetSamples(sx, sy + sourceRowIndex, sw, samples.data(), dw, sourceRow.data());
            }
            for (int32_t k = 0; k < repeat; ++k, ++row) {
                if (toImage) {
                    target.nY = dy + row;
                    if (!readRow.empty())
                        destination.pImage->GetRowSpan(readRow.data(), target.nY, dx, dw);
                } else {
                    target.pDibRow = destination.pBits + (int64_t{dy} + dh - 1 - row) * stride;
                }
                writer(line, dw, table.data(), target);
            }
        });
        return BlitResult{};
    } catch (...) {
        return BlitResult{-1, std::current_exception()};
    }
}

BlitResult BlitToDib(CRasterImage& source, const BITMAPINFOHEADER& header, uint8_t* bits, size_t bitsSize,
                     int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy, int32_t sw,
                     int32_t sh, int32_t repeatMode, int32_t blendCode)
{
    BlitDestination destination;
    destination.pHeader = &header;
    destination.pBits = bits;
    destination.nBitsSize = bitsSize;
    return Blit(source, destination, dx, dy, dw, dh, sx, sy, sw, sh, repeatMode, blendCode);
}

BlitResult BlitToImage(CRasterImage& source, CRasterImage& destination, int32_t dx, int32_t dy, int32_t dw,
                       int32_t dh, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t repeatMode,
                       int32_t blendCode)
{
    BlitDestination target;
    target.pImage = &destination;
    return Blit(source, target, dx, dy, dw, dh, sx, sy, sw, sh, repeatMode, blendCode);
}

void ReportBlitFailure(BlitResult& result)
{
    if (!result.failure)
        return;
    const std::exception_ptr failure = result.failure;
    result.failure = nullptr;
    RunGuarded([&] { std::rethrow_exception(failure); });
}

} // namespace corvale
