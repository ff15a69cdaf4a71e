// The run-length code of PCX lines: a byte with both top bits set (0xC0 | n,
// n from 0 to 63) repeats the byte after it n times; any other byte stands
// for itself. Every line and every colour plane is coded by itself.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvale {

// Longest run one code byte can carry.
inline constexpr size_t kPcxMaxRun = 63;

// Codes count bytes of src, taken every step bytes (3 walks one colour plane
// of a 24-bit row). With invert set every byte is inverted first, as 1-bit
// lines are stored, so the escape test sees the byte as written. out must
// hold 2 x count bytes; returns the bytes written.
size_t EncodePcxRun(const uint8_t* src, size_t count, size_t step, bool invert, uint8_t* out);

// Decodes one line of count bytes, handing byte i of the line to put(i,
// value). next() answers the next coded byte, or -1 when the input has ended.
// A run longer than the bytes still missing is cut at the line end: the rest
// of its count is dropped and the next line starts with a fresh code. Returns
// the bytes decoded, fewer than count only when the input ended.
template <class NextByte, class Put> size_t DecodePcxRun(NextByte&& next, Put&& put, size_t count)
{
    size_t done = 0;
    while (done < count) {
        int b = next();
        if (b < 0)
            break;
        if ((b & 0xC0) != 0xC0) {
            put(done++, static_cast<uint8_t>(b));
            continue;
        }
        size_t run = static_cast<size_t>(b & 0x3F);
        int value = next();
        if (value < 0)
            break;
        if (run > count - done)
            run = count - done;
        for (size_t i = 0; i < run; ++i)
            put(done++, static_cast<uint8_t>(value));
    }
    return done;
}

} // namespace corvale
