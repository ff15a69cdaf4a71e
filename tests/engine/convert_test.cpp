// Conversions to 8 bits and to grey: palettes, separations, attributes and what
// Esc leaves behind.
#include <gtest/gtest.h>

#include <string>

#include "engine/ImageOps.h"
#include "imageops_fixture.h"
#include "progress_recording_host.h"

namespace corvale::test {
namespace {

// The weights add up to 1, and the 0.5 rounds to the nearest value. Blue 1, green 2, red 3 gives
// 2.69, cut to 2.
uint8_t Grey(const RGBQUAD& e)
{
    return uint8_t(0.11 * e.rgbBlue + 0.59 * e.rgbGreen + 0.30 * e.rgbRed + 0.5);
}

// The reserved byte counts too, because the conversions give it a definite value.
bool SameEntry(const RGBQUAD& a, const RGBQUAD& b)
{
    return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed &&
           a.rgbReserved == b.rgbReserved;
}

// Blue and green differ in every entry, as their difference 6 * i + 1 is odd, so no entry is grey
// to begin with. The reserved byte holds the index, which shows whether a conversion kept it.
void SetColourfulPalette(CRasterImage& image)
{
    for (int i = 0; i < 256; ++i)
        image.m_pPalette[i] =
            RGBQUAD{uint8_t(i * 7 + 1), uint8_t(i * 13 + 2), uint8_t(i * 29 + 3), uint8_t(i)};
}

class ConvertTest : public CacheTest {};

TEST_F(ConvertTest, OneBitExpandsToItsIndicesWithTwoSeparatedColours)
{
    // A width of 45 ends partway through a packed byte, so the expansion also has to handle a
    // partial last byte.
    const int w = 45, h = 13;
    const Bytes pixels = PatternPixels(w, h, 1, 21);
    auto source = MakeImage(w, h, 1, pixels, 16, 3);
    source->m_pPalette[0] = RGBQUAD{10, 20, 30, 0};
    source->m_pPalette[1] = RGBQUAD{40, 50, 60, 7};
    source->m_crInkColor = 0x00112233;
    source->m_nResolution = 600;
    source->m_nRepeatMode = 9;
    std::unique_ptr<CRasterImage> image = ExpandOneBitImage(*source);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetBitsPerPixel(), 8);
    EXPECT_EQ(ReadPixels(*image), pixels);
    EXPECT_TRUE(SameEntry(image->m_pPalette[0], source->m_pPalette[0]));
    EXPECT_TRUE(SameEntry(image->m_pPalette[1], source->m_pPalette[1]));
    // Pixels of a 1-bit source use indices 0 and 1, so the other entries are filler and must be
    // white.
    for (int i = 2; i < 256; ++i)
        EXPECT_TRUE(SameEntry(image->m_pPalette[i], RGBQUAD{255, 255, 255, 0})) << i;
    EXPECT_EQ(image->m_nSeparationKind, 1);
    EXPECT_EQ(image->m_nSeparatedCount, 2);
    // Each of the two colours becomes a range of its own with a single entry.
    EXPECT_EQ(image->m_separations[0].nFirst, 0);
    EXPECT_EQ(image->m_separations[0].nCount, 1);
    EXPECT_EQ(image->m_separations[1].nFirst, 1);
    EXPECT_EQ(image->m_separations[1].nCount, 1);
    EXPECT_EQ(image->m_crInkColor, 0x00112233u);
    EXPECT_EQ(image->m_nResolution, 600);
    EXPECT_EQ(image->m_nRepeatMode, 9);

    // An image of another depth yields null instead of a copy.
    auto grey = MakeImage(4, 4, 8, Bytes(16, 3));
    EXPECT_FALSE(ExpandOneBitImage(*grey));
}

TEST_F(ConvertTest, GreyImageHasTheGreyRampAndOneSeparatedColour)
{
    auto source = MakeImage(30, 9, 24, PatternPixels(30, 9, 24, 5), 7, 2);
    source->m_crInkColor = 0x00445566;
    source->m_nOpacity = 40;
    std::unique_ptr<CRasterImage> image = ConvertToGreyImage(*source);
    ASSERT_TRUE(image);
    for (int i = 0; i < 256; ++i)
        EXPECT_TRUE(SameEntry(image->m_pPalette[i], RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), uint8_t(i)}))
            << i;
    // The ink colour is reset here, whereas ExpandOneBitImage carries it over; the opacity is
    // kept.
    EXPECT_EQ(image->m_crInkColor, 0u);
    EXPECT_EQ(image->m_nOpacity, 40);
    EXPECT_EQ(image->m_nSeparationKind, 2);
    EXPECT_EQ(image->m_nSeparatedCount, 1);
    EXPECT_EQ(image->m_separations[0].nFirst, 0);
    EXPECT_EQ(image->m_separations[0].nCount, 256);

    auto grey = MakeImage(4, 4, 8, Bytes(16, 3));
    EXPECT_FALSE(ConvertToGreyImage(*grey));
}

TEST_F(ConvertTest, EscDiscardsNewImages)
{
    auto one = MakeImage(20, 20, 1, PatternPixels(20, 20, 1, 1));
    auto colour = MakeImage(20, 20, 24, PatternPixels(20, 20, 24, 2));
    for (const bool expand : {true, false}) {
        // No conversion is handed the host, so it takes effect by being constructed. A new one in
        // each round keeps the counts of begun and ended separate.
        CRecordingHost host;
        host.keys = {CRecordingHost::kEsc};
        EXPECT_FALSE(expand ? ExpandOneBitImage(*one) : ConvertToGreyImage(*colour));
        ASSERT_EQ(host.begun.size(), 1u);
        EXPECT_EQ(host.begun[0], " ");
        // The progress display must be closed even when the conversion is abandoned.
        EXPECT_EQ(host.ended, 1);
    }
}

TEST_F(ConvertTest, PaletteToGreyRemapsEveryPixelBeforeThePaletteTurnsGrey)
{
    const int w = 16, h = 8;
    const Bytes pixels = PatternPixels(w, h, 8, 3);
    RGBQUAD before[256];
    // Esc at any tile: the remap still runs to its end, so that no pixel keeps
    // an index the new palette does not mean (or gets one the old does not).
    for (size_t escAt : {1, 2, 4}) {
        SCOPED_TRACE("Esc at key " + std::to_string(escAt));
        auto image = MakeImage(w, h, 8, pixels, 4, 1);
        image->m_nSeparationKind = 1;
        SetColourfulPalette(*image);
        // The conversion overwrites the palette in place, so the old colours are saved to work out
        // the expected pixels.
        std::copy(image->m_pPalette, image->m_pPalette + 256, before);
        {
            CRecordingHost host;
            // Harmless keys come first, so that Esc is the key numbered escAt: for 4 the queue is
            // three x and then Esc.
            host.keys.assign(escAt - 1, 'x');
            host.keys.push_back(CRecordingHost::kEsc);
            ConvertPaletteToGrey(*image);
            EXPECT_EQ(host.ended, 1);
        }
        const Bytes now = ReadPixels(*image);
        // A pixel's new value is the grey of its old colour: index 0 stood for {1, 2, 3} and
        // becomes 2.
        for (size_t i = 0; i < now.size(); ++i)
            ASSERT_EQ(now[i], Grey(before[pixels[i]])) << i;
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE(
                SameEntry(image->m_pPalette[i], RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), uint8_t(i)}))
                << i;
        EXPECT_EQ(image->m_nSeparationKind, 2);
    }

    auto whole = MakeImage(w, h, 8, pixels, 4, 1);
    // Kind 0 takes the same path as kind 1 above: pixels are remapped and the palette becomes a
    // plain ramp. Kinds 2 and 3, tested below, keep the pixels and change the palette.
    whole->m_nSeparationKind = 0;
    whole->m_crInkColor = 0x123456;
    SetColourfulPalette(*whole);
    ConvertPaletteToGrey(*whole);
    for (int i = 0; i < 256; ++i)
        EXPECT_TRUE(SameEntry(whole->m_pPalette[i], RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), uint8_t(i)}))
            << i;
    const Bytes now = ReadPixels(*whole);
    // before still holds the copy from the last round of the loop, which is valid here because
    // SetColourfulPalette gives the same colours each time.
    for (size_t i = 0; i < now.size(); ++i)
        ASSERT_EQ(now[i], Grey(before[pixels[i]])) << i;
    EXPECT_EQ(whole->m_nSeparationKind, 2);
    EXPECT_EQ(whole->m_nSeparatedCount, 1);
    EXPECT_EQ(whole->m_separations[0].nCount, 256);
    EXPECT_EQ(whole->m_crInkColor, 0u);
}

TEST_F(ConvertTest, SeparatedPalettesTurnGreyRangeByRange)
{
    const Bytes pixels = PatternPixels(6, 5, 8, 9);
    auto image = MakeImage(6, 5, 8, pixels);
    SetColourfulPalette(*image);
    // These entries, 80, 82 and 84, are already grey. Their range must be left as it is, not
    // spread to 0, 85 and 170.
    for (const int i : {40, 41, 42})
        image->m_pPalette[i] = RGBQUAD{uint8_t(i * 2), uint8_t(i * 2), uint8_t(i * 2), 3};
    RGBQUAD before[256];
    std::copy(image->m_pPalette, image->m_pPalette + 256, before);
    image->m_nSeparationKind = 3;
    // Ranges past the 20 that exist and ranges outside the palette are skipped.
    image->m_nSeparatedCount = 50;
    // The range at 250 claims ten entries but just six lie within the palette. It is therefore
    // clipped, not skipped, and its steps are still those of ten.
    const SeparationRange ranges[] = {{10, 1}, {20, 5}, {40, 3}, {250, 10}, {300, 2}, {-5, 3}};
    std::copy(std::begin(ranges), std::end(ranges), image->m_separations);
    image->m_bModified = 0;
    ConvertPaletteToGrey(*image);

    auto expectGrey = [&](int i, int grey) {
        EXPECT_EQ(image->m_pPalette[i].rgbBlue, grey) << i;
        EXPECT_EQ(image->m_pPalette[i].rgbGreen, grey) << i;
        EXPECT_EQ(image->m_pPalette[i].rgbRed, grey) << i;
        EXPECT_EQ(image->m_pPalette[i].rgbReserved, before[i].rgbReserved) << i;
    };
    // Entry k of a range of n gets 255 * k / n, with halves rounded up: of ten entries, the second
    // gets 25.5, hence 26, and the fourth 76.5, hence 77. The result stays below 255, as k never
    // reaches n.
    const int ramp5[] = {0, 51, 102, 153, 204};
    const int ramp10[] = {0, 26, 51, 77, 102, 128};
    for (int i = 0; i < 256; ++i) {
        // A range of one entry is left to the last branch, since the ramp formula would turn it
        // black whatever its colour.
        if (i >= 20 && i < 25)
            expectGrey(i, ramp5[i - 20]);
        else if (i >= 40 && i < 43)
            expectGrey(i, before[i].rgbBlue); // grey already: kept
        else if (i >= 250)
            expectGrey(i, ramp10[i - 250]);
        else
            expectGrey(i, Grey(before[i])); // entry 10 (count 1) and every entry outside a range
    }
    // The grey lies in the palette alone: pixels, modified flag and separation kind stay as they
    // were.
    EXPECT_EQ(ReadPixels(*image), pixels);
    EXPECT_EQ(image->m_bModified, 0);
    EXPECT_EQ(image->m_nSeparationKind, 3);

    // A count above 255 counts as 255.
    auto wide = MakeImage(2, 2, 8, Bytes(4, 1));
    SetColourfulPalette(*wide);
    wide->m_nSeparationKind = 2;
    wide->m_nSeparatedCount = 1;
    wide->m_separations[0] = SeparationRange{0, 1000};
    const RGBQUAD last = wide->m_pPalette[255];
    ConvertPaletteToGrey(*wide);
    // With a count of 255 the ramp formula gives each entry its own index.
    for (int i = 0; i < 255; ++i)
        EXPECT_EQ(wide->m_pPalette[i].rgbGreen, i) << i;
    // Entry 255 falls just outside the shortened range, so it gets the grey of its own colour:
    // {250, 245, 230} gives 241.
    EXPECT_EQ(wide->m_pPalette[255].rgbRed, Grey(last));
}

TEST_F(ConvertTest, PaletteToGreyLeavesOtherDepthsAlone)
{
    auto colour = MakeImage(3, 3, 24, PatternPixels(3, 3, 24, 4));
    const Bytes before = ReadPixels(*colour);
    ConvertPaletteToGrey(*colour);
    EXPECT_EQ(ReadPixels(*colour), before);
    // For 1 bit the palette is what would change, so that is checked instead of the pixels.
    auto one = MakeImage(3, 3, 1, PatternPixels(3, 3, 1, 4));
    one->m_pPalette[0] = RGBQUAD{1, 2, 3, 0};
    ConvertPaletteToGrey(*one);
    EXPECT_TRUE(SameEntry(one->m_pPalette[0], RGBQUAD{1, 2, 3, 0}));
}

} // namespace
} // namespace corvale::test
