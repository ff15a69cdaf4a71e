// Blend codes of the compositor and the lookup tables that make blending one lookup per channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvale {

enum BlendCode : int32_t {
    BlendCopy = 0,
    BlendOnWhite = 1,
    BlendSubtractSource = 2,
    BlendSubtractDest = 3,
    BlendAlpha = 4, // and every code above
};

// The document's blend setting, which chooses the codes its layers are composed with.
enum BlendSetting : int32_t {
    BlendMixture = 0,
    BlendOverlay = 1,
    BlendTransparent = 2, // and every other value
};

// The code of a layer composed with several others: the first layer drawn, or one drawn over it.
// Mixture: BlendOnWhite, then BlendSubtractSource; Overlay: BlendOnWhite, then BlendAlpha;
// Transparent: BlendCopy, then BlendSubtractDest. A single layer is always drawn with BlendCopy.
int32_t BlendCodeFor(int32_t blendSetting, bool firstLayer);

// Opacity as the tables use it: percent, held to 0..100.
int32_t ClampOpacity(int32_t opacity);

// One 8-bit channel of code (>= 0; above 4 counts as 4) for source s and destination d at opacity op
// (0..100); every division truncates.
uint8_t BlendChannel(int32_t code, int32_t s, int32_t d, int32_t op);

// n channel bytes of code (1 and up; above 4 counts as 4) for sources s and destinations d at opacity
// op (0..100), computed sixteen bytes at a time with exactly the results of BlendChannel; out may be
// s or d. Code 1 does not read d.
void BlendBytes(int32_t code, int32_t op, const uint8_t* s, const uint8_t* d, uint8_t* out, size_t n);

// Empty when no table is needed (a copy between images of one depth, or a 24-bit source, which is
// blended by BlendBytes).
using BlendTable = std::vector<uint8_t>;

// The table for a source of sourceBits (1, 8 or 24) with palette (paletteEntries entries of B, G, R,
// reserved; unused for 24 bits) blended by code at opacity into a destination of destinationBits:
// - code 0, same depth, or any code from 24 bits: none;
// - code 0 indexed into 24 bits, or code 1 indexed: the palette, 4 bytes per entry, reserved byte 0,
//   each channel through the code 1 formula for code 1;
// - codes 2 and up, indexed: 768 bytes per entry, T[e x 768 + ch x 256 + d] (ch 0 B, 1 G, 2 R).
// The opacity is clamped to 0..100; code must be >= 0.
BlendTable BuildBlendTable(int32_t sourceBits, const uint8_t* palette, int32_t paletteEntries,
                           int32_t destinationBits, int32_t code, int32_t opacity);

} // namespace corvale
