// The view's composition of its display list against the pixel-by-pixel model of what a view shows:
// every blend setting, enlarged and reduced zooms, repeat on and off, mixed depths, palettes and
// resolutions; the visible rectangle and the zoom steps; merging into an image.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/LayerComposer.h"
#include "app/ViewGeometry.h"
#include "engine/RasterImage.h"
#include "tests/engine/raster_fixture.h"
#include "layer_fixture.h"
#include "view_reference.h"

namespace corvale {
namespace {

using test::RandomLayer;
using view_reference::Scene;

// The composed bitmap as 0xRRGGBB pixels of the client rectangle, top-down.
uint32_t DibPixel(const BITMAPINFO& info, const uint8_t* bits, int64_t x, int64_t yTop)
{
    const BITMAPINFOHEADER& h = info.bmiHeader;
    const int64_t row = h.biHeight - 1 - yTop;
    const uint8_t* line = bits + size_t(row * CLayerComposer::DibRowBytes(h.biWidth, h.biBitCount));
    if (h.biBitCount == 24) {
        const uint8_t* p = line + 3 * x;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    const int index = h.biBitCount == 8 ? line[x] : (line[x / 8] >> (7 - x % 8)) & 1;
    const RGBQUAD& q = info.bmiColors[index];
    return uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
}

// Composes the scene's clip box as a view does and compares every pixel with the model; pixels
// outside the client rectangle must be the grey the model shows there.
::testing::AssertionResult ComposesLikeReference(const Scene& scene, const ViewRect& clip)
{
    CViewGeometry g;
    g.m_nZoom = scene.zoom;
    g.m_nPosX = scene.posX;
    g.m_nPosY = scene.posY;
    g.m_nWrapX = scene.wrapX;
    g.m_nWrapY = scene.wrapY;
    g.m_nClientWidth = scene.clientWidth;
    g.m_nClientHeight = scene.clientHeight;
    const CLayerComposer composer(scene.layers, std::vector<int32_t>(scene.displayList.begin(), scene.displayList.end()),
                                  scene.active, scene.blend);
    const auto expected = view_reference::Compose(scene, clip.left, clip.top, clip.right, clip.bottom);
    if (!composer.Reference() || !expected)
        return bool(composer.Reference()) == bool(expected) ? ::testing::AssertionSuccess()
                                                            : ::testing::AssertionFailure() << "composable differs";
    ViewRect client, source;
    const int flags = g.GetVisibleRect(clip, client, source, *composer.Reference());
    std::vector<uint8_t> bits;
    BITMAPINFO info{};
    if (flags >= 0) {
        bits.assign(composer.PictureBytes(client) + 7, 0xA5); // room beyond, to see it untouched
        const BlitResult result = composer.ComposeToDib(source, client, scene.zoom, info, bits.data(), bits.size() - 7);
        if (!result.Drawn())
            return ::testing::AssertionFailure() << "nothing drawn";
        for (size_t i = bits.size() - 7; i < bits.size(); ++i)
            if (bits[i] != 0xA5)
                return ::testing::AssertionFailure() << "wrote past the picture";
        if (info.bmiHeader.biWidth != client.Width() || info.bmiHeader.biHeight != client.Height())
            return ::testing::AssertionFailure() << "picture is not the client rectangle";
    }
    for (int64_t y = clip.top; y < clip.bottom; ++y)
        for (int64_t x = clip.left; x < clip.right; ++x) {
            const bool drawn = flags >= 0 && x >= client.left && x < client.right && y >= client.top && y < client.bottom;
            const uint32_t got = drawn ? DibPixel(info, bits.data(), x - client.left, y - client.top) : view_reference::kGrey;
            if (got != expected->At(x, y))
                return ::testing::AssertionFailure()
                       << "client pixel (" << x << ", " << y << ") is " << std::hex << got << ", expected "
                       << expected->At(x, y) << " (client " << std::dec << client.left << "," << client.top << "-"
                       << client.right << "," << client.bottom << " flags " << flags << ")";
        }
    return ::testing::AssertionSuccess();
}

class ViewCompose : public test::CacheTest {
protected:
    void SetUp() override
    {
        test::CacheTest::SetUp();
        // Mixed depths, sizes and resolutions: 150 and 300 DPI and a layer without one.
        m_images.push_back(RandomLayer(200, 150, 24, 300, 1));
        m_images.push_back(RandomLayer(90, 70, 8, 150, 2));
        m_images.push_back(RandomLayer(130, 110, 1, 0, 3));
        m_images.push_back(RandomLayer(50, 40, 8, 300, 4));
        m_images[1]->m_nOpacity = 60;
        m_images[3]->m_nOpacity = 35;
        for (auto& image : m_images)
            m_scene.layers.push_back(image.get());
        m_scene.clientWidth = 160;
        m_scene.clientHeight = 120;
    }
    void TearDown() override
    {
        m_scene.layers.clear();
        m_images.clear();
        test::CacheTest::TearDown();
    }
    void SetRepeat(bool on)
    {
        const int modes[] = {3, 1, 14, 2};
        const int nums[] = {1, 1, 1, 2};
        const int dens[] = {1, 3, 1, 5};
        for (size_t i = 0; i < m_images.size(); ++i) {
            m_images[i]->m_bRepeatOn = on;
            m_images[i]->m_nRepeatMode = modes[i];
            m_images[i]->m_nRepeatShiftNum = nums[i];
            m_images[i]->m_nRepeatShiftDen = dens[i];
        }
    }

    std::vector<std::unique_ptr<CRasterImage>> m_images;
    Scene m_scene;
};

struct Listing {
    std::vector<int> list;
    int active;
};

// Every blend setting, zoom, a few scroll positions and clip boxes, repeat off and on.
void CheckEverySetting(Scene& scene, const std::vector<Listing>& listings,
                       const std::function<void(bool)>& setRepeat)
{
    const int zooms[] = {1, 2, 5, -2, -16, -64};
    // Centred, near the top-left corner and past the bottom-right end of the plane.
    const int64_t positions[][2] = {{100, 75}, {10, 5}, {230, 190}};
    const ViewRect clips[] = {{0, 0, 160, 120}, {13, 7, 101, 77}};
    for (bool repeat : {false, true}) {
        setRepeat(repeat);
        for (const Listing& l : listings)
            for (int blend : {0, 1, 2})
                for (int zoom : zooms)
                    for (const auto& pos : positions)
                        for (const ViewRect& clip : clips) {
                            scene.displayList = l.list;
                            scene.active = l.active;
                            scene.blend = blend;
                            scene.zoom = zoom;
                            scene.posX = pos[0];
                            scene.posY = pos[1];
                            scene.wrapX = repeat ? 3 : 0;
                            scene.wrapY = repeat ? -2 : 0;
                            ASSERT_TRUE(ComposesLikeReference(scene, clip))
                                << "repeat " << repeat << " active " << l.active << " layers " << l.list.size()
                                << " blend " << blend << " zoom " << zoom << " at " << pos[0] << "," << pos[1]
                                << " clip " << clip.left << "," << clip.top;
                        }
    }
}

TEST_F(ViewCompose, MixedLayersMatchTheReference)
{
    CheckEverySetting(m_scene,
                      {{{0, 1, 2, 3}, 0}, {{3, 1}, 1}, {{2, 0}, 2}, {{1}, 1}, {{2}, 0}, {{3, 0, 2}, 3}},
                      [this](bool on) { SetRepeat(on); });
}

// Four one-bit separations of one size, each with its ink colour, composed together.
TEST_F(ViewCompose, SeparationsMatchTheReference)
{
    m_scene.layers.clear();
    m_images.clear();
    const RGBQUAD inks[] = {{255, 255, 0, 0}, {255, 0, 255, 0}, {0, 255, 255, 0}, {0, 0, 0, 0}};
    for (uint32_t i = 0; i < 4; ++i) {
        m_images.push_back(RandomLayer(180, 130, 1, 300, 10 + i));
        m_images.back()->m_pPalette[0] = RGBQUAD{255, 255, 255, 0};
        m_images.back()->m_pPalette[1] = inks[i];
        m_images.back()->m_nOpacity = 100 - 15 * int(i);
        m_scene.layers.push_back(m_images.back().get());
    }
    CheckEverySetting(m_scene, {{{0, 1, 2, 3}, 0}, {{2, 3}, 3}},
                      [this](bool on) {
                          for (auto& image : m_images) {
                              image->m_bRepeatOn = on;
                              image->m_nRepeatMode = 4;
                          }
                      });
    // In a shifted repeat all four are still read together.
    CheckEverySetting(m_scene, {{{0, 1, 2, 3}, 1}},
                      [this](bool on) {
                          for (auto& image : m_images) {
                              image->m_bRepeatOn = on;
                              image->m_nRepeatMode = 2;
                              image->m_nRepeatShiftNum = 1;
                              image->m_nRepeatShiftDen = 4;
                          }
                      });
}

// A zoom of 4 shows the 1:1 picture with every pixel repeated 4 x 4 times.
TEST_F(ViewCompose, EnlargedPictureIsTheOneToOnePictureRepeated)
{
    for (bool repeat : {false, true}) {
        SetRepeat(repeat);
        CLayerComposer composer(m_scene.layers, {0, 1, 2, 3}, 0, 0);
        const ViewRect source{40, 30, 80, 60};
        std::vector<uint8_t> small(composer.PictureBytes({0, 0, 40, 30})), large(composer.PictureBytes({0, 0, 160, 120}));
        BITMAPINFO a{}, b{};
        ASSERT_TRUE(composer.ComposeToDib(source, {0, 0, 40, 30}, 1, a, small.data(), small.size()).Drawn());
        ASSERT_TRUE(composer.ComposeToDib(source, {0, 0, 160, 120}, 4, b, large.data(), large.size()).Drawn());
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                ASSERT_EQ(DibPixel(b, large.data(), x, y), DibPixel(a, small.data(), x / 4, y / 4)) << x << "," << y;
    }
}

// Scrolling a shifted repeat by whole periods with the wrap counters shows the same picture: one
// period across; three periods down, where a third of a row's shift adds up to a whole width.
TEST_F(ViewCompose, WholePeriodsFurtherInAShiftedRepeatShowTheSamePicture)
{
    SetRepeat(true); // layer 1: 90 x 70, mode 1, rows shifted by a third
    CLayerComposer composer(m_scene.layers, {1}, 1, 0);
    for (int32_t zoom : {1, 2, -2}) {
        CViewGeometry g;
        g.m_nZoom = zoom;
        g.m_nClientWidth = 160;
        g.m_nClientHeight = 120;
        g.m_nPosX = 30;
        g.m_nPosY = 20;
        auto compose = [&](int64_t wrapX, int64_t wrapY) {
            g.m_nWrapX = wrapX;
            g.m_nWrapY = wrapY;
            ViewRect client, source;
            EXPECT_EQ(g.GetVisibleRect({0, 0, 160, 120}, client, source, *composer.Reference()), 0);
            std::vector<uint8_t> bits(composer.PictureBytes(client));
            BITMAPINFO info{};
            EXPECT_TRUE(composer.ComposeToDib(source, client, zoom, info, bits.data(), bits.size()).Drawn());
            return bits;
        };
        const auto base = compose(0, 0);
        EXPECT_EQ(compose(1, 0), base) << zoom;
        EXPECT_EQ(compose(-7, 0), base) << zoom;
        EXPECT_EQ(compose(0, 3), base) << zoom;
        EXPECT_NE(compose(0, 1), base) << zoom;
        // Far away: the engine's 32-bit coordinates never see the 64-bit position.
        EXPECT_EQ(compose(int64_t(1) << 40, 0), base) << zoom;
    }
}

TEST(ViewGeometry, ZoomSteps)
{
    struct Case {
        int32_t zoom, in, out;
    };
    const Case cases[] = {{1, 2, -2},    {2, 4, 1},      {32, 64, 16},   {64, 64, 32},   {-2, 1, -4},
                          {-4, -2, -8},  {-32, -16, -64}, {-64, -32, -64}, {0, 1, -2}};
    for (const Case& c : cases) {
        EXPECT_EQ(CViewGeometry::ZoomIn(c.zoom), c.in) << c.zoom;
        EXPECT_EQ(CViewGeometry::ZoomOut(c.zoom), c.out) << c.zoom;
    }
    int32_t z = 1;
    for (int i = 0; i < 10; ++i)
        z = CViewGeometry::ZoomOut(z);
    EXPECT_EQ(z, -64);
    for (int i = 0; i < 14; ++i)
        z = CViewGeometry::ZoomIn(z);
    EXPECT_EQ(z, 64);
}

TEST_F(ViewCompose, VisibleRectangleOfPlaneEnds)
{
    CRasterImage& a = *m_images[0]; // 200 x 150
    CViewGeometry g;
    g.m_nClientWidth = 400;
    g.m_nClientHeight = 300;
    g.m_nPosX = 100;
    g.m_nPosY = 75;
    ViewRect client, source;
    // A window wider than the layer at 1:1: the layer is centred, bands on every side.
    EXPECT_EQ(g.GetVisibleRect({0, 0, 400, 300}, client, source, a), 15);
    EXPECT_EQ(client, (ViewRect{100, 75, 300, 225}));
    EXPECT_EQ(source, (ViewRect{0, 0, 200, 150}));
    // Nothing of the plane in the clip box.
    EXPECT_EQ(g.GetVisibleRect({0, 0, 50, 300}, client, source, a), -1);
    // Zoom -64 on a plane narrower than 64 pixels still shows one screen pixel of it.
    CRasterImage& narrow = *m_images[3]; // 50 x 40
    g.m_nZoom = -64;
    g.m_nPosX = 25;
    g.m_nPosY = 20;
    ASSERT_GE(g.GetVisibleRect({0, 0, 400, 300}, client, source, narrow), 0);
    EXPECT_EQ(client.Width(), 1);
    EXPECT_EQ(client.Height(), 1);
    EXPECT_EQ(source, (ViewRect{0, 0, 64, 64}));
    // Wide designs and long repeats: the origin and the rectangle are 64-bit.
    CRasterImage& shifted = *m_images[1];
    shifted.m_bRepeatOn = 1;
    shifted.m_nRepeatMode = 1;
    g.m_nZoom = 1;
    g.m_nPosX = 70000;
    g.m_nPosY = 0;
    g.m_nWrapX = 40000000;
    EXPECT_EQ(g.GetVisibleRect({0, 0, 400, 300}, client, source, shifted), 0);
    EXPECT_EQ(source.left, 70000 - 200 + int64_t(90) * 40000000);
}

} // namespace
} // namespace corvale
