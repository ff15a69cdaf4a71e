// TIFF: the writer produces little-endian, uncompressed, strip-organised
// files with one directory and keeps the trailer group at the private tag
// 40001; the reader takes the first directory of "II" and "MM" files,
// uncompressed or PackBits, chunky or planar, strip by strip.
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/formats/ByteOrder.h"
#include "engine/formats/ImageFile.h"
#include "engine/formats/TiffDirectory.h"
#include "engine/formats/TiffLayout.h"
#include "engine/formats/TiffPackBits.h"

namespace corvale {

namespace {

constexpr uint32_t kPackBits = 32773;
constexpr uint64_t kMaxTiffBytes = 0xFFFFFFFF;

enum TiffType : uint16_t { kShort = 3, kLong = 4, kRational = 5, kUndefined = 7 };

class CFileSource : public ITiffByteSource {
public:
    explicit CFileSource(CFile& file) : m_file(file), m_nLength(file.GetLength()) {}
    uint64_t Length() const override { return m_nLength; }
    size_t ReadAt(uint64_t offset, void* buffer, size_t count) override
    {
        return m_file.ReadAt(offset, buffer, count);
    }

private:
    CFile& m_file;
    uint64_t m_nLength;
};

// Opens the file and takes everything but the pixels from its directory.
TiffDirectory OpenTiff(CImageFile& f, const std::string& path)
{
    f.ResetInfo();
    f.m_pPalette.reset();
    f.m_nThumbnailBytes = 0;
    f.Close();
    f.m_file.Open(path, CFile::modeRead | CFile::shareDenyWrite);
    CFileSource source(f.m_file);
    TiffDirectory dir = ReadTiffDirectory(source);
    if (dir.stripOffsets.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        throw IDS_FILE_BAD_DATA;
    }

    f.m_bInvert = dir.invert ? 1 : 0;
    f.m_nWidth = static_cast<int>(dir.width);
    f.m_nHeight = static_cast<int>(dir.height);
    f.m_nBits = dir.bits;
    f.m_nCompression = static_cast<int>(std::min<uint32_t>(dir.compression, std::numeric_limits<int>::max()));
    f.m_nResolution = dir.resolution;
    f.m_nLayout = dir.planar ? 3 : 1;
    if (dir.hasColorMap) {
        RGBQUAD* palette = f.AllocatePalette();
        for (int i = 0; i < 256; ++i) {
            const auto rgb = dir.ColorMapEntry(i);
            palette[i] = RGBQUAD{rgb[2], rgb[1], rgb[0], 0};
        }
    } else if (dir.bits == 8 && dir.invert) {
        // WhiteIsZero: value 0 shows white.
        RGBQUAD* palette = f.AllocatePalette();
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<uint8_t>(255 - i);
            palette[i] = RGBQUAD{v, v, v, 0};
        }
    }
    if (dir.hasTrailer) {
        f.ReadTiffTrailerGroup(dir.trailerOffset, dir.trailerCount, true, true);
    }
    return dir;
}

// Rows held by the strip being read; strips of every plane have the same rows.
int StripRows(const CImageFile& f)
{
    const auto perPlane =
        static_cast<int>((int64_t{f.m_nHeight} + f.m_nRowsPerStrip - 1) / f.m_nRowsPerStrip);
    const int first = f.m_nStripIndex % perPlane * f.m_nRowsPerStrip;
    return std::min(f.m_nRowsPerStrip, f.m_nHeight - first);
}

// End of the current strip's bytes: its byte count, never past the file.
uint64_t StripEnd(const CImageFile& f)
{
    const uint64_t length = f.m_nReadLength;
    const uint64_t start = std::min<uint64_t>(f.m_pStripOffsets[f.m_nStripIndex], length);
    const uint64_t count = f.m_pStripByteCounts ? f.m_pStripByteCounts[f.m_nStripIndex] : length - start;
    return start + std::min(count, length - start);
}

// The buffer holds file bytes from m_nBufOffset on, read in whole buffers
// across strip boundaries: strips that follow one another, as most files lay
// them out, need no seek and no read of their own.
void StartStrip(CImageFile& f)
{
    const uint64_t start = f.m_pStripOffsets[f.m_nStripIndex];
    f.m_nStripRows = 0;
    f.m_nStripEnd = StripEnd(f);
    if (start >= f.m_nBufOffset && start - f.m_nBufOffset <= static_cast<uint64_t>(f.m_nBufFill)) {
        f.m_nBufPos = static_cast<int>(start - f.m_nBufOffset);
    } else {
        f.m_nBufOffset = start;
        f.m_nBufPos = f.m_nBufFill = 0;
    }
}

// Moves on to the next strip when the current one has given all its rows.
void NextRow(CImageFile& f)
{
    if (f.m_nStripRows == StripRows(f) && f.m_nStripIndex + 1 < f.m_nStripCount) {
        ++f.m_nStripIndex;
        StartStrip(f);
    }
    ++f.m_nStripRows;
    --f.m_nRowsLeft;
}

// Bytes of the current strip in the buffer from the read position on.
size_t StripBytesBuffered(const CImageFile& f)
{
    const uint64_t at = f.m_nBufOffset + static_cast<uint64_t>(f.m_nBufPos);
    const uint64_t inStrip = at < f.m_nStripEnd ? f.m_nStripEnd - at : 0;
    return static_cast<size_t>(std::min<uint64_t>(inStrip, static_cast<uint64_t>(f.m_nBufFill - f.m_nBufPos)));
}

bool RefillFromStrip(CImageFile& f)
{
    const uint64_t at = f.m_nBufOffset + static_cast<uint64_t>(f.m_nBufPos);
    if (at >= f.m_nStripEnd) {
        return false;
    }
    const size_t want = static_cast<size_t>(std::min<uint64_t>(f.m_nReadLength - at, f.m_nBufferSize));
    f.m_nBufOffset = at;
    f.m_nBufPos = 0;
    f.m_nBufFill = static_cast<int>(f.m_file.ReadAt(at, f.m_pBuffer.get(), want));
    return StripBytesBuffered(f) > 0;
}

int NextStripByte(CImageFile& f)
{
    if (StripBytesBuffered(f) == 0 && !RefillFromStrip(f)) {
        return -1;
    }
    return f.m_pBuffer[f.m_nBufPos++];
}

// n pixels from src to dst (which may be src itself) with red and blue swapped;
// five pixels at a time where the processor shuffles bytes.
__attribute__((target_clones("ssse3", "default"))) void CopySwappingRedBlue(uint8_t* dst, const uint8_t* src,
                                                                            size_t pixels)
{
    using Bytes16 = uint8_t __attribute__((vector_size(16)));
    size_t k = 0;
    // Sixteen bytes hold five pixels and the first byte of the next, which is
    // stored as it was and written again with its own pixel. The next bytes
    // are loaded before the store: in place, a load that overlaps the store
    // just made would wait for it to reach the cache.
    if (pixels >= 6) {
        const auto swapped = [](Bytes16 v) {
            return __builtin_shufflevector(v, v, 2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
        };
        Bytes16 v;
        std::memcpy(&v, src, 16);
        for (; k + 11 <= pixels; k += 5) {
            Bytes16 next;
            std::memcpy(&next, src + 3 * k + 15, 16);
            v = swapped(v);
            std::memcpy(dst + 3 * k, &v, 16);
            v = next;
        }
        v = swapped(v);
        std::memcpy(dst + 3 * k, &v, 16);
        k += 5;
    }
    for (; k < pixels; ++k) {
        const uint8_t blue = src[3 * k];
        dst[3 * k + 1] = src[3 * k + 1];
        dst[3 * k] = src[3 * k + 2];
        dst[3 * k + 2] = blue;
    }
}

// Swaps red and blue of the pixels from the one holding byte from to the last
// that ends by byte to of a row.
void SwapRedBlueBetween(uint8_t* row, size_t from, size_t to)
{
    const size_t first = from / 3;
    if (to / 3 > first) {
        CopySwappingRedBlue(row + 3 * first, row + 3 * first, to / 3 - first);
    }
}

// Copies count bytes of the strip to every step-th byte of dst; stops at the
// strip's end. With swap (step 1), the red and blue of every whole pixel are
// swapped as soon as its bytes are in, while they are still in the cache.
// Answers the bytes copied.
size_t TakeStripBytes(CImageFile& f, uint8_t* dst, size_t count, size_t step, bool swap = false)
{
    size_t taken = 0;
    while (taken < count) {
        if (StripBytesBuffered(f) == 0 && !RefillFromStrip(f)) {
            break;
        }
        const size_t n = std::min(count - taken, StripBytesBuffered(f));
        const uint8_t* src = f.m_pBuffer.get() + f.m_nBufPos;
        if (step == 1 && swap) {
            // A pixel that began in the bytes before is completed in place,
            // whole pixels are copied swapped, and the first bytes of a pixel
            // cut at the end wait as they are for the rest.
            const size_t end = taken + n;
            size_t at = taken;
            const size_t rest = (3 - at % 3) % 3;
            if (rest > 0) {
                const size_t part = std::min(rest, n);
                std::memcpy(dst + at, src, part);
                if (part == rest) {
                    SwapRedBlueBetween(dst, at, at + rest);
                }
                at += part;
            }
            const size_t pixels = (end - at) / 3;
            CopySwappingRedBlue(dst + at, src + (at - taken), pixels);
            at += 3 * pixels;
            std::memcpy(dst + at, src + (at - taken), end - at);
        } else if (step == 1) {
            std::memcpy(dst + taken, src, n);
        } else {
            for (size_t i = 0; i < n; ++i) {
                dst[(taken + i) * step] = src[i];
            }
        }
        f.m_nBufPos += static_cast<int>(n);
        taken += n;
    }
    return taken;
}

// One row of the strip (every step-th byte of dst), red and blue swapped when
// swap; answers the bytes stored.
size_t ReadStripRow(CImageFile& f, uint8_t* dst, size_t count, size_t step, bool swap)
{
    NextRow(f);
    if (f.m_nCompression != static_cast<int>(kPackBits)) {
        return TakeStripBytes(f, dst, count, step, swap);
    }
    const size_t got = DecodePackBits([&f] { return NextStripByte(f); },
                                      [dst, step](size_t i, uint8_t v) { dst[i * step] = v; }, count);
    if (swap) {
        SwapRedBlueBetween(dst, 0, got);
    }
    return got;
}

struct CEntryWriter {
    uint8_t* p;
    void Add(uint16_t tag, uint16_t type, uint32_t count, uint32_t value)
    {
        PutLE16(p, tag);
        PutLE16(p + 2, type);
        PutLE32(p + 4, count);
        // A SHORT value sits in the first two bytes, the other two stay 0.
        if (type == kShort && count == 1) {
            PutLE16(p + 8, static_cast<uint16_t>(value));
            PutLE16(p + 10, 0);
        } else {
            PutLE32(p + 8, value);
        }
        p += 12;
    }
};

} // namespace

void CImageFile::BeginTiffWrite(const std::string& path)
{
    if (m_nBits != 1 && m_nBits != 8 && m_nBits != 24) {
        throw IDS_FILE_BAD_DATA;
    }
    // Uncompressed or PackBits strips; the system's own saves stay uncompressed.
    if (m_nCompression != 1 && m_nCompression != static_cast<int>(kPackBits)) {
        throw IDS_NOT_SUPPORT_COMPRESSION;
    }
    const bool packBits = m_nCompression == static_cast<int>(kPackBits);
    if (m_nWidth < 1 || m_nHeight < 1) {
        throw IDS_FILE_BAD_DATA;
    }
    const bool colorMap = m_nBits == 8 && m_pWritePalette;
    const bool trailer = m_pThumbnail && m_nThumbnailBytes > 0;
    const TiffLayout layout = MakeTiffLayout(static_cast<uint32_t>(m_nWidth),
                                             static_cast<uint32_t>(m_nHeight), m_nBits, colorMap, trailer);
    // Every offset is a 32-bit field: a file that would pass 4 GiB is
    // refused before anything is written.
    // Coded rows: PackBits at most adds one code byte per 128.
    const uint64_t codedRow = packBits ? PackBitsWorstCase(layout.rowBytes) : layout.rowBytes;
    uint64_t total = layout.firstStrip + codedRow * static_cast<uint64_t>(m_nHeight);
    if (trailer) {
        total += static_cast<uint64_t>(m_nThumbnailBytes) + LayerInfoBlock::kSize +
                 12 * (uint64_t(std::max(0, m_info.m_nMaskCount[0])) +
                       uint64_t(std::max(0, m_info.m_nMaskCount[1])));
    }
    if (total > kMaxTiffBytes) {
        throw CFileException(CFileException::diskFull, path, -1);
    }

    m_nDirEntries = static_cast<int>(layout.entries);
    m_nImageRowBytes = m_nFileRowBytes = static_cast<int>(layout.rowBytes);
    m_nRowsPerStrip = static_cast<int>(layout.rowsPerStrip);
    m_nStripCount = static_cast<int>(layout.strips);
    m_pStripOffsets = std::make_unique<uint32_t[]>(layout.strips);
    m_pStripByteCounts = std::make_unique<uint32_t[]>(layout.strips);
    m_nStripIndex = m_nStripRows = m_nStripBytes = 0;
    // One coded row must fit the buffer.
    if (m_nBufferSize < static_cast<int64_t>(codedRow)) {
        m_nBufferSize = static_cast<int>(codedRow);
        m_pBuffer.reset();
    }
    AllocateBuffer();
    m_nBufPos = m_nBufFill = 0;
    m_nFirstStripOffset = static_cast<int>(layout.firstStrip);
    m_pStripOffsets[0] = static_cast<uint32_t>(layout.firstStrip);

    OpenOutput(path);
    // Room for the header, directory and tables, written at the end.
    std::memset(m_pBuffer.get(), 0, static_cast<size_t>(m_nBufferSize));
    uint64_t reserve = layout.firstStrip;
    while (reserve >= static_cast<uint64_t>(m_nBufferSize)) {
        m_file.Write(m_pBuffer.get(), static_cast<size_t>(m_nBufferSize));
        reserve -= static_cast<uint64_t>(m_nBufferSize);
    }
    m_nBufFill = static_cast<int>(reserve);
    m_nRowsLeft = m_nHeight;
}

void CImageFile::WriteTiffRow(const uint8_t* row)
{
    --m_nRowsLeft;
    const auto rowBytes = static_cast<size_t>(m_nImageRowBytes);
    int coded = m_nImageRowBytes;
    if (m_nCompression == static_cast<int>(kPackBits)) {
        if (m_nBufFill + static_cast<int64_t>(PackBitsWorstCase(rowBytes)) > m_nBufferSize) {
            WriteWaiting();
        }
        // The file holds red, green, blue: the row is coded from a swapped copy.
        const uint8_t* source = row;
        std::vector<uint8_t> swapped;
        if (m_nBits == 24) {
            swapped.resize(rowBytes);
            CopySwappingRedBlue(swapped.data(), row, static_cast<size_t>(m_nWidth));
            source = swapped.data();
        }
        coded = static_cast<int>(EncodePackBits(source, rowBytes, m_pBuffer.get() + m_nBufFill));
    } else {
        if (m_nBufFill + m_nImageRowBytes > m_nBufferSize) {
            WriteWaiting();
        }
        // The file holds red, green, blue: swapped on the way into the buffer.
        if (m_nBits == 24) {
            CopySwappingRedBlue(m_pBuffer.get() + m_nBufFill, row, static_cast<size_t>(m_nWidth));
        } else {
            std::memcpy(m_pBuffer.get() + m_nBufFill, row, rowBytes);
        }
    }
    m_nBufFill += coded;
    m_nStripBytes += coded;
    ++m_nStripRows;
    if (m_nStripRows == m_nRowsPerStrip || m_nRowsLeft == 0) {
        m_pStripByteCounts[m_nStripIndex] = static_cast<uint32_t>(m_nStripBytes);
        if (m_nStripIndex + 1 < m_nStripCount) {
            m_pStripOffsets[m_nStripIndex + 1] =
                m_pStripOffsets[m_nStripIndex] + static_cast<uint32_t>(m_nStripBytes);
        }
        ++m_nStripIndex;
        m_nStripRows = m_nStripBytes = 0;
    }
}

void CImageFile::EndTiffWrite()
{
    FlushWaiting();
    const bool trailer = m_pThumbnail && m_nThumbnailBytes > 0;
    const uint64_t trailerAt = m_file.GetPosition();
    WriteTiffTrailerGroup();

    const bool colorMap = m_nBits == 8 && m_pWritePalette;
    const TiffLayout layout = MakeTiffLayout(static_cast<uint32_t>(m_nWidth),
                                             static_cast<uint32_t>(m_nHeight), m_nBits, colorMap, trailer);
    const uint64_t strips = layout.strips;
    std::vector<uint8_t> head(static_cast<size_t>(layout.firstStrip), 0);
    uint8_t* p = head.data();
    p[0] = p[1] = 'I';
    PutLE16(p + 2, 42);
    PutLE32(p + 4, 8);
    PutLE16(p + 8, static_cast<uint16_t>(layout.entries));
    const auto at = [](uint64_t offset) { return static_cast<uint32_t>(offset); };
    CEntryWriter e{p + 10};
    e.Add(254, kLong, 1, 0);
    e.Add(256, kLong, 1, static_cast<uint32_t>(m_nWidth));
    e.Add(257, kLong, 1, static_cast<uint32_t>(m_nHeight));
    if (m_nBits == 24) {
        e.Add(258, kShort, 3, at(layout.values));
    } else {
        e.Add(258, kShort, 1, static_cast<uint32_t>(m_nBits));
    }
    e.Add(259, kShort, 1, static_cast<uint32_t>(m_nCompression));
    e.Add(262, kShort, 1, m_nBits == 1 ? 0 : m_nBits == 24 ? 2 : colorMap ? 3 : 1);
    e.Add(273, kLong, at(strips), strips > 1 ? at(layout.stripTables) : m_pStripOffsets[0]);
    e.Add(277, kShort, 1, m_nBits == 24 ? 3 : 1);
    e.Add(278, kLong, 1, layout.rowsPerStrip);
    e.Add(279, kLong, at(strips), strips > 1 ? at(layout.stripTables + 4 * strips) : m_pStripByteCounts[0]);
    e.Add(282, kRational, 1, at(layout.xResolution));
    e.Add(283, kRational, 1, at(layout.yResolution));
    e.Add(284, kShort, 1, 1);
    e.Add(296, kShort, 1, 2);
    e.Add(317, kShort, 1, 1);
    if (colorMap) {
        e.Add(320, kShort, 768, at(layout.values));
    }
    if (trailer) {
        // UNDEFINED bytes, so that other readers take the count as bytes and
        // stay inside the file; our reader ignores the type.
        e.Add(kTiffTrailerTag, kUndefined, static_cast<uint32_t>(m_nThumbnailBytes), at(trailerAt));
    }
    PutLE32(e.p, 0);
    const auto resolution = static_cast<uint32_t>(std::max(0, m_nResolution));
    PutLE32(p + layout.xResolution, resolution);
    PutLE32(p + layout.xResolution + 4, 1);
    PutLE32(p + layout.yResolution, resolution);
    PutLE32(p + layout.yResolution + 4, 1);
    if (m_nBits == 24) {
        for (int i = 0; i < 3; ++i) {
            PutLE16(p + layout.values + 2 * i, 8);
        }
    }
    if (colorMap) {
        uint8_t* map = p + layout.values;
        for (int i = 0; i < 256; ++i) {
            PutLE16(map + 2 * i, static_cast<uint16_t>(m_pWritePalette[i].rgbRed * 257));
            PutLE16(map + 512 + 2 * i, static_cast<uint16_t>(m_pWritePalette[i].rgbGreen * 257));
            PutLE16(map + 1024 + 2 * i, static_cast<uint16_t>(m_pWritePalette[i].rgbBlue * 257));
        }
    }
    if (strips > 1) {
        uint8_t* tables = p + layout.stripTables;
        for (uint64_t s = 0; s < strips; ++s) {
            PutLE32(tables + 4 * s, m_pStripOffsets[s]);
            PutLE32(tables + 4 * (strips + s), m_pStripByteCounts[s]);
        }
    }
    m_file.WriteAt(0, head.data(), head.size());
}

void CImageFile::ReadTiffInfo(const std::string& path)
{
    OpenTiff(*this, path);
}

void CImageFile::BeginTiffRead(const std::string& path)
{
    const TiffDirectory dir = OpenTiff(*this, path);
    dir.CheckDecodable();
    AllocateBuffer();
    m_nImageRowBytes = m_nFileRowBytes = static_cast<int>((uint64_t(m_nBits) * dir.width + 7) / 8);
    m_nRowsPerStrip = static_cast<int>(
        dir.rowsPerStrip == 0 || dir.rowsPerStrip > dir.height ? dir.height : dir.rowsPerStrip);
    m_nStripCount = static_cast<int>(dir.stripOffsets.size());
    m_pStripOffsets = std::make_unique<uint32_t[]>(dir.stripOffsets.size());
    std::copy(dir.stripOffsets.begin(), dir.stripOffsets.end(), m_pStripOffsets.get());
    m_pStripByteCounts.reset();
    if (!dir.stripByteCounts.empty()) {
        m_pStripByteCounts = std::make_unique<uint32_t[]>(dir.stripByteCounts.size());
        std::copy(dir.stripByteCounts.begin(), dir.stripByteCounts.end(), m_pStripByteCounts.get());
    }
    m_nFirstStripOffset =
        static_cast<int>(std::min<uint32_t>(m_pStripOffsets[0], std::numeric_limits<int>::max()));
    m_nRowsLeft = dir.planar ? 3 * m_nHeight : m_nHeight;
    m_nStripIndex = 0;
    m_nReadLength = m_file.GetLength();
    m_nBufOffset = 0;
    m_nBufPos = m_nBufFill = 0;
    StartStrip(*this);
}

size_t CImageFile::ReadTiffRow(uint8_t* row)
{
    const auto rowBytes = static_cast<size_t>(m_nImageRowBytes);
    const size_t got = ReadStripRow(*this, row, rowBytes, 1, m_nBits == 24);
    if (m_nBits == 1) {
        if (m_bInvert) {
            for (size_t i = 0; i < got; ++i) {
                row[i] = static_cast<uint8_t>(~row[i]);
            }
        }
        if (m_nWidth % 8 != 0 && got == rowBytes) {
            row[rowBytes - 1] &= static_cast<uint8_t>(0xFF << (8 - m_nWidth % 8));
        }
    }
    return got;
}

size_t CImageFile::ReadTiffPlaneRow(uint8_t* component)
{
    return ReadStripRow(*this, component, static_cast<size_t>(m_nWidth), 3, false);
}

void CImageFile::EndTiffRead()
{
    Close();
}

} // namespace corvale
