// PackBits, the run code of TIFF compression 32773: a byte n from 0 to 127
// copies the next n + 1 bytes, a byte n from 129 to 255 repeats the next byte
// 257 - n times, 128 does nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvale {

// The most bytes EncodePackBits makes of count bytes: one code per literal run of 128.
constexpr size_t PackBitsWorstCase(size_t count)
{
    return count + (count + 127) / 128;
}

// Codes count bytes as one row: literal runs of up to 128 bytes, repeat runs
// of 2 to 128 bytes; a pair of equal bytes after a literal run of at most 126
// bytes joins the literal run. out must hold PackBitsWorstCase(count) bytes;
// answers the bytes written.
size_t EncodePackBits(const uint8_t* src, size_t count, uint8_t* out);

// Decodes one row of count bytes, handing byte i to put(i, value). next() answers the next coded
// byte, or -1 when the strip has no more. A run that reaches past the row
// end is consumed whole, so that the next row starts at its own code, but
// only the row's bytes are kept. Answers the bytes decoded, fewer than count
// only when the input ended.
template <class NextByte, class Put> size_t DecodePackBits(NextByte&& next, Put&& put, size_t count)
{
    size_t done = 0;
    while (done < count) {
        const int n = next();
        if (n < 0)
            break;
        if (n < 128) {
            for (int i = 0; i <= n; ++i) {
                const int b = next();
                if (b < 0)
                    return done;
                if (done < count)
                    put(done++, static_cast<uint8_t>(b));
            }
        } else if (n > 128) {
            const int b = next();
            if (b < 0)
                break;
            for (int i = 0; i < 257 - n && done < count; ++i)
                put(done++, static_cast<uint8_t>(b));
        }
    }
    return done;
}

} // namespace corvale
