// Sizes of a BMP file as this program writes it.
#pragma once

#include <algorithm>
#include <cstdint>

namespace corvale {

// The file size field: the whole file's length, trailer group included, as
// other readers check it (ours find the trailer from the end of the file and
// never read the field). A size past 32 bits is stored as the largest value
// rather than wrapped.
inline uint32_t BmpFileSizeField(uint64_t fileBytes)
{
    return static_cast<uint32_t>(std::min<uint64_t>(fileBytes, 0xFFFFFFFF));
}

} // namespace corvale
