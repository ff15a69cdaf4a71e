#include <utility>
#include <vector>

#include "engine/ImageOps.h"
#include "engine/RepeatMap.h"
#include "engine/StatusProgress.h"
#include "engine/WorkingSet.h"
#include "resources/engine/EngineStrings.h"

namespace corvale {

namespace {

constexpr uint8_t kBeyondPlane = 0xFF;

// decide(pixel, left, right, above, below) gives the new pixel.
template <class Decide>
void ChangeColor(CRasterImage& image, CStatusProgress& progress, int stepOffset, Decide decide)
{
    if (image.GetBitsPerPixel() != 8 || image.GetTileCount() == 0)
        return;
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    const size_t span = size_t(width) + 2; // one neighbour either side
    CheckWorkingSet(BandBytes(image));

    // The neighbours beyond the edges are read before any pixel changes: the
    // repeat plane can bring them from rows this operation rewrites.
    std::vector<uint8_t> left(static_cast<size_t>(height)), right(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        uint32_t value = 0;
        left[size_t(y)] = GetPixelRepeat(image, -1, y, value) == 0 ? uint8_t(value) : kBeyondPlane;
        right[size_t(y)] = GetPixelRepeat(image, width, y, value) == 0 ? uint8_t(value) : kBeyondPlane;
    }
    std::vector<uint8_t> beyondBottom(span);
    GetRowRepeatFill(image, -1, height, int32_t(span), beyondBottom.data(), kBeyondPlane);

    std::vector<uint8_t> above(span), current(span), below(span), out(static_cast<size_t>(width));
    GetRowRepeatFill(image, -1, -1, int32_t(span), above.data(), kBeyondPlane);
    auto readRow = [&](int y, std::vector<uint8_t>& row) {
        image.GetRow(row.data() + 1, y);
        row[0] = left[size_t(y)];
        row[span - 1] = right[size_t(y)];
    };
    readRow(0, current);
    for (int y = 0; y < height; ++y) {
        if (progress.Step(stepOffset + y) == kEscCode)
            throw int(IDS_USER_BREAK);
        if (y + 1 < height)
            readRow(y + 1, below);
        else
            below = beyondBottom;
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(x) + 1;
            out[size_t(x)] = decide(current[i], current[i - 1], current[i + 1], above[i], below[i]);
        }
        image.PutRow(out.data(), y);
        std::swap(above, current);
        std::swap(current, below);
    }
}

struct ColorList {
    ColorList(const int* colors, int count)
    {
        for (int i = 0; colors && i < count; ++i)
            if (colors[i] >= 0 && colors[i] <= 255)
                listed[colors[i]] = true;
    }
    bool operator()(uint8_t value) const { return listed[value]; }

    bool listed[256] = {};
};

} // namespace

void ShrinkColor(CRasterImage& image, const int* colors, int count, int target, CStatusProgress& progress,
                 int stepOffset)
{
    const ColorList isListed(colors, count);
    ChangeColor(image, progress, stepOffset,
                [&](uint8_t pixel, uint8_t left, uint8_t right, uint8_t above, uint8_t below) {
                    if (pixel != target)
                        return pixel;
                    for (const uint8_t neighbour : {left, right, above, below})
                        if (isListed(neighbour))
                            return neighbour;
                    return pixel;
                });
}

void GrowColor(CRasterImage& image, const int* colors, int count, int target, CStatusProgress& progress,
               int stepOffset)
{
    const ColorList isListed(colors, count);
    ChangeColor(image, progress, stepOffset,
                [&](uint8_t pixel, uint8_t left, uint8_t right, uint8_t above, uint8_t below) {
                    if (!isListed(pixel))
                        return pixel;
                    for (const uint8_t neighbour : {left, right, above, below})
                        if (neighbour == target)
                            return uint8_t(target);
                    return pixel;
                });
}

} // namespace corvale
