// Rotation: the bounds with their right-angle snap and angle normalisation, any
// angle against a per-pixel model of the fixed-point rules, refused calls and Esc.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>

#include "engine/ImageOps.h"
#include "imageops_fixture.h"
#include "progress_recording_host.h"

namespace corvale {

// It stands in corvale rather than in the test namespace because EXPECT_EQ compares inside gtest's
// own templates, where argument-dependent lookup searches the namespace of PixelRect.
inline bool operator==(const PixelRect& a, const PixelRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// gtest prints a failed comparison through this; without it a PixelRect would show as raw bytes.
inline std::ostream& operator<<(std::ostream& out, const PixelRect& r)
{
    return out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

} // namespace corvale

namespace corvale::test {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 6.283185307179586;

TEST(RotatedBoundsTest, CornersRoundedAndSnappedToRightAngles)
{
    const struct {
        double angle;
        // The source corners are inclusive, the expected right and bottom exclusive. At 90 degrees
        // about (10, 20), the corner (19, 24) is the offset (9, 4), which turns to (-4, 9) and
        // lands on (6, 29); hence left 6 and bottom 30.
        int left, top, right, bottom, cx, cy;
        PixelRect expected;
    } cases[] = {
        {kPi / 2, 0, 0, 9, 4, 0, 0, {-4, 0, 1, 10}},
        {0.0, 0, 0, 9, 4, 0, 0, {0, 0, 10, 5}},
        {kPi, 0, 0, 9, 4, 0, 0, {-9, -4, 1, 1}},
        {3 * kPi / 2, 0, 0, 9, 4, 0, 0, {0, -9, 5, 1}},
        {-kPi / 2, 0, 0, 9, 4, 0, 0, {0, -9, 5, 1}},
        {2 * kPi, 0, 0, 9, 4, 0, 0, {0, 0, 10, 5}},
        {kPi / 2, 10, 20, 19, 24, 10, 20, {6, 20, 11, 30}},
        // Inside 0.005 degrees the sine and cosine are exact: 9999 x cos stays 0.
        {kPi / 2 + 8.5e-5, 0, 0, 9999, 0, 0, 0, {0, 0, 1, 10000}},
        {kPi / 2 - 8.5e-5, 0, 0, 9999, 0, 0, 0, {0, 0, 1, 10000}},
        {-8.5e-5, 0, 0, 0, 9999, 0, 0, {0, 0, 1, 10000}},
        // Just outside it the corner moves: 9999 x -8.8e-5 = -0.88 rounds to -1.
        {kPi / 2 + 8.8e-5, 0, 0, 9999, 0, 0, 0, {-1, 0, 1, 10000}},
        // 45 degrees: (10, 0) goes to (7.07, 7.07), rounded half away from zero.
        {kPi / 4, 0, 0, 10, 0, 0, 0, {0, 0, 8, 8}},
        {kPi / 4, -10, 0, 0, 0, 0, 0, {-7, -7, 1, 1}},
        // Any number of turns comes back into one turn.
        {1000 * kTwoPi + kPi / 2, 0, 0, 9, 4, 0, 0, {-4, 0, 1, 10}},
        {-7 * kTwoPi - kPi / 2, 0, 0, 9, 4, 0, 0, {0, -9, 5, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RotatedBounds(c.angle, c.left, c.top, c.right, c.bottom, c.cx, c.cy), c.expected)
            << "angle " << c.angle;
}

TEST(RotatedBoundsTest, NonFiniteAngleGivesAnEmptyRectangle)
{
    for (const double angle :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()})
        EXPECT_EQ(RotatedBounds(angle, 0, 0, 9, 4, 0, 0), (PixelRect{0, 0, 0, 0}));
}

// Division rounding down, where C++ rounds toward zero: -3 / 16 is 0 with remainder -3, the signs
// differ, so the result is -1. The remainder against it is then 13, never negative for a positive
// b. b must not be 0.
int64_t FloorDiv(int64_t a, int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// The rotation written out per destination pixel from the fixed-point rules.
Bytes RotateModel(double angle, int l, int t, int r, int b, int cx, int cy, const Bytes& source,
                  int sourceWidth, int bits, int dw, int dh, bool interpolate, uint32_t fill)
{
    const int pb = PixelBytesOf(bits);
    // Destination pixel (0, 0) stands for the top left of these bounds. They come from
    // RotatedBounds itself, so errors in them show up in the literal cases above, not in a
    // comparison with this model.
    const PixelRect bounds = RotatedBounds(angle, l, t, r, b, cx, cy);
    // One added turn is the whole normalisation here, and there is no right-angle snap. Angles
    // given to the model must therefore lie above minus one turn and away from multiples of 90
    // degrees.
    const double a = angle < 0 ? angle + kTwoPi : angle;
    const double cs = std::cos(a);
    const double sn = std::sin(a);
    // Source positions are counted in sixteenths of a pixel for bilinear and in eighths for
    // nearest pixel.
    const int64_t s = interpolate ? 16 : 8;
    // There is no range check in here, so both branches test the position against the rectangle
    // before they read.
    auto at = [&](int64_t x, int64_t y, int channel) {
        return int(source[(size_t(y) * sourceWidth + size_t(x)) * pb + channel]);
    };
    Bytes out(size_t(dw) * dh * pb);
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
            const int64_t X = bounds.left + x - cx;
            const int64_t Y = bounds.top + y - cy;
            // The inverse turn, from destination back to source. Each product is truncated before
            // the sum, and truncating the sum instead would give other pixels: at angle 0.3 with s
            // = 8, X = 3, Y = 4, 22.93 and 9.46 become 22 + 9 = 31, not 32.
            const int64_t sx =
                int64_t(std::trunc(double(s * X) * cs)) + int64_t(std::trunc(double(s * Y) * sn));
            const int64_t sy =
                int64_t(std::trunc(double(-s * X) * sn)) + int64_t(std::trunc(double(s * Y) * cs));
            uint8_t* p = &out[(size_t(y) * dw + size_t(x)) * pb];
            // The fill goes in first, lowest byte first, so that each continue below leaves a
            // finished pixel. 0x0A0B0C is stored as 0C, 0B, 0A.
            for (int ch = 0; ch < pb; ++ch)
                p[ch] = uint8_t(fill >> (8 * ch));
            if (interpolate) {
                const int64_t x0 = cx + FloorDiv(sx, 16), y0 = cy + FloorDiv(sy, 16);
                // The distance into the cell, 0 to 15, also left of or above the centre: sx = -3
                // gives the cell at cx - 1 and tx = 13.
                const int64_t tx = sx - 16 * FloorDiv(sx, 16), ty = sy - 16 * FloorDiv(sy, 16);
                // All four neighbours must lie in the rectangle, even one whose weight is 0. A
                // position exactly on column r or row b therefore keeps the fill.
                if (x0 < l || x0 + 1 > r || y0 < t || y0 + 1 > b)
                    continue;
                // The weights add up to 256, so 128 rounds to nearest while 16 almost truncates: a
                // sum of 25800 (100.78) gives 101 in 24 bits and 100 otherwise. A 1-bit pixel
                // comes out set when its set neighbours weigh at least 240.
                const int k = bits == 24 ? 128 : 16;
                for (int ch = 0; ch < pb; ++ch) {
                    const int64_t v = (16 - ty) * ((16 - tx) * at(x0, y0, ch) + tx * at(x0 + 1, y0, ch)) +
                                      ty * ((16 - tx) * at(x0, y0 + 1, ch) + tx * at(x0 + 1, y0 + 1, ch)) + k;
                    p[ch] = uint8_t(v / 256);
                }
            } else {
                // Adding half a pixel, 4 eighths, before rounding down picks the nearest pixel,
                // with halves going up: sx = -4 gives cx, sx = -5 gives cx - 1.
                const int64_t nx = cx + FloorDiv(sx + 4, 8), ny = cy + FloorDiv(sy + 4, 8);
                // Unlike bilinear, column r and row b can be used here, as no further neighbour is
                // needed.
                if (nx < l || nx > r || ny < t || ny > b)
                    continue;
                for (int ch = 0; ch < pb; ++ch)
                    p[ch] = uint8_t(at(nx, ny, ch));
            }
        }
    return out;
}

// Picks the entry point by depth, since each one refuses the other's images; 1 and 8 bits share
// RotateImage.
int Rotate(int bits, double angle, int l, int t, int r, int b, int cx, int cy, CRasterImage& source,
           CRasterImage& destination, int interpolate, uint32_t fill)
{
    return bits == 24 ? RotateImageRGB(angle, l, t, r, b, cx, cy, source, destination, interpolate, fill)
                      : RotateImage(angle, l, t, r, b, cx, cy, source, destination, interpolate, fill);
}

class RotateTest : public CacheTest {};

TEST_F(RotateTest, AnyAngleFollowsTheFixedPointRulesExactly)
{
    const int w = 17, h = 11;
    // The rectangle leaves a margin of real pixels on all four sides, so a read past its edge but
    // inside the image shows up as a wrong pixel instead of the fill.
    const int l = 1, t = 2, r = 15, b = 9;
    for (const int bits : {1, 8, 24}) {
        // Smooth areas as well as noise, so that interpolation meets every weight.
        Bytes pixels = PatternPixels(w, h, bits, uint32_t(bits + 40));
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w * PixelBytesOf(bits); ++x)
                pixels[size_t(y) * w * PixelBytesOf(bits) + x] = bits == 1 ? uint8_t(x > 6) : uint8_t(x * 15);
        auto source = MakeImage(w, h, bits, pixels, 4, 2);
        // The angles reach all four quadrants, and so every sign pair of sine and cosine. The
        // second centre, (3, -4), lies outside the image.
        for (const double angle : {0.3, 1.0, 2.5, 4.0, 5.9, -0.7})
            for (const int interpolate : {0, 1})
                for (const auto& [cx, cy] : {std::pair{8, 5}, std::pair{3, -4}}) {
                    SCOPED_TRACE("bits " + std::to_string(bits) + " angle " + std::to_string(angle) +
                                 " interpolate " + std::to_string(interpolate) + " centre " +
                                 std::to_string(cx));
                    const PixelRect bounds = RotatedBounds(angle, l, t, r, b, cx, cy);
                    // Two columns and three rows more than needed: the destination starts as zeros
                    // and the fill is not zero, so surplus pixels left unwritten would differ from
                    // the model.
                    const int dw = bounds.right - bounds.left + 2;
                    const int dh = bounds.bottom - bounds.top + 3;
                    const uint32_t fill = bits == 24 ? 0x0A0B0C : bits == 8 ? 0x77 : 1;
                    auto destination =
                        MakeImage(dw, dh, bits, Bytes(size_t(dw) * dh * PixelBytesOf(bits)), 5, 3);
                    ASSERT_EQ(
                        Rotate(bits, angle, l, t, r, b, cx, cy, *source, *destination, interpolate, fill),
                        kImageOpDone);
                    EXPECT_EQ(ReadPixels(*destination), RotateModel(angle, l, t, r, b, cx, cy, pixels, w,
                                                                    bits, dw, dh, interpolate, fill));
                }
    }
}

TEST_F(RotateTest, BilinearOfEqualPixelsKeepsThem)
{
    // With equal neighbours the sum is 256 x value + 16, which divides back to the value; for 255
    // it is 65296, still within 16 bits.
    for (const uint8_t value : {uint8_t(255), uint8_t(100)}) {
        auto source = MakeImage(20, 20, 8, Bytes(400, value), 8, 4);
        auto destination = MakeImage(40, 40, 8, Bytes(1600, 0));
        ASSERT_EQ(RotateImage(0.5, 0, 0, 19, 19, 10, 10, *source, *destination, 1, 0), kImageOpDone);
        const Bytes out = ReadPixels(*destination);
        int inside = 0;
        for (const uint8_t p : out) {
            // An in-between value would mean that edge pixels had been blended with the fill.
            EXPECT_TRUE(p == value || p == 0) << int(p);
            inside += p == value;
        }
        // A loose lower limit, as a turn keeps the area and the 20 x 20 source has 19 x 19 cells;
        // it catches a result that is nearly all fill.
        EXPECT_GT(inside, 200);
    }
}

TEST_F(RotateTest, BadCallsAreRefusedWithoutTouchingAnything)
{
    CRecordingHost host;
    auto grey = MakeImage(10, 6, 8, PatternPixels(10, 6, 8, 1));
    auto grey2 = MakeImage(10, 6, 8, PatternPixels(10, 6, 8, 5));
    auto colour = MakeImage(10, 6, 24, PatternPixels(10, 6, 24, 2));
    auto bits1 = MakeImage(10, 6, 1, PatternPixels(10, 6, 1, 3));
    // Large enough for the whole source turned by 0.3, which needs 11 x 9, so size is no reason
    // for refusal in the rows that use it.
    auto target = MakeImage(12, 12, 8, PatternPixels(12, 12, 8, 4));
    auto target24 = MakeImage(12, 12, 24, PatternPixels(12, 12, 24, 6));
    // Too small for each row that names it: at a right angle the 10 x 6 source needs 6 x 10, and
    // at zero it needs 10 columns.
    auto small = MakeImage(5, 9, 8, PatternPixels(5, 9, 8, 7));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        bool rgb;
        double angle;
        int l, t, r, b;
        CRasterImage* source;
        CRasterImage* destination;
    } cases[] = {
        {"right edge past the source", false, 0.3, 0, 0, 10, 5, grey.get(), target.get()},
        {"bottom edge past the source", false, 0.3, 0, 0, 9, 6, grey.get(), target.get()},
        {"negative left", false, 0.3, -1, 0, 9, 5, grey.get(), target.get()},
        {"negative top", false, 0.3, 0, -1, 9, 5, grey.get(), target.get()},
        {"left after right", false, 0.3, 5, 0, 4, 5, grey.get(), target.get()},
        {"destination narrower than the bounds", false, kPi / 2 + 0.1, 0, 0, 9, 5, grey.get(), small.get()},
        {"destination lower than the bounds at a right angle", false, kPi / 2, 0, 0, 9, 5, grey.get(),
         small.get()},
        {"destination too small at zero", false, 0.0, 0, 0, 9, 5, grey.get(), small.get()},
        {"depths differ", false, 0.3, 0, 0, 9, 5, bits1.get(), target.get()},
        {"24-bit image given to RotateImage", false, 0.3, 0, 0, 9, 5, colour.get(), target24.get()},
        {"8-bit image given to RotateImageRGB", true, 0.3, 0, 0, 9, 5, grey.get(), target.get()},
        {"NaN angle", false, nan, 0, 0, 9, 5, grey.get(), target.get()},
        {"infinite angle", false, inf, 0, 0, 9, 5, grey.get(), target.get()},
        {"source is the destination", false, 0.3, 0, 0, 4, 4, grey.get(), grey.get()},
        {"empty destination", false, 0.3, 0, 0, 4, 4, grey.get(), grey2.get()},
    };
    CRasterImage empty;
    for (const auto& c : cases) {
        // The row is recognised by its text, and the destination in the table is a placeholder for
        // it; a changed description must be changed here too.
        CRasterImage* destination = std::string(c.what) == "empty destination" ? &empty : c.destination;
        // An image without tiles has no pixels to read, so the snapshot and the checks after the
        // call are skipped for it.
        const Bytes before = destination->GetTileCount() ? ReadPixels(*destination) : Bytes();
        const int result =
            c.rgb ? RotateImageRGB(c.angle, c.l, c.t, c.r, c.b, 2, 2, *c.source, *destination, 1, 0)
                  : RotateImage(c.angle, c.l, c.t, c.r, c.b, 2, 2, *c.source, *destination, 1, 0);
        EXPECT_EQ(result, kImageOpFailed) << c.what;
        if (destination->GetTileCount()) {
            EXPECT_EQ(ReadPixels(*destination), before) << c.what;
            EXPECT_EQ(destination->m_bModified, 0) << c.what;
        }
    }
    // Refusal has to come before the progress display starts, not merely before the first pixel is
    // written.
    EXPECT_TRUE(host.begun.empty());
}

TEST_F(RotateTest, EscStopsWithUserBreakAndEndsTheProgress)
{
    auto source = MakeImage(30, 20, 8, PatternPixels(30, 20, 8, 8), 8, 2);
    // A general angle, a right angle and no turn at all must each poll the keys while working.
    for (const double angle : {0.4, kPi / 2, 0.0}) {
        CRecordingHost host;
        auto destination = MakeImage(40, 40, 8, Bytes(1600, 0), 8, 2);
        // The first key must be read and ignored, the second must stop the work; the empty queue
        // at the end shows that both were taken.
        host.keys = {'a', CRecordingHost::kEsc};
        // A break leaves by exception, unlike the refused calls with their return code, so the
        // progress has to be ended on that way out as well.
        EXPECT_EQ(ThrownId([&] { RotateImage(angle, 0, 0, 29, 19, 15, 10, *source, *destination, 0, 0); }),
                  57370)
            << angle;
        ASSERT_EQ(host.begun.size(), 1u);
        EXPECT_EQ(host.begun[0], "Rotate...");
        EXPECT_EQ(host.ended, 1);
        EXPECT_TRUE(host.keys.empty());
    }
}

} // namespace
} // namespace corvale::test
