/*
 * Computes how a layer's colour bytes combine with what lies beneath, either directly over byte
 * runs or as tables worked out in advance for palette sources. BlendCodeFor turns a setting into a
 * code, and BlendChannel defines the arithmetic for each code. BlendBytes runs the same formulas
 * sixteen bytes at a time where SSE2 is present, and BuildBlendTable stores BlendChannel's results
 * per palette entry. A change to a formula must therefore be made in both BlendChannel and
 * Blend16.
 */
#include "engine/BlendTable.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvale {

// The first layer gets a code whose formula does not read the destination, since nothing has been
// laid down yet.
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

// Expects op in 0..100; divisions round down. With s = 55 and op = 50, BlendOnWhite gives 255 -
// 100 = 155, and BlendSubtractSource on d = 80 stops at 0. Alpha with s = 200, d = 100, op = 25
// gives 125.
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

namespace {

#if defined(__SSE2__)
// x / 100 for x up to 25500, as the high half of a product; checked for every such x by the tests.
__m128i Divide100(__m128i x)
{
    // Multiplies by 20972 / 2^21, just over 1/100: 25500 gives 8160 after the high half and 255
    // after the shift, while 99 still gives 0.
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(20972)), 5);
}

// (a x m) / 100 for the bytes a, in two halves of eight 16-bit lanes, packed back into bytes.
__m128i ScaledBytes(__m128i a, __m128i m)
{
    const __m128i zero = _mm_setzero_si128();
    // The bytes are widened first because 255 x 100 = 25500 needs a 16-bit lane.
    const __m128i low = Divide100(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), m));
    const __m128i high = Divide100(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), m));
    return _mm_packus_epi16(low, high);
}

// Sixteen bytes of the code's formula.
template <int32_t Code> __m128i Blend16(__m128i s, __m128i d, __m128i op, __m128i rest)
{
    const __m128i ones = _mm_set1_epi8(-1);
    if constexpr (Code == BlendOnWhite) {
        return _mm_sub_epi8(ones, ScaledBytes(_mm_sub_epi8(ones, s), op));
    } else if constexpr (Code == BlendSubtractSource) {
        // The saturating subtraction stops at 0, as std::max does in BlendChannel.
        return _mm_subs_epu8(d, ScaledBytes(_mm_sub_epi8(ones, s), op));
    } else if constexpr (Code == BlendSubtractDest) {
        return _mm_subs_epu8(s, ScaledBytes(_mm_sub_epi8(ones, d), op));
    } else {
        // s x op + d x (100 - op) is at most 25500.
        const __m128i zero = _mm_setzero_si128();
        const __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), op),
                                          _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), rest));
        const __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), op),
                                           _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), rest));
        return _mm_packus_epi16(Divide100(low), Divide100(high));
    }
}
#endif

template <int32_t Code> void BlendLoop(int32_t op, const uint8_t* s, const uint8_t* d, uint8_t* out, size_t n)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i opacity = _mm_set1_epi16(int16_t(op));
    const __m128i rest = _mm_set1_epi16(int16_t(100 - op));
    // Whole groups of sixteen only; for n = 35 the last three bytes go through the scalar loop.
    // Each group is loaded before it is stored, so out may be the same buffer as s or d.
    for (; i + 16 <= n; i += 16) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        // BlendOnWhite does not use d, so d is not read and may be null for that code.
        const __m128i dv =
            Code == BlendOnWhite ? sv : _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Blend16<Code>(sv, dv, opacity, rest));
    }
#endif
    for (; i < n; ++i)
        out[i] = BlendChannel(Code, s[i], Code == BlendOnWhite ? 0 : d[i], op);
}

} // namespace

void BlendBytes(int32_t code, int32_t op, const uint8_t* s, const uint8_t* d, uint8_t* out, size_t n)
{
    // Picks the loop once per run instead of testing the code for each byte. Opacity is not
    // clamped here, so op must already be in 0..100.
    switch (std::min<int32_t>(code, BlendAlpha)) {
    case BlendOnWhite:
        return BlendLoop<BlendOnWhite>(op, s, d, out, n);
    case BlendSubtractSource:
        return BlendLoop<BlendSubtractSource>(op, s, d, out, n);
    case BlendSubtractDest:
        return BlendLoop<BlendSubtractDest>(op, s, d, out, n);
    default:
        return BlendLoop<BlendAlpha>(op, s, d, out, n);
    }
}

BlendTable BuildBlendTable(int32_t sourceBits, const uint8_t* palette, int32_t paletteEntries,
                           int32_t destinationBits, int32_t code, int32_t opacity)
{
    const int32_t op = ClampOpacity(opacity);
    const int32_t blend = std::min<int32_t>(code, BlendAlpha);
    BlendTable table;
    // An empty table means there is nothing to look up: 24-bit sources have no palette, and a
    // plain copy at equal depth leaves the values as they are.
    if (sourceBits == 24)
        return table;
    if (blend == BlendCopy && destinationBits == sourceBits)
        return table;
    // Relies on BlendCopy and BlendOnWhite being the lowest codes. Their results depend on the
    // source alone, so one value per channel is enough, in the palette's own four-byte layout.
    if (blend <= BlendOnWhite) {
        table.resize(size_t(paletteEntries) * 4);
        for (int32_t e = 0; e < paletteEntries; ++e) {
            for (int32_t ch = 0; ch < 3; ++ch)
                table[e * 4 + ch] = BlendChannel(blend, palette[e * 4 + ch], 0, op);
        }
        return table;
    }
    // Three channels of 256 destination values make 768 bytes per entry: entry 2, channel 1,
    // destination 10 is at 1536 + 256 + 10 = 1802.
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
