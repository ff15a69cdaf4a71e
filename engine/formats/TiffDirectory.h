// The first image file directory of a TIFF file, read from "II" or "MM"
// files and interpreted once all of its entries are in, from fresh defaults.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvale {

// Random-access bytes of the file being read.
class ITiffByteSource {
public:
    virtual ~ITiffByteSource() = default;
    virtual uint64_t Length() const = 0;
    // Answers the bytes read, fewer at the end of the file.
    virtual size_t ReadAt(uint64_t offset, void* buffer, size_t count) = 0;
};

inline constexpr uint16_t kTiffTrailerTag = 40001;

struct TiffDirectory {
    bool bigEndian = false;
    uint32_t width = 0;
    uint32_t height = 0;
    int bits = 0; // 1, 8 or 24
    uint32_t compression = 1;
    uint32_t fillOrder = 1;
    bool invert = false; // 1-bit rows inverted; 8-bit grey ramp descending
    bool planar = false; // three colour planes, one after another
    uint32_t rowsPerStrip = 0xFFFFFFFF;
    bool hasStrips = false;
    bool tiled = false;
    std::vector<uint32_t> stripOffsets;
    std::vector<uint32_t> stripByteCounts; // empty when the file has none
    int resolution = 300;
    bool hasColorMap = false;
    std::array<uint16_t, 768> colorMap{}; // red, green, blue values
    bool hasTrailer = false;
    uint32_t trailerCount = 0;
    uint32_t trailerOffset = 0;

    // Strips of one plane (all of them for chunky files).
    uint64_t StripsPerPlane() const;
    // Whether the rows can be decoded: compression none or PackBits, strips,
    // FillOrder 1 (else 57369), and enough strips for every row (else 57368).
    void CheckDecodable() const;
    // The palette entry i as red, green, blue from the colour map: the low
    // byte of each value, or the high byte when every low byte is 0.
    std::array<uint8_t, 3> ColorMapEntry(int i) const;
};

// Reads the header and the first directory. Not "II" or "MM", or shorter
// than 8 bytes: 57367. Fewer than 4 entries, a directory or a value that lies
// outside the file, a width or height outside 1 to 2^31 - 1: 57368.
// Sample layouts other than (1, 1), (8, 1) and (8, 3): 57369.
TiffDirectory ReadTiffDirectory(ITiffByteSource& source);

} // namespace corvale
