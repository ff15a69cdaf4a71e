#include "engine/BlendTable.h"

#include <algorithm>

namespace corvale {

int32_t BlendCodeFor(int32_t blendSetting, bool firstLayer)
{
    switch (blendSetting) {
    case BlendMixture:
        return firstLayer ? BlendOnWhite : BlendSubtractSource;
    case BlendOverlay:
        return firstLayer ? BlendOnWhite : BlendAlpha;
    default:
        return firstLayer ? BlendCopy : BlendSubtractDest;
    }
}

int32_t ClampOpacity(int32_t opacity)
{
    return std::clamp(opacity, 0, 100);
}

uint8_t BlendChannel(int32_t code, int32_t s, int32_t d, int32_t op)
{
    switch (code) {
    case BlendCopy:
        return uint8_t(s);
    case BlendOnWhite:
        return uint8_t(255 - (255 - s) * op / 100);
    case BlendSubtractSource:
        return uint8_t(std::max(0, d - (255 - s) * op / 100));
    case BlendSubtractDest:
        return uint8_t(std::max(0, s - (255 - d) * op / 100));
    default:
        return uint8_t((s * op + d * (100 - op)) / 100);
    }
}

BlendTable BuildBlendTable(int32_t sourceBits, const uint8_t* palette, int32_t paletteEntries,
                           int32_t destinationBits, int32_t code, int32_t opacity)
{
    const int32_t op = ClampOpacity(opacity);
    const int32_t blend = std::min<int32_t>(code, BlendAlpha);
    BlendTable table;
    if (sourceBits == 24) {
        if (blend == BlendOnWhite) {
            table.resize(256);
            for (int32_t s = 0; s < 256; ++s)
                table[s] = BlendChannel(blend, s, 0, op);
        } else if (blend >= BlendSubtractSource) {
            table.resize(65536);
            for (int32_t s = 0; s < 256; ++s) {
                for (int32_t d = 0; d < 256; ++d)
                    table[s * 256 + d] = BlendChannel(blend, s, d, op);
            }
        }
        return table;
    }
    if (blend == BlendCopy && destinationBits == sourceBits)
        return table;
    if (blend <= BlendOnWhite) {
        table.resize(size_t(paletteEntries) * 4);
        for (int32_t e = 0; e < paletteEntries; ++e) {
            for (int32_t ch = 0; ch < 3; ++ch)
                table[e * 4 + ch] = BlendChannel(blend, palette[e * 4 + ch], 0, op);
        }
        return table;
    }
    table.resize(size_t(paletteEntries) * 768);
    for (int32_t e = 0; e < paletteEntries; ++e) {
        for (int32_t ch = 0; ch < 3; ++ch) {
            uint8_t* entry = &table[size_t(e) * 768 + ch * 256];
            for (int32_t d = 0; d < 256; ++d)
                entry[d] = BlendChannel(blend, palette[e * 4 + ch], d, op);
        }
    }
    return table;
}

} // namespace corvale
