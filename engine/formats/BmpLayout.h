// Sizes of a BMP file as this program writes it.
#pragma once

#include <algorithm>
#include <cstdint>

namespace corvale {

// The file size field: the headers, colour table and padded rows, without
// the trailer group. A size past 32 bits is stored as the largest value
// rather than wrapped.
inline uint32_t BmpFileSizeField(uint64_t fileRowBytes, uint64_t height, uint64_t headerBytes)
{
    return static_cast<uint32_t>(std::min<uint64_t>(fileRowBytes * height + headerBytes, 0xFFFFFFFF));
}

} // namespace corvale
