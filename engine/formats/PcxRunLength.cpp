/*
 * Codes one PCX line or plane greedily, taking the longest run of equal bytes at each step, up to
 * kPcxMaxRun.
 */
#include "engine/formats/PcxRunLength.h"

namespace corvale {

size_t EncodePcxRun(const uint8_t* src, size_t count, size_t step, bool invert, uint8_t* out)
{
    const uint8_t mask = invert ? 0xFF : 0x00;
    size_t written = 0;
    size_t i = 0;
    while (i < count) {
        const uint8_t value = src[i * step] ^ mask;
        size_t run = 1;
        while (i + run < count && run < kPcxMaxRun && (src[(i + run) * step] ^ mask) == value)
            ++run;
        // A lone 0xC5 would read as a run code, so it is written as 0xC1 0xC5; a lone 0x20 stays
        // one byte.
        if (run > 1 || value >= 0xC0)
            out[written++] = static_cast<uint8_t>(0xC0 | run);
        out[written++] = value;
        i += run;
    }
    return written;
}

} // namespace corvale
