// The stored structures of the tiled raster format (.cvf): header, tagged
// directory entries and tile records, all 32-bit signed little-endian fields.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvale {

struct CvfHeader {
    static constexpr size_t kSize = 92;
    static constexpr uint32_t kMagic = 0x08866679;

    uint32_t m_nMagic = kMagic;
    int32_t m_nEntries = 0;
    int32_t m_nDirectoryOffset = 0;

    void WriteTo(uint8_t* out) const; // kSize bytes, the last 80 zero
    static CvfHeader ReadFrom(const uint8_t* in);
};

enum CvfTag : int32_t {
    CVF_TAG_PALETTE = 320,
    CVF_TAG_THUMBNAIL = 40001,
    CVF_TAG_IMAGE = 40002,
    CVF_TAG_TILES = 40003,
    CVF_TAG_ATTRIBUTES = 40004,
    CVF_TAG_MASK_LIST_1 = 40005,
    CVF_TAG_MASK_LIST_2 = 40006,
    CVF_TAG_PREVIEW = 40007,
    CVF_TAG_INTERLEAVE = 40008,
};

struct CvfDirEntry {
    static constexpr size_t kSize = 28;

    int32_t m_nTag = 0;
    int32_t m_nCount = 0; // count or length
    int32_t m_nOffset = 0;
    int32_t m_nA = 0;
    int32_t m_nB = 0;
    int32_t m_nC = 0;
    int32_t m_nD = 0;

    void WriteTo(uint8_t* out) const;
    static CvfDirEntry ReadFrom(const uint8_t* in);
};

struct CvfTileRecord {
    static constexpr size_t kSize = 36;

    int32_t m_nPresent = 0;
    int32_t m_nLength = 0;   // stored bytes
    int32_t m_nCapacity = 0; // slot bytes
    int32_t m_nCompressed = 0;
    int32_t m_nOffset = 0;

    void WriteTo(uint8_t* out) const; // kSize bytes, the last 16 zero
    static CvfTileRecord ReadFrom(const uint8_t* in);
};

// Bytes [start, end) of a file.
struct CvfRange {
    int64_t start = 0;
    int64_t end = 0;
};

// The unit a disk writes whole: a write within one sector is never torn.
constexpr size_t kSectorSize = 512;

// Offsets and lengths are signed 32-bit fields: nothing may end past this.
constexpr int64_t kCvfOffsetLimit = 0x7FFFFFFF;

} // namespace corvale
