// Right-angle rotations, mirrors, inversion and the grey formula against numpy,
// on small images of every depth cut into small tiles.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "engine/ImageOps.h"
#include "imageops_fixture.h"

namespace corvale::test {
namespace {

constexpr double kPi = std::numbers::pi;

// The order of the members matters: m_numpy writes its script into the folder of m_work while it
// is constructed, so m_work has to be declared first.
class NumpyTest : public CacheTest {
protected:
    void SetUp() override
    {
        CacheTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so a machine without numpy
        // reports a failure and not a silent pass.
        if (!NumpyOracle::Available())
            FAIL() << "python3-numpy is not installed; scripts/setup.sh installs it";
    }
    TempFolder m_work;
    NumpyOracle m_numpy{m_work};
};

constexpr int kDepths[] = {1, 8, 24};

// Each case stores the engine's pixels and queues the matching numpy job together, so both lists
// keep the same order and python starts once for all 27 jobs.
TEST_F(NumpyTest, RightAngleRotationsOfARectangleMatchRot90)
{
    // The right and bottom edges are inclusive: columns 2 to 10 and rows 1 to 6 make 9 x 6 pixels.
    const int w = 13, h = 9;
    // A rectangle away from the image's corners, a centre outside it.
    const int left = 2, top = 1, right = 10, bottom = 6, cx = 20, cy = -3;
    // Quarters count clockwise after whole turns are taken off: 5 pi is two and a half turns and
    // so 2, and -pi / 2 is 3. Angles a hair off a right angle must still give the exact rotation.
    const struct {
        double angle;
        int quarters;
    } cases[] = {{0.0, 0},
                 {kPi / 2, 1},
                 {kPi, 2},
                 {3 * kPi / 2, 3},
                 {-kPi / 2, 3},
                 {2 * kPi, 0},
                 {kPi / 2 + 8e-5, 1},
                 {-2 * kPi + 1e-6, 0},
                 {5 * kPi, 2}};
    std::vector<Bytes> results;
    for (const int bits : kDepths) {
        const Bytes pixels = PatternPixels(w, h, bits, uint32_t(bits));
        auto source = MakeImage(w, h, bits, pixels, 5, 2);
        for (const auto& c : cases) {
            SCOPED_TRACE("bits " + std::to_string(bits) + " angle " + std::to_string(c.angle));
            const PixelRect bounds = RotatedBounds(c.angle, left, top, right, bottom, cx, cy);
            // Here right and bottom are exclusive, unlike in the source rectangle, so no 1 is
            // added. An odd number of quarters swaps the sides, and 9 x 6 becomes 6 x 9.
            const int bw = bounds.right - bounds.left;
            const int bh = bounds.bottom - bounds.top;
            ASSERT_EQ(bw, c.quarters % 2 ? bottom - top + 1 : right - left + 1);
            // Wider than the bounds: the rest of each row gets the fill.
            const int dw = bw + 3;
            // The destination starts as all ones, so at 8 bits a margin that was never filled
            // would read 1 and not 0xAB.
            auto destination = MakeImage(dw, bh, bits, Bytes(size_t(dw) * bh * PixelBytesOf(bits), 1), 4, 3);
            const uint32_t fill = bits == 24 ? 0x123456 : bits == 8 ? 0xAB : 1;
            const int result = bits == 24 ? RotateImageRGB(c.angle, left, top, right, bottom, cx, cy, *source,
                                                           *destination, 0, fill)
                                          : RotateImage(c.angle, left, top, right, bottom, cx, cy, *source,
                                                        *destination, 0, fill);
            ASSERT_EQ(result, kImageOpDone);
            // The script expects the quarters, the rectangle, the row width and then one fill
            // value per channel. Rows hold B, G, R, so 0x123456 is passed as 86 52 18.
            const std::string extra = std::to_string(c.quarters) + " " + std::to_string(left) + " " +
                                      std::to_string(top) + " " + std::to_string(right) + " " +
                                      std::to_string(bottom) + " " + std::to_string(dw) + " " +
                                      (bits == 24 ? "86 52 18" : std::to_string(fill & 0xFF));
            results.push_back(ReadPixels(*destination));
            m_numpy.Queue("rot", w, h, PixelBytesOf(bits), pixels, extra);
        }
    }
    const std::vector<Bytes> expected = m_numpy.Run();
    ASSERT_EQ(expected.size(), results.size());
    // The case number is nine times the depth's position plus the angle's: case 12 is 8 bits at 3
    // pi / 2.
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i], expected[i]) << "case " << i;
}

// An odd height has a middle row that a vertical flip leaves in place, an even one has none, so
// both are tried. The width of 11 on tiles of 4 makes the horizontal flip cross tiles of unequal
// width.
TEST_F(NumpyTest, MirrorsMatchFlips)
{
    std::vector<Bytes> results;
    for (const int bits : kDepths)
        for (const int h : {5, 6}) {
            for (const int vertical : {0, 1}) {
                SCOPED_TRACE("bits " + std::to_string(bits) + " height " + std::to_string(h) + " vertical " +
                             std::to_string(vertical));
                const int w = 11;
                const Bytes pixels = PatternPixels(w, h, bits, uint32_t(h * 7 + bits));
                auto image = MakeImage(w, h, bits, pixels, 4, 1);
                MirrorImage(*image, vertical);
                results.push_back(ReadPixels(*image));
                m_numpy.Queue(vertical ? "flipud" : "fliplr", w, h, PixelBytesOf(bits), pixels);
            }
        }
    const std::vector<Bytes> expected = m_numpy.Run();
    ASSERT_EQ(expected.size(), results.size());
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i], expected[i]) << "case " << i;
}

// Images of 24 bits change their pixels and get marked as modified. Indexed images change only
// their palette, and neither their pixels nor the modified flag may move.
TEST_F(NumpyTest, InversionComplementsPixelsOrPalette)
{
    const int w = 10, h = 7;
    const Bytes rgb = PatternPixels(w, h, 24, 3);
    auto image = MakeImage(w, h, 24, rgb, 4, 2);
    InvertImage(image.get());
    EXPECT_EQ(ReadPixels(*image), m_numpy.Apply("invert", w, h, 3, rgb));
    EXPECT_EQ(image->m_bModified, 1);
    // Inverting twice has to restore the first pixels, since 255 - (255 - v) = v.
    InvertImage(image.get());
    EXPECT_EQ(ReadPixels(*image), rgb);

    for (const int bits : {1, 8}) {
        const Bytes pixels = PatternPixels(w, h, bits, 4);
        auto indexed = MakeImage(w, h, bits, pixels);
        Bytes palette(256 * 4);
        for (size_t i = 0; i < palette.size(); ++i)
            palette[i] = uint8_t(i * 37 + 11);
        std::copy(palette.begin(), palette.end(), reinterpret_cast<uint8_t*>(indexed->m_pPalette));
        InvertImage(indexed.get());
        // The palette is passed as 256 rows of 4 single bytes, so numpy complements the reserved
        // bytes and unused entries too. The loop below picks which of them should apply. No byte
        // equals its own complement, so a missed change shows.
        const Bytes inverted = m_numpy.Apply("invert", 4, 256, 1, palette);
        const uint8_t* now = reinterpret_cast<const uint8_t*>(indexed->m_pPalette);
        const int entries = bits == 1 ? 2 : 256;
        for (int i = 0; i < 256; ++i)
            for (int b = 0; b < 4; ++b) {
                // B, G and R of the entries in use change; the reserved byte and unused entries stay.
                const bool changes = i < entries && b < 3;
                EXPECT_EQ(now[i * 4 + b], changes ? inverted[size_t(i) * 4 + b] : palette[size_t(i) * 4 + b])
                    << "bits " << bits << " entry " << i << " byte " << b;
            }
        EXPECT_EQ(ReadPixels(*indexed), pixels);
        EXPECT_EQ(indexed->m_bModified, 0);
    }
    // There is nothing to compare here: the call only has to return.
    InvertImage(nullptr);
}

TEST_F(NumpyTest, GreyOfPixelsAndOfPalettes)
{
    const int w = 37, h = 6;
    Bytes rgb = PatternPixels(w, h, 24, 9);
    // Values whose grey sits on a rounding edge.
    const uint8_t edges[][3] = {{0, 0, 0}, {255, 255, 255}, {50, 0, 0}, {0, 50, 0}, {150, 0, 5}, {1, 2, 3}};
    for (size_t i = 0; i < std::size(edges); ++i)
        std::copy(edges[i], edges[i] + 3, rgb.begin() + 3 * i);
    auto colour = MakeImage(w, h, 24, rgb, 8, 2);
    std::unique_ptr<CRasterImage> grey = ConvertToGreyImage(*colour);
    ASSERT_TRUE(grey);
    EXPECT_EQ(ReadPixels(*grey), m_numpy.Apply("grey", w, h, 3, rgb));

    const Bytes indices = PatternPixels(w, h, 8, 10);
    auto indexed = MakeImage(w, h, 8, indices, 8, 2);
    indexed->m_nSeparationKind = 0;
    Bytes palette(256 * 4);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = uint8_t(i * 97 + 5);
    std::copy(palette.begin(), palette.end(), reinterpret_cast<uint8_t*>(indexed->m_pPalette));
    ConvertPaletteToGrey(*indexed);
    // The pixels themselves become greys. Entry 0 is B 5, G 102, R 199, which gives 120.43, so
    // pixels of index 0 read back as 120. The expected values come from the local copies, which
    // the conversion can't have changed.
    EXPECT_EQ(ReadPixels(*indexed),
              m_numpy.Apply("palgrey", w, h, 1, indices, m_numpy.PathFor("palette.raw", palette)));
}

} // namespace
} // namespace corvale::test
