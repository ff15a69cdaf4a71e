/*
 * Draws a scaled, blended rectangle of a repeating image into a bitmap or another image. Arguments
 * are checked before anything is written; then a vertical scale table drives the loop, each run
 * fetching one source row and writing it as many times as the run repeats. A composition takes a
 * one-pass route when all its layers qualify, and otherwise blits them in turn. Exceptions raised
 * while drawing are stored in the result, to be shown later by ReportBlitFailure.
 */
#include "engine/Compositor.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/ErrorReport.h"
#include "engine/RasterImage.h"
#include "engine/RepeatMap.h"
#include "engine/RowWriter.h"
#include "engine/ScaleTable.h"

namespace corvale {

namespace {

// Carries no exception, so ReportBlitFailure stays silent for it.
BlitResult Rejected()
{
    return BlitResult{-1, nullptr};
}

int PixelBytes(int32_t bits)
{
    // One-bit pixels travel through the row buffers as a whole byte each, like 8-bit ones.
    return bits == 24 ? 3 : 1;
}

int64_t DibStride(const BITMAPINFOHEADER& header)
{
    // Rows are padded to whole 32-bit words: 10 pixels of 24 bits give (240 + 31) / 32 * 4 = 32
    // bytes. The product is 64-bit so that a wide bitmap cannot overflow it.
    return (int64_t{header.biWidth} * header.biBitCount + 31) / 32 * 4;
}

// Whether the rectangle's rows, as the writers address them, lie inside a buffer of size bytes.
bool DibHolds(const BITMAPINFOHEADER& header, size_t size, int32_t dx, int32_t dy, int32_t dw, int32_t dh)
{
    const int64_t lastRow = int64_t{dy} + dh - 1;
    const int64_t rowEnd = ((int64_t{dx} + dw) * header.biBitCount + 7) / 8;
    // Counts only up to the last byte written, so the final row needs no padding. With stride 32,
    // dx 2, dw 3, dy 1, dh 2 at 24 bits: 2 * 32 + 15 = 79 bytes. Accepts checks the rectangle
    // first, which keeps this from going negative before the unsigned cast.
    const int64_t needed = lastRow * DibStride(header) + rowEnd;
    return uint64_t(needed) <= size;
}

// The checks of a blit (steps that reject without drawing); the destination's depth when accepted.
bool Accepts(const CRasterImage& source, const CRepeatPlane& plane, const BlitDestination& destination,
             int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
             int32_t blendCode, int32_t& bits)
{
    if (sw < 1 || sh < 1)
        return false;
    int32_t cx = sx;
    int32_t cy = sy;
    int32_t cw = sw;
    int32_t ch = sh;
    // The clip works on copies. A rectangle it would cut is refused, not trimmed, because a
    // smaller source would change the scale.
    if (!plane.ClipRect(cx, cy, cw, ch) || cw != sw || ch != sh)
        return false;
    int64_t width = 0;
    int64_t height = 0;
    if (destination.pImage) {
        // Rows are read while others are being written, so an image drawn into itself would pick
        // up its own output.
        if (destination.pImage == &source)
            return false;
        width = destination.pImage->GetWidth();
        height = destination.pImage->GetHeight();
        bits = destination.pImage->GetBitsPerPixel();
    } else {
        if (!destination.pHeader || !destination.pBits)
            return false;
        width = destination.pHeader->biWidth;
        height = destination.pHeader->biHeight;
        bits = destination.pHeader->biBitCount;
    }
    // Summed in 64 bits: dx 2147483647 with dw 1 would wrap negative in 32 bits and pass.
    if (dw < 1 || dh < 1 || dx < 0 || dy < 0 || int64_t{dx} + dw > width || int64_t{dy} + dh > height)
        return false;
    if (!destination.pImage && !DibHolds(*destination.pHeader, destination.nBitsSize, dx, dy, dw, dh))
        return false;
    // BuildBlendTable requires a code of at least 0, so negative ones stop here.
    return blendCode >= 0 && ((blendCode == BlendCopy && bits == source.GetBitsPerPixel()) || bits == 24);
}

// The source rows of a blit in the order of the vertical schedule, read through the plane and
// resampled to dw pixels. Shrinking, only the pixels that reach the destination are read, a block of
// rows at a time.
class BlitRows {
public:
    BlitRows(CRasterImage& source, const CRepeatPlane& plane, int32_t sx, int32_t sy, int32_t sw, int32_t dw,
             const ScaleTable& vertical)
        : m_reader(source, plane), m_nX(sx), m_nWidth(sw), m_nOut(dw), m_horizontal(MakeScaleTable(sw, dw))
    {
        m_nPixelBytes = PixelBytes(source.GetBitsPerPixel());
        m_resample = ChooseResampler(m_horizontal, m_nPixelBytes);
        // One entry per run, so Next must be called exactly once for each run of this same table.
        ForEachScaleRun(vertical, [&](int64_t row, int32_t) { m_rows.push_back(sy + row); });
        if (sw > dw) {
            m_samples.reserve(size_t(dw));
            // Unlike the rows, these offsets stay relative to sx, which the reader receives
            // separately.
            ForEachScaleRun(m_horizontal, [&](int64_t pixel, int32_t) { m_samples.push_back(pixel); });
            // Every z-th pixel both ways: the reader may take them from reduced copies of the source.
            if (m_horizontal[0] == 0 && vertical[0] == 0 && vertical[1] < 0 && vertical[2] == m_horizontal[2])
                m_reader.UseReducedCopies(m_horizontal[2]);
            const size_t rowBytes = size_t(dw) * m_nPixelBytes;
            // A 24-bit row of 4000 pixels takes 12000 bytes, giving 21 rows a block; at 1000
            // pixels the quotient 87 is cut to 64. The lower bound keeps one row even when a row
            // exceeds the block size.
            m_nBlockRows = int32_t(std::clamp<size_t>(kSampleBlockBytes / rowBytes, 1, kMaxBlockRows));
            m_source.resize(rowBytes * size_t(m_nBlockRows));
        } else {
            m_source.resize(size_t(sw) * m_nPixelBytes);
            m_resampled.resize(sw == dw ? 0 : size_t(dw) * m_nPixelBytes);
        }
    }

    // The next source row of the schedule, dw pixels.
    const uint8_t* Next()
    {
        // The returned pointer is good only until the next call, which may refill the buffer.
        const size_t i = m_nNext++;
        if (m_samples.empty()) {
            m_reader.GetRow(m_nX, m_rows[i], m_nWidth, m_source.data());
            return m_resample(m_horizontal, m_source.data(), m_resampled.data());
        }
        const size_t rowBytes = size_t(m_nOut) * m_nPixelBytes;
        // Both bounds start at 0, so the first call loads a block. With 50 scheduled rows and
        // blocks of 21, reads happen at 0, 21 and 42, the last for 8 rows.
        if (i >= m_nBlockEnd) {
            const int32_t m = int32_t(std::min(m_rows.size() - i, size_t(m_nBlockRows)));
            m_reader.GetSampleRows(m_nX, m_rows.data() + i, m, m_nWidth, m_samples.data(), m_nOut,
                                   m_source.data(), rowBytes);
            m_nBlockFirst = i;
            m_nBlockEnd = i + size_t(m);
        }
        return m_source.data() + (i - m_nBlockFirst) * rowBytes;
    }

private:
    // Sampled rows read together: enough to share their tiles, few enough to stay in the cache.
    static constexpr size_t kSampleBlockBytes = 256 * 1024;
    static constexpr size_t kMaxBlockRows = 64;

    CRepeatAccess m_reader;
    // The first two are in plane pixels, m_nOut in destination pixels.
    int32_t m_nX, m_nWidth, m_nOut;
    int m_nPixelBytes = 1;
    ScaleTable m_horizontal;
    RowResampler m_resample = nullptr;
    std::vector<int64_t> m_rows; // plane rows of the schedule
    size_t m_nNext = 0;
    // Empty unless shrinking; Next uses that to choose between whole rows and sampled blocks.
    std::vector<int64_t> m_samples;
    int32_t m_nBlockRows = 1;
    // The loaded block covers schedule positions from m_nBlockFirst up to, but not including,
    // m_nBlockEnd.
    size_t m_nBlockFirst = 0;
    size_t m_nBlockEnd = 0;
    std::vector<uint8_t> m_source;
    std::vector<uint8_t> m_resampled;
};

// Layers that are all one-bit, the first not reading the destination: every pixel of the result
// depends only on which layers have ink there. Returns the colour of each combination (bit l of the
// index is layer l's pixel), 4 bytes B, G, R, 0 each, as the layers drawn one by one would leave it;
// empty when the layers do not qualify.
BlendTable CombinedColours(const ComposeLayer* layers, int count)
{
    // A first code above BlendOnWhite would make the result depend on the destination, which the
    // index does not hold.
    if (count < 2 || count > kMaxCombinedLayers || layers[0].nBlendCode > BlendOnWhite)
        return {};
    for (int l = 0; l < count; ++l) {
        if (layers[l].pImage->GetBitsPerPixel() != 1)
            return {};
    }
    // Three layers give 8 combinations, 32 bytes.
    BlendTable colours(size_t(4) << count, 0);
    for (int l = 0; l < count; ++l) {
        const CRasterImage& image = *layers[l].pImage;
        const auto* palette = reinterpret_cast<const uint8_t*>(image.m_pPalette);
        const int32_t code = std::min<int32_t>(layers[l].nBlendCode, BlendAlpha);
        const BlendTable table = BuildBlendTable(1, palette, 2, 24, code, image.m_nOpacity);
        for (size_t c = 0; c < colours.size() / 4; ++c) {
            // Combination 5 is binary 101: layers 0 and 2 use palette entry 1, layer 1 uses entry
            // 0.
            const size_t e = (c >> l) & 1;
            for (size_t ch = 0; ch < 3; ++ch) {
                // The running colour: the destination for this layer and then its result. Layers
                // must therefore stay the outer loop, in drawing order.
                uint8_t& d = colours[c * 4 + ch];
                d = code <= BlendOnWhite ? table[e * 4 + ch] : table[e * 768 + ch * 256 + d];
            }
        }
    }
    return colours;
}

// The combined path: each source row of every layer read once, their pixels joined into one index per
// pixel, which is looked up once.
BlitResult ComposeCombined(const ComposeLayer* layers, int count, const BlendTable& colours,
                           const BITMAPINFOHEADER& header, uint8_t* bits, int32_t dx, int32_t dy, int32_t dw,
                           int32_t dh, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t repeatMode)
{
    try {
        // One vertical table serves all layers because they share both rectangles, which
        // ComposeToDib has already checked for each.
        const ScaleTable vertical = MakeScaleTable(sh, dh);
        std::vector<BlitRows> rows;
        // Reserved up front so that the row readers are built in place and not moved as the vector
        // grows.
        rows.reserve(size_t(count));
        for (int l = 0; l < count; ++l) {
            CRasterImage& image = *layers[l].pImage;
            rows.emplace_back(image, RepeatPlaneOf(image, repeatMode), sx, sy, sw, dw, vertical);
        }
        const ColourPairs pairs = MakeColourPairs(colours.data(), 1 << count);
        const int64_t stride = DibStride(header);
        int32_t row = 0;
        ForEachScaleRun(vertical, [&](int64_t, int32_t repeat) {
            const uint8_t* lines[kMaxCombinedLayers];
            // Every layer advances once per run, which keeps their rows aligned.
            for (int l = 0; l < count; ++l)
                lines[l] = rows[size_t(l)].Next();
            const size_t bytes = size_t(dw) * 3;
            // The bitmap is bottom-up: with dy 10 and dh 5, row 0 goes to memory row 14 and row 4
            // to memory row 10.
            uint8_t* first = bits + (int64_t{dy} + dh - 1 - row) * stride + size_t(dx) * 3;
            CombinedRow(first, lines, count, dw, pairs, colours.data());
            // The result does not depend on the destination, so repeats are plain copies. They go
            // to lower addresses, and only the rectangle's bytes are copied, leaving its
            // neighbours untouched.
            for (int32_t k = 1; k < repeat; ++k)
                std::memcpy(first - k * stride, first, bytes);
            row += repeat;
        });
        return BlitResult{};
    } catch (...) {
        // Rows already written stay in the bitmap.
        return BlitResult{-1, std::current_exception()};
    }
}

} // namespace

BlitResult Blit(CRasterImage& source, const BlitDestination& destination, int32_t dx, int32_t dy, int32_t dw,
                int32_t dh, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t repeatMode,
                int32_t blendCode)
{
    // The source is read through a plane of its own; its repeat settings stay as they are.
    const CRepeatPlane plane = RepeatPlaneOf(source, repeatMode);
    int32_t bits = 0;
    if (!Accepts(source, plane, destination, dx, dy, dw, dh, sx, sy, sw, sh, blendCode, bits))
        return Rejected();
    const bool toImage = destination.pImage != nullptr;
    const int32_t sourceBits = source.GetBitsPerPixel();

    try {
        RowWriter writer = nullptr;
        // Table and writer are chosen together and must be used together, since the writer expects
        // that table's layout.
        const BlendTable table = MakeBlendTable(source, bits, blendCode, writer, toImage);
        const ScaleTable vertical = MakeScaleTable(sh, dh);
        BlitRows rows(source, plane, sx, sy, sw, dw, vertical);
        // Codes from BlendSubtractSource up need the current destination pixels. Accepts allows
        // them only into 24 bits, hence 3 bytes per pixel.
        std::vector<uint8_t> readRow(toImage && blendCode >= BlendSubtractSource ? size_t(dw) * 3 : 0);
        // Left empty for a same-depth copy. An 8-bit source copied 100 pixels wide into a 24-bit
        // image needs 300 bytes.
        std::vector<uint8_t> conversion(
            toImage && (blendCode != BlendCopy || bits != sourceBits) ? size_t(dw) * PixelBytes(bits) : 0);

        // These fields hold for the whole blit; the row position is set inside the loop.
        RowTarget target;
        target.pImage = destination.pImage;
        target.nX = dx;
        target.pConversion = conversion.data();
        target.pRead = readRow.data();
        target.nEntries = source.GetPaletteSize();
        target.nOpacity = ClampOpacity(source.m_nOpacity);
        const int64_t stride = toImage ? 0 : DibStride(*destination.pHeader);

        int32_t row = 0;
        ForEachScaleRun(vertical, [&](int64_t, int32_t repeat) {
            const uint8_t* line = rows.Next();
            // Each repeat runs the writer again, because blending may meet different destination
            // pixels on every row.
            for (int32_t k = 0; k < repeat; ++k, ++row) {
                if (toImage) {
                    target.nY = dy + row;
                    // Must come before the writer, which replaces this row.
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
    // pImage stays null, which is what makes Blit take the bitmap route.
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
    // With pImage set, Blit takes size and depth from the image and ignores the bitmap fields.
    BlitDestination target;
    target.pImage = &destination;
    return Blit(source, target, dx, dy, dw, dh, sx, sy, sw, sh, repeatMode, blendCode);
}

BlitResult ComposeToDib(const ComposeLayer* layers, int count, const BITMAPINFOHEADER& header, uint8_t* bits,
                        size_t bitsSize, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy,
                        int32_t sw, int32_t sh, int32_t repeatMode)
{
    BlitDestination destination;
    destination.pHeader = &header;
    destination.pBits = bits;
    destination.nBitsSize = bitsSize;
    bool combine = true;
    // A failed check only turns combining off. The separate blits below then draw the layers
    // before the bad one and return its rejection, as single calls would. With no layers nothing
    // is drawn and the result is success.
    for (int l = 0; l < count && combine; ++l) {
        CRasterImage& image = *layers[l].pImage;
        int32_t depth = 0;
        combine = Accepts(image, RepeatPlaneOf(image, repeatMode), destination, dx, dy, dw, dh, sx, sy, sw, sh,
                          layers[l].nBlendCode, depth) &&
                  depth == 24;
    }
    const BlendTable colours = combine ? CombinedColours(layers, count) : BlendTable{};
    if (!colours.empty())
        return ComposeCombined(layers, count, colours, header, bits, dx, dy, dw, dh, sx, sy, sw, sh, repeatMode);
    for (int l = 0; l < count; ++l) {
        // Layers drawn before a failure remain in the bitmap.
        BlitResult result = Blit(*layers[l].pImage, destination, dx, dy, dw, dh, sx, sy, sw, sh, repeatMode,
                                 layers[l].nBlendCode);
        if (!result.Drawn())
            return result;
    }
    return BlitResult{};
}

void ReportBlitFailure(BlitResult& result)
{
    if (!result.failure)
        return;
    const std::exception_ptr failure = result.failure;
    // Cleared before reporting, so a repeated call shows nothing; nResult keeps its -1.
    result.failure = nullptr;
    RunGuarded([&] { std::rethrow_exception(failure); });
}

} // namespace corvale
