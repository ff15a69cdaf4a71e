// The helper's generator, colour conversions and separation tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "app/GlobalHelper.h"

namespace corvale {
namespace {

TEST(GlobalHelperRandom, SeedOneGivesTheKnownSequence)
{
    CGlobalHelper helper;
    helper.SeedRandom(1);
    for (int expected : {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464})
        EXPECT_EQ(helper.Random(), expected);
    // The state wraps as an unsigned 32-bit number and the results stay in 0..32767.
    helper.SeedRandom(0xFFFFFFFFu);
    for (int i = 0; i < 1000; ++i) {
        const int r = helper.Random();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
    }
}

TEST(GlobalHelperColour, KnownConversions)
{
    struct Case {
        int c0, c1, c2, hue, lightness, saturation;
    };
    const Case cases[] = {
        {0, 0, 255, 0, 127, 255},     // c2 alone: hue 0
        {0, 255, 0, 120, 127, 255},   // c1 alone
        {255, 0, 0, 240, 127, 255},   // c0 alone
        {128, 128, 128, 0, 128, 0},   // grey
        {0, 0, 0, 0, 0, 0},           // black
        {255, 255, 255, 0, 255, 0},   // white
        {0, 255, 255, 60, 127, 255},  // c1 and c2
        {255, 0, 255, 300, 127, 255}, // c0 and c2
        {255, 255, 0, 180, 127, 255}, // c0 and c1
        {200, 100, 50, 220, 125, 153},
    };
    for (const Case& c : cases) {
        int h = -1, l = -1, s = -1;
        CGlobalHelper::RgbToHls(c.c0, c.c1, c.c2, h, l, s);
        EXPECT_EQ(h, c.hue) << c.c0 << "," << c.c1 << "," << c.c2;
        EXPECT_EQ(l, c.lightness) << c.c0 << "," << c.c1 << "," << c.c2;
        EXPECT_EQ(s, c.saturation) << c.c0 << "," << c.c1 << "," << c.c2;
    }
    int c0 = 0, c1 = 0, c2 = 0;
    CGlobalHelper::HlsToRgb(240, 127, 255, c0, c1, c2);
    EXPECT_EQ((std::array<int, 3>{c0, c1, c2}), (std::array<int, 3>{254, 0, 0})); // one lightness step lost
    CGlobalHelper::HlsToRgb(CGlobalHelper::kNoHue, 90, 200, c0, c1, c2);
    EXPECT_EQ((std::array<int, 3>{c0, c1, c2}), (std::array<int, 3>{90, 90, 90}));
}

// Hues are taken modulo 360: 360 is 0, 720 + 120 is 120, -240 is 120.
TEST(GlobalHelperColour, HuesWrapModuloAFullTurn)
{
    const int same[][2] = {{360, 0}, {840, 120}, {-240, 120}, {-1000, 80}, {1079, 359}};
    for (const auto& pair : same) {
        int a0, a1, a2, b0, b1, b2;
        CGlobalHelper::HlsToRgb(pair[0], 100, 180, a0, a1, a2);
        CGlobalHelper::HlsToRgb(pair[1], 100, 180, b0, b1, b2);
        EXPECT_EQ((std::array<int, 3>{a0, a1, a2}), (std::array<int, 3>{b0, b1, b2})) << pair[0];
    }
}

// Every colour survives the way there and back within the integer arithmetic's few steps, and
// greys come back exactly.
TEST(GlobalHelperColour, RoundTripsStayClose)
{
    int worst = 0;
    for (int c0 = 0; c0 < 256; c0 += 15)
        for (int c1 = 0; c1 < 256; c1 += 17)
            for (int c2 = 0; c2 < 256; c2 += 5) {
                int h, l, s, r0, r1, r2;
                CGlobalHelper::RgbToHls(c0, c1, c2, h, l, s);
                ASSERT_GE(h, 0);
                ASSERT_LE(h, 359);
                CGlobalHelper::HlsToRgb(h, l, s, r0, r1, r2);
                worst = std::max({worst, std::abs(r0 - c0), std::abs(r1 - c1), std::abs(r2 - c2)});
            }
    EXPECT_LE(worst, 6);
    for (int g : {0, 1, 127, 128, 254, 255}) {
        int h, l, s, r0, r1, r2;
        CGlobalHelper::RgbToHls(g, g, g, h, l, s);
        CGlobalHelper::HlsToRgb(h, l, s, r0, r1, r2);
        EXPECT_EQ((std::array<int, 3>{r0, r1, r2}), (std::array<int, 3>{g, g, g}));
    }
}

TEST(GlobalHelperSeparation, TablesAtTheEdgesOfThePercentages)
{
    CGlobalHelper helper; // built with both tables the identity
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(helper.BlackGeneration()[i], i);
        ASSERT_EQ(helper.UndercolourTable()[i], i);
    }
    struct Case {
        int a, enable, b;
        int start;   // first entry of the black ramp (256: none)
        int ucrPct;  // the undercolour percentage in effect
    };
    const Case cases[] = {{-5, 1, -5, 0, 0}, {0, 1, 0, 0, 0}, {40, 1, 50, 102, 50}, {100, 1, 100, 256, 100},
                          {120, 1, 120, 256, 100}, {30, 0, 70, 256, 70}};
    for (const Case& c : cases) {
        helper.BuildSeparationTables(c.a, c.enable, c.b);
        for (int i = 0; i < 256; ++i) {
            const int ucr = int(std::lround(i * c.ucrPct / 100.0 + 1e-9));
            EXPECT_EQ(helper.UndercolourTable()[i], ucr) << c.b << " at " << i;
            // A straight ramp from 0 at the start to 255 at 255, rounded.
            const int black = i < c.start ? 0
                                          : int(std::floor(255.0 * (i - c.start) / (255 - c.start) + 0.5));
            EXPECT_EQ(helper.BlackGeneration()[i], black) << c.a << " at " << i;
        }
        EXPECT_EQ(helper.BlackGeneration()[255], c.start < 256 ? 255 : 0);
    }
}

} // namespace
} // namespace corvale
