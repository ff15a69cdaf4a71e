/*
 * Resolves views to documents and layers through the application's current view, and does the
 * integer arithmetic for random numbers, hue conversion and separation tables. The constructor
 * fills the tables and seeds the generator from the clock, so both are usable at once;
 * BuildSeparationTables may be called again to replace the tables.
 */
#include "app/GlobalHelper.h"

#include <QPoint>
#include <algorithm>
#include <ctime>

#include "app/MainFrame.h"
#include "app/MirelApp.h"
#include "app/MirelDoc.h"
#include "app/MirelView.h"
#include "app/StatusBar.h"
#include "engine/RasterImage.h"

namespace corvale {

CGlobalHelper::CGlobalHelper()
{
    // With start 0 and removal 100 both tables map each value to itself.
    BuildSeparationTables(0, 100, 100);
    SeedRandom(static_cast<uint32_t>(std::time(nullptr)));
    m_nFirstRandom = Random();
}

CMirelDoc* CGlobalHelper::GetViewDocument(CMirelView* view) const
{
    if (!view)
        view = theApp.m_pCurrentView;
    return view ? view->GetDocument() : nullptr;
}

CRasterImage* CGlobalHelper::GetActiveImage(CMirelView* view) const
{
    CMirelDoc* doc = GetViewDocument(view);
    return doc ? doc->GetActiveImage() : nullptr;
}

int CGlobalHelper::ClientToImagePoint(const QPoint& client, QPoint& pixel) const
{
    CMirelView* view = theApp.m_pCurrentView;
    CMirelDoc* doc = view ? view->GetDocument() : nullptr;
    if (!doc)
        return -1;
    CRasterImage* image = doc->GetActiveImage();
    if (!image)
        return -2;
    PlanePoint point;
    view->ClientToImage(client.x(), client.y(), point, *image);
    // In a layer 100 pixels wide, x = 250 becomes 99 and x = -5 becomes 0. The inner max keeps the
    // upper bound from falling below 0 for an empty layer, which std::clamp does not allow.
    pixel = QPoint(int(std::clamp<int64_t>(point.x, 0, std::max(0, image->GetWidth() - 1))),
                   int(std::clamp<int64_t>(point.y, 0, std::max(0, image->GetHeight() - 1))));
    return 0;
}

void CGlobalHelper::SetStatusText(const std::string& text) const
{
    CMainFrame* frame = theApp.m_pMainWnd;
    if (!frame || !frame->StatusBar())
        return;
    frame->StatusBar()->SetPaneText(0, QString::fromStdString(text), true);
    // repaint() draws immediately, so the text appears even while a long operation holds up the
    // event loop.
    frame->StatusBar()->repaint();
}

void CGlobalHelper::InvalidateView(CMirelView* view, bool) const
{
    if (view)
        view->viewport()->update();
}

int CGlobalHelper::Random()
{
    // The unsigned product wraps modulo 2^32 by design. Seed 0 becomes 2531011, whose bits from 16
    // up give 38.
    m_nSeed = m_nSeed * 214013u + 2531011u;
    return static_cast<int>((m_nSeed >> 16) & 0x7FFF);
}

namespace {

// Which channel holds a value, so the hue can name the largest and the middle one.
struct Channel {
    int nValue;
    int nIndex; // 0, 1 or 2: c0, c1, c2
};

} // namespace

// Sorts the channels, keeping their indices, to pick one of six hue sectors. For 0, 128, 255 it
// gives lightness 127, saturation 255 and hue 128 * 60 / 255 = 30.
void CGlobalHelper::RgbToHls(int c0, int c1, int c2, int& hue, int& lightness, int& saturation)
{
    Channel largest{c2, 2};
    Channel smallest{c0, 0};
    if (c2 < c0)
        std::swap(largest, smallest);
    Channel middle{c1, 1};
    if (c1 < smallest.nValue)
        std::swap(middle, smallest);
    else if (c1 > largest.nValue)
        std::swap(middle, largest);

    const int mx = largest.nValue;
    const int md = middle.nValue;
    const int mn = smallest.nValue;
    lightness = (mx + mn) / 2;
    // Greys leave here, which also keeps the divisors below from being zero.
    if (mx == mn) {
        hue = 0;
        saturation = 0;
        return;
    }
    const int d = mx - mn;
    saturation = mx + mn < 256 ? d * 255 / (mx + mn) : d * 255 / (510 - mx - mn);
    const int rising = (md - mn) * 60 / d;
    const int falling = (mx - md) * 60 / d;
    switch (largest.nIndex * 3 + middle.nIndex) {
    case 2 * 3 + 1:
        hue = rising;
        break;
    case 2 * 3 + 0:
        hue = falling + 300;
        break;
    case 1 * 3 + 2:
        hue = falling + 60;
        break;
    case 1 * 3 + 0:
        hue = rising + 120;
        break;
    case 0 * 3 + 1:
        hue = falling + 180;
        break;
    default: // c0 largest, c2 middle
        hue = rising + 240;
        break;
    }
    hue = std::clamp(hue, 0, 359);
}

void CGlobalHelper::HlsToRgb(int hue, int lightness, int saturation, int& c0, int& c1, int& c2)
{
    // kNoHue must be caught before the modulo, which would turn it into hue 7.
    if (hue == kNoHue || saturation == 0) {
        c0 = c1 = c2 = lightness;
        return;
    }
    hue %= 360;
    if (hue < 0)
        hue += 360;
    const int sector = hue / 60;
    const int f = hue % 60;
    const int l2 = 2 * lightness;
    // Integer division loses a little: hue 30, lightness 127, saturation 255 gives m = 254, x =
    // 254, n = 0, t = 127, so 0, 127, 254.
    const int m = (l2 < 256 ? l2 : 510 - l2) * saturation / 255;
    const int x = (m + l2) / 2;
    const int n = x - m;
    const int t = m * f / 60;
    switch (sector) {
    case 0:
        c0 = n, c1 = n + t, c2 = x;
        break;
    case 1:
        c0 = n, c1 = x, c2 = x - t;
        break;
    case 2:
        c0 = n + t, c1 = x, c2 = n;
        break;
    case 3:
        c0 = x, c1 = x - t, c2 = n;
        break;
    case 4:
        c0 = x, c1 = n, c2 = n + t;
        break;
    default:
        c0 = x - t, c1 = n, c2 = x;
        break;
    }
}

void CGlobalHelper::BuildSeparationTables(int a, int enable, int b)
{
    a = std::clamp(a, 0, 100);
    b = std::clamp(b, 0, 100);
    for (int i = 0; i < 256; ++i)
        m_ucrTable[i] = static_cast<uint8_t>((50 + i * b) / 100);
    std::fill(std::begin(m_blackGeneration), std::end(m_blackGeneration), uint8_t{0});
    if (!enable)
        return;
    const int s = (a * 255 + 50) / 100;
    // Stretches s..255 over 0..255, rounded. For a = 50, s is 128 and entry 192 is (63 + 64 * 255)
    // / 127 = 129. At a = 100, s is 255 and the loop is skipped, avoiding a zero divisor and
    // leaving the table at 0.
    for (int j = s; j < 256 && s < 255; ++j)
        m_blackGeneration[j] = static_cast<uint8_t>(((255 - s) / 2 + (j - s) * 255) / (255 - s));
}

} // namespace corvale
