// theHelper: the small services that panels, dialogs and commands share: the active layer and
// document of a view, client points of the current view as layer pixels, the first status pane,
// view repaints, the random numbers, the RGB/HLS conversions and the separation tables.
#pragma once

#include <cstdint>
#include <string>

class QPoint;

namespace corvale {

class CMirelDoc;
class CMirelView;
class CRasterImage;

class CGlobalHelper {
public:
    CGlobalHelper();

    // The active layer of the view's document; with null, of the current view's document. Null when
    // the view has no window, there is no current view or the document has no active layer.
    CRasterImage* GetActiveImage(CMirelView* view = nullptr) const;
    // The view's document; with null, the current view's document. Null when there is none.
    CMirelDoc* GetViewDocument(CMirelView* view = nullptr) const;
    // A client point of the current view as a pixel of its active layer, clamped into the layer:
    // 0; -1 without a current view or active image; -2 when its document has no active layer.
    int ClientToImagePoint(const QPoint& client, QPoint& pixel) const;

    // Pane 0 of the main frame's status bar, redrawn at once; nothing without a main window.
    void SetStatusText(const std::string& text) const;
    // Repaints the whole client area of a live view; nothing for null.
    void InvalidateView(CMirelView* view, bool erase = true) const;

    void SeedRandom(uint32_t seed) { m_nSeed = seed; }
    // The next number of the generator, 0 to 32767.
    int Random();

    // Channels in the order the caller gives them (a palette entry's B, G, R gives the usual hue).
    static void RgbToHls(int c0, int c1, int c2, int& hue, int& lightness, int& saturation);
    // Hue 0x7FFF means none; any other hue is taken modulo 360.
    static void HlsToRgb(int hue, int lightness, int saturation, int& c0, int& c1, int& c2);
    static constexpr int kNoHue = 0x7FFF;

    // Black generation from start percentage a (all 0 when not enabled) and undercolour removal of
    // b per cent; both percentages are held to 0..100.
    void BuildSeparationTables(int a, int enable, int b);
    const uint8_t* BlackGeneration() const { return m_blackGeneration; }
    const uint8_t* UndercolourTable() const { return m_ucrTable; }

    int FirstRandom() const { return m_nFirstRandom; }

    std::string m_strStartDir; // the working folder at start-up

private:
    uint32_t m_nSeed = 0;
    int m_nFirstRandom = 0;
    uint8_t m_blackGeneration[256] = {};
    uint8_t m_ucrTable[256] = {};
};

extern CGlobalHelper theHelper;

} // namespace corvale
