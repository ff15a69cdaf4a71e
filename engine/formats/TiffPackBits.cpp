#include "engine/formats/TiffPackBits.h"

#include <cstring>

namespace corvale {

namespace {

constexpr size_t kMaxRun = 128;

} // namespace

size_t EncodePackBits(const uint8_t* src, size_t count, uint8_t* out)
{
    size_t written = 0;
    size_t literal = 0; // bytes of the open literal run, which ends at i
    size_t i = 0;
    auto closeLiteral = [&] {
        if (literal > 0) {
            out[written++] = static_cast<uint8_t>(literal - 1);
            std::memcpy(out + written, src + i - literal, literal);
            written += literal;
            literal = 0;
        }
    };
    while (i < count) {
        size_t run = 1;
        while (i + run < count && run < kMaxRun && src[i + run] == src[i])
            ++run;
        if (run >= 3 || (run == 2 && (literal == 0 || literal > kMaxRun - 2))) {
            closeLiteral();
            out[written++] = static_cast<uint8_t>(257 - run);
            out[written++] = src[i];
            i += run;
            continue;
        }
        // A single byte, or a pair that joins the literal run before it.
        literal += run;
        i += run;
        if (literal == kMaxRun)
            closeLiteral();
    }
    closeLiteral();
    return written;
}

} // namespace corvale
