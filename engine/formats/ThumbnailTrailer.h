// The 20-byte trailer that closes a file's thumbnail, and the thumbnail's
// pixel layout (rows of blue, green, red, padded to 4 bytes, top row first).
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvale {

struct ThumbnailTrailer {
    static constexpr size_t kSize = 20;
    static constexpr uint32_t kMagic = 0x87651234;
    static constexpr int kMinSide = 10;
    static constexpr int kMaxSide = 120;
    static constexpr int kWrittenSide = 100;

    uint32_t m_nMagic = kMagic;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nZero = 0;
    int32_t m_nBlockLength = 208; // length of the attribute block that belongs to it

    void WriteTo(uint8_t* out) const;
    static ThumbnailTrailer ReadFrom(const uint8_t* in);

    // The magic and both sides from kMinSide to kMaxSide.
    bool IsValid() const;
    // Bytes of the pixel rows: (3 x width + 3) / 4 x 4 x height.
    int64_t PixelBytes() const { return ThumbnailPixelBytes(m_nWidth, m_nHeight); }

    static int64_t ThumbnailRowBytes(int64_t width) { return (3 * width + 3) / 4 * 4; }
    static int64_t ThumbnailPixelBytes(int64_t width, int64_t height)
    {
        return ThumbnailRowBytes(width) * height;
    }
};

// A thumbnail being written: pixel rows followed by the trailer.
constexpr size_t kThumbnailWriteBufferSize = 30000 + ThumbnailTrailer::kSize;

} // namespace corvale
