// PackBits, the run code of TIFF compression 32773: a byte n from 0 to 127
// copies the next n + 1 bytes, a byte n from 129 to 255 repeats the next byte
// 257 - n times, 128 does nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "resources/engine/EngineStrings.h"

namespace corvale {

// Decodes one row of count bytes, handing byte i to put(i, value). next() answers the next coded
// byte, or -1 when the strip has no more. A run that reaches past the row
// end is consumed whole, so that the next row starts at its own code, but
// only the row's bytes are kept. Running out of input inside the row throws
// 57368 ("FILE  BAD DATA").
template <class NextByte, class Put> void DecodePackBits(NextByte&& next, Put&& put, size_t count)
{
    auto take = [&next]() {
        int b = next();
        if (b < 0)
            throw IDS_FILE_BAD_DATA;
        return static_cast<uint8_t>(b);
    };
    size_t done = 0;
    while (done < count) {
        const uint8_t n = take();
        if (n < 128) {
            for (size_t i = 0; i <= n; ++i) {
                const uint8_t b = take();
                if (done < count)
                    put(done++, b);
            }
        } else if (n > 128) {
            const uint8_t b = take();
            for (size_t i = 0; i < 257u - n && done < count; ++i)
                put(done++, b);
        }
    }
}

} // namespace corvale
