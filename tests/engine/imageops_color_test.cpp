// Shrinking and growing a palette colour, against a model that decides every
// pixel from the untouched image with neighbours from an independent repeat
// plane model; progress at the caller's offset and Esc.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/ImageOps.h"
#include "engine/StatusProgress.h"
#include "imageops_fixture.h"
#include "progress_recording_host.h"
#include "repeat_reference.h"

namespace corvale::test {
namespace {

// One repeat setting. The model hands it to repeat_reference::Map and the first test copies it
// into the image, so both sides work from the same numbers.
struct Plane {
    int mode;
    bool on;
    int num, den;
};

// Results go to out while every lookup reads pixels, so no pixel sees a neighbour's new colour. A
// pixel that neither rule touches keeps its own.
Bytes ColorModel(const Bytes& pixels, int w, int h, const Plane& plane, const std::set<int>& listed,
                 int target, bool shrink)
{
    // Positions such as x - 1 = -1 go through the repeat plane. Where it maps to nothing the
    // answer is 0xFF, which then matches a list holding 0xFF.
    auto at = [&](int x, int y) -> int {
        const auto p = repeat_reference::Map(plane.mode, plane.on, w, h, plane.num, plane.den, x, y);
        return p ? pixels[size_t(p->second) * w + size_t(p->first)] : 0xFF;
    };
    Bytes out(pixels.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int pixel = at(x, y);
            const int neighbours[4] = {at(x - 1, y), at(x + 1, y), at(x, y - 1), at(x, y + 1)};
            int result = pixel;
            // The first listed neighbour wins, in the order left, right, above, below: with 1 and
            // 2 listed, a 2 on the left beats a 1 below.
            if (shrink && pixel == target) {
                for (const int n : neighbours)
                    if (listed.count(n)) {
                        result = n;
                        break;
                    }
            } else if (!shrink && listed.count(pixel)) {
                for (const int n : neighbours)
                    if (n == target)
                        result = target;
            }
            out[size_t(y) * w + x] = uint8_t(result);
        }
    return out;
}

// Few colours, so that listed pixels and the target meet often.
Bytes FewColours(int w, int h, uint32_t seed)
{
    // A byte of 14 gives 14 % 8 = 6 and so 0xFF. The colours 1, 2 and 3 fill two slots each, 7 and
    // 0xFF one.
    static constexpr uint8_t kColours[] = {1, 2, 3, 7, 3, 1, 0xFF, 2};
    Bytes pixels = PatternPixels(w, h, 8, seed);
    for (uint8_t& p : pixels)
        p = kColours[p % 8];
    return pixels;
}

class ColorTest : public CacheTest {};

TEST_F(ColorTest, ShrinkAndGrowDecideFromTheImageBeforeTheCall)
{
    const Plane planes[] = {{0, false, 1, 1}, {0, true, 1, 1},  {1, true, 1, 3},  {2, true, 1, 2},
                            {3, true, 1, 1},  {4, true, 1, 1},  {5, true, 1, 1},  {6, true, 1, 1},
                            {9, true, 1, 1},  {13, true, 1, 1}, {17, true, 1, 1}, {20, true, 1, 1}};
    // 999 and -4 fit no byte and so match no pixel, while 0xFF matches real pixels as well as
    // positions outside the plane.
    const struct {
        std::vector<int> colours;
        int target;
    } lists[] = {{{1, 2}, 3}, {{1, 0xFF, 999, -4}, 3}, {{3}, 7}};
    for (const Plane& plane : planes)
        for (const auto& list : lists)
            for (const bool shrink : {true, false}) {
                // The rotating modes are made for square motifs.
                const bool square = plane.mode == 4 || plane.mode == 6 || plane.mode == 20;
                // On tiles of 4 x 2, a 9 x 7 image ends in a tile with one used column and row, so
                // neighbours also lie across tile borders.
                const int w = square ? 8 : 9;
                const int h = square ? 8 : 7;
                SCOPED_TRACE("mode " + std::to_string(plane.mode) + (plane.on ? " on" : " off") + " target " +
                             std::to_string(list.target) + (shrink ? " shrink" : " grow"));
                // The seed leaves out the direction, so shrinking and growing start from the same
                // pixels.
                const Bytes pixels = FewColours(w, h, uint32_t(plane.mode * 3 + list.target));
                auto image = MakeImage(w, h, 8, pixels, 4, 2);
                image->m_nRepeatMode = plane.mode;
                image->m_bRepeatOn = plane.on;
                image->m_nRepeatShiftNum = plane.num;
                image->m_nRepeatShiftDen = plane.den;
                CStatusProgress progress(h, nullptr);
                const int* colours = list.colours.data();
                const int count = int(list.colours.size());
                if (shrink)
                    ShrinkColor(*image, colours, count, list.target, progress, 0);
                else
                    GrowColor(*image, colours, count, list.target, progress, 0);
                const std::set<int> listed(list.colours.begin(), list.colours.end());
                EXPECT_EQ(ReadPixels(*image), ColorModel(pixels, w, h, plane, listed, list.target, shrink));
            }
}

TEST_F(ColorTest, AChangedRowDoesNotSpreadIntoTheNext)
{
    // A target pixel on top of a column of listed pixels: growing takes one row only.
    Bytes pixels(5 * 5, 0);
    pixels[2] = 9;
    for (int y = 1; y < 5; ++y)
        pixels[size_t(y) * 5 + 2] = 4;
    auto image = MakeImage(5, 5, 8, pixels);
    // With a plain repeat the 9 of row 0 would also lie below row 4 and colour it.
    image->m_bRepeatOn = 0;
    CStatusProgress progress(5, nullptr);
    const int listed[] = {4};
    GrowColor(*image, listed, 1, 9, progress, 0);
    Bytes expected = pixels;
    // Index 7 is row 1, column 2. Deciding from rows already changed would carry the 9 down to row
    // 4.
    expected[7] = 9;
    EXPECT_EQ(ReadPixels(*image), expected);
    // Shrinking the pair gives row 1 the colour below it; row 0 keeps the target, its
    // lower neighbour having been the target before the call.
    const int back[] = {4};
    ShrinkColor(*image, back, 1, 9, progress, 0);
    Bytes shrunk = expected;
    shrunk[7] = 4;
    EXPECT_EQ(ReadPixels(*image), shrunk);
}

TEST_F(ColorTest, StepsAtTheCallersOffsetAndStopsOnEsc)
{
    CRecordingHost host;
    auto image = MakeImage(6, 10, 8, FewColours(6, 10, 1));
    const int listed[] = {1};
    {
        // Ten rows from step 10 of 20 show 10 / 20 = 50 percent first and 19 / 20 = 95 last.
        CStatusProgress progress(20, "Grow");
        GrowColor(*image, listed, 1, 3, progress, 10);
        ASSERT_FALSE(host.shown.empty());
        EXPECT_EQ(host.shown.front().second, 50);
        EXPECT_EQ(host.shown.back().second, 95);
    }
    CStatusProgress progress(10, nullptr);
    // The q has to be read and ignored, and Esc then ends the call with the id. The empty queue
    // shows that both keys were taken.
    host.keys = {'q', CRecordingHost::kEsc};
    EXPECT_EQ(ThrownId([&] { ShrinkColor(*image, listed, 1, 3, progress, 0); }), 57370);
    EXPECT_TRUE(host.keys.empty());
}

} // namespace
} // namespace corvale::test
