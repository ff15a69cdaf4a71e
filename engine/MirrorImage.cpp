/*
 * Mirrors an image in place through one or two row buffers. The vertical case exchanges row i with
 * row height - 1 - i; the other reverses the pixels within each row, visiting rows in the order
 * the tile walk gives. Both check the working set before the first row is read.
 */
#include <algorithm>
#include <vector>

#include "engine/ImageOps.h"
#include "engine/RepeatMap.h"
#include "engine/StatusProgress.h"
#include "engine/TileWalk.h"
#include "engine/WorkingSet.h"

namespace corvale {

void MirrorImage(CRasterImage& image, int vertical)
{
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    if (image.GetTileCount() == 0)
        return;
    const size_t pixelBytes = image.GetBitsPerPixel() == 24 ? 3 : 1;
    std::vector<uint8_t> a(size_t(width) * pixelBytes);
    std::vector<uint8_t> b(a.size());
    // A half-mirrored image would be of no use, so Esc is not offered.
    if (vertical) {
        // A band at the top and one at the bottom are in use at a time.
        CheckWorkingSet(2 * BandBytes(image));
        CStatusProgress progress(height / 2, " ");
        // Stopping at height / 2 keeps rows from being exchanged back; with height 5, rows 0 and 1
        // trade with 4 and 3, and row 2 stays.
        for (int i = 0; i < height / 2; ++i) {
            progress.Step(i);
            int x = 0;
            int count = width;
            GetRowRepeatClipped(image, x, i, count, a.data());
            // Set afresh so that the second read asks for the full row whatever the first left in
            // them.
            x = 0;
            count = width;
            GetRowRepeatClipped(image, x, height - 1 - i, count, b.data());
            PutRowRepeatClipped(image, 0, i, width, b.data());
            PutRowRepeatClipped(image, 0, height - 1 - i, width, a.data());
        }
        return;
    }
    CheckWorkingSet(TileRowBytes(image));
    CStatusProgress progress(height, " ");
    int done = 0;
    WalkRowsByTileRow(image, [&](int y) {
        // Counts rows visited instead of passing y, so progress rises by one even when the walk
        // jumps between rows.
        progress.Step(done++);
        int x = 0;
        int count = width;
        GetRowRepeatClipped(image, x, y, count, a.data());
        // Whole pixels are swapped, so a 24-bit pixel keeps its byte order; an odd width leaves
        // the middle pixel in place.
        for (int i = 0, j = width - 1; i < j; ++i, --j)
            std::swap_ranges(a.begin() + i * pixelBytes, a.begin() + (i + 1) * pixelBytes,
                             a.begin() + j * pixelBytes);
        PutRowRepeatClipped(image, 0, y, width, a.data());
    });
}

} // namespace corvale
