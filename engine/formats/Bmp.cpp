// BMP: uncompressed Windows bitmaps of 1, 8 and 24 bits per pixel, rows
// padded to 4 bytes and stored bottom row first, followed by the trailer
// group.
#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/formats/BmpLayout.h"
#include "engine/formats/ByteOrder.h"
#include "engine/formats/ImageFile.h"

namespace corvale {

namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kInfoHeaderBytes = 40;

// Copies (or, with a null destination, skips) count bytes of the file
// through the I/O buffer; stops at the end of the file. Answers the bytes
// taken.
size_t TakeBytes(CImageFile& f, uint8_t* dst, size_t count)
{
    size_t taken = 0;
    while (taken < count) {
        if (f.m_nBufPos == f.m_nBufFill) {
            f.m_nBufFill =
                static_cast<int>(f.m_file.Read(f.m_pBuffer.get(), static_cast<size_t>(f.m_nBufferSize)));
            f.m_nBufPos = 0;
            if (f.m_nBufFill == 0) {
                break;
            }
        }
        const size_t n = std::min(count - taken, static_cast<size_t>(f.m_nBufFill - f.m_nBufPos));
        if (dst) {
            std::memcpy(dst + taken, f.m_pBuffer.get() + f.m_nBufPos, n);
        }
        f.m_nBufPos += static_cast<int>(n);
        taken += n;
    }
    return taken;
}

void InvertBytes(uint8_t* p, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        p[i] = static_cast<uint8_t>(~p[i]);
    }
}

// Opens the file, checks its headers and takes size, depth, resolution and
// colour table; the file is left at the first pixel row to read.
void OpenBmp(CImageFile& f, const std::string& path)
{
    f.m_pPalette.reset();
    f.AllocateBuffer();
    f.m_nBufPos = f.m_nBufFill = 0;
    f.Close();
    f.m_file.Open(path, CFile::modeRead | CFile::shareDenyWrite);

    uint8_t fh[kFileHeaderBytes];
    if (f.m_file.Read(fh, sizeof fh) != sizeof fh || fh[0] != 'B' || fh[1] != 'M') {
        throw IDS_NOT_SUPPORT_FORMAT;
    }
    // The colour table follows the information header at its own size, which
    // is larger than 40 bytes in the V4 and V5 headers other programs write.
    uint8_t ih[kInfoHeaderBytes];
    if (f.m_file.Read(ih, sizeof ih) != sizeof ih) {
        throw IDS_NOT_SUPPORT_COMPRESSION;
    }
    const uint32_t headerSize = GetLE32(ih);
    if (headerSize < kInfoHeaderBytes || GetLE32(ih + 16) != BI_RGB) {
        throw IDS_NOT_SUPPORT_COMPRESSION;
    }
    const int32_t width = GetLE32s(ih + 4);
    const int32_t height = GetLE32s(ih + 8);
    const int bits = GetLE16(ih + 14);
    if (bits != 1 && bits != 8 && bits != 24) {
        throw IDS_NOT_SUPPORT_COMPRESSION;
    }
    if (width <= 0 || height == 0 || height == std::numeric_limits<int32_t>::min()) {
        throw IDS_FILE_BAD_DATA;
    }
    const int64_t fileRow = (int64_t{bits} * width + 31) / 32 * 4;
    if (fileRow > std::numeric_limits<int32_t>::max()) {
        throw IDS_FILE_BAD_DATA;
    }
    f.m_nWidth = width;
    f.m_nHeight = height < 0 ? -height : height;
    f.m_bTopDown = height < 0 ? 1 : 0;
    f.m_nBits = bits;
    f.m_nLayout = 1;
    f.m_nFileRowBytes = static_cast<int>(fileRow);
    f.m_nImageRowBytes = static_cast<int>((int64_t{bits} * width + 7) / 8);
    f.m_nResolution = static_cast<int>(GetLE32s(ih + 24) * 0.0254 + 0.5);

    const uint64_t tableAt = kFileHeaderBytes + uint64_t{headerSize};
    f.m_bInvert = 0;
    if (bits == 1) {
        uint8_t table[8];
        if (f.m_file.ReadAt(tableAt, table, sizeof table) != sizeof table) {
            throw IDS_FILE_BAD_DATA;
        }
        // A dark-first table: file bit 0 is the ink.
        f.m_bInvert = table[0] < table[4] && table[1] < table[5] && table[2] < table[6] ? 1 : 0;
    } else if (bits == 8) {
        const uint32_t used = GetLE32(ih + 32);
        const size_t entries = used == 0 ? 256 : std::min<uint32_t>(used, 256);
        uint8_t table[1024];
        if (f.m_file.ReadAt(tableAt, table, 4 * entries) != 4 * entries) {
            throw IDS_FILE_BAD_DATA;
        }
        RGBQUAD* palette = f.AllocatePalette();
        for (size_t i = 0; i < entries; ++i) {
            palette[i] = RGBQUAD{table[4 * i], table[4 * i + 1], table[4 * i + 2], 0};
        }
    }

    f.m_nRowsLeft = f.m_nHeight;
    // Rows are read bottom row first; a top-down file is walked backwards.
    uint64_t first = GetLE32(fh + 10);
    if (f.m_bTopDown) {
        first += uint64_t(f.m_nHeight - 1) * uint64_t(fileRow);
    }
    f.m_file.Seek(static_cast<int64_t>(first), CFile::begin);
}

} // namespace

void CImageFile::BeginBmpWrite(const std::string& path)
{
    if (m_nBits != 1 && m_nBits != 8 && m_nBits != 24) {
        throw IDS_FILE_BAD_DATA;
    }
    const int64_t fileRow = (int64_t{m_nBits} * m_nWidth + 31) / 32 * 4;
    if (m_nWidth < 1 || m_nHeight < 1 || fileRow > std::numeric_limits<int32_t>::max()) {
        throw IDS_FILE_BAD_DATA;
    }
    m_nFileRowBytes = static_cast<int>(fileRow);
    m_nImageRowBytes = static_cast<int>((int64_t{m_nBits} * m_nWidth + 7) / 8);
    // One padded row must fit the buffer.
    if (m_nFileRowBytes > m_nBufferSize) {
        m_nBufferSize = m_nFileRowBytes;
        m_pBuffer.reset();
    }
    AllocateBuffer();
    m_nBufPos = m_nBufFill = 0;
    OpenOutput(path);

    BITMAPINFO info;
    const int tableBytes = FillBitmapInfo(&info, m_pWritePalette);
    uint8_t* p = m_pBuffer.get();
    std::memset(p, 0, kFileHeaderBytes + static_cast<size_t>(tableBytes));
    p[0] = 'B';
    p[1] = 'M';
    // The size field is written when the file's length is known (EndBmpWrite).
    PutLE32(p + 10, static_cast<uint32_t>(tableBytes) + kFileHeaderBytes);
    const BITMAPINFOHEADER& h = info.bmiHeader;
    uint8_t* ih = p + kFileHeaderBytes;
    PutLE32(ih, h.biSize);
    PutLE32s(ih + 4, h.biWidth);
    PutLE32s(ih + 8, h.biHeight);
    PutLE16(ih + 12, h.biPlanes);
    PutLE16(ih + 14, h.biBitCount);
    PutLE32(ih + 16, h.biCompression);
    PutLE32(ih + 20, h.biSizeImage);
    PutLE32s(ih + 24, h.biXPelsPerMeter);
    PutLE32s(ih + 28, h.biYPelsPerMeter);
    PutLE32(ih + 32, h.biClrUsed);
    PutLE32(ih + 36, h.biClrImportant);
    const int entries = (tableBytes - static_cast<int>(kInfoHeaderBytes)) / 4;
    for (int i = 0; i < entries; ++i) {
        uint8_t* q = ih + kInfoHeaderBytes + 4 * i;
        q[0] = info.bmiColors[i].rgbBlue;
        q[1] = info.bmiColors[i].rgbGreen;
        q[2] = info.bmiColors[i].rgbRed;
    }
    m_nBufFill = static_cast<int>(kFileHeaderBytes) + tableBytes;
    m_nRowsLeft = m_nHeight;
}

void CImageFile::WriteBmpRow(const uint8_t* row)
{
    if (m_nBufFill + m_nFileRowBytes > m_nBufferSize) {
        WriteWaiting();
    }
    uint8_t* out = m_pBuffer.get() + m_nBufFill;
    std::memcpy(out, row, static_cast<size_t>(m_nImageRowBytes));
    std::memset(out + m_nImageRowBytes, 0, static_cast<size_t>(m_nFileRowBytes - m_nImageRowBytes));
    m_nBufFill += m_nFileRowBytes;
    --m_nRowsLeft;
}

void CImageFile::EndBmpWrite()
{
    FlushWaiting();
    WriteTrailerGroup();
    uint8_t size[4];
    PutLE32(size, BmpFileSizeField(m_file.GetLength()));
    m_file.WriteAt(2, size, sizeof size);
}

void CImageFile::BeginBmpRead(const std::string& path)
{
    OpenBmp(*this, path);
}

size_t CImageFile::ReadBmpRow(uint8_t* row)
{
    const auto rowBytes = static_cast<size_t>(m_nImageRowBytes);
    size_t got = 0;
    if (m_bTopDown) {
        const uint64_t at = m_file.GetPosition();
        got = m_file.ReadAt(at, row, rowBytes);
        if (m_nRowsLeft > 0) {
            m_file.Seek(static_cast<int64_t>(at - static_cast<uint64_t>(m_nFileRowBytes)), CFile::begin);
        }
    } else {
        got = TakeBytes(*this, row, rowBytes);
        if (got == rowBytes && m_nRowsLeft > 0) {
            TakeBytes(*this, nullptr, static_cast<size_t>(m_nFileRowBytes) - rowBytes);
        }
    }
    // Only the bytes read: the rest of a row cut short keeps what the buffer held.
    if (m_bInvert && m_nBits == 1) {
        InvertBytes(row, got);
    }
    return got;
}

void CImageFile::EndBmpRead()
{
    ReadTrailerGroup(m_file.GetLength(), kFileHeaderBytes + kInfoHeaderBytes, true, false);
    Close();
}

void CImageFile::ReadBmpInfo(const std::string& path)
{
    ResetInfo();
    m_nThumbnailBytes = 0;
    OpenBmp(*this, path);
    ReadTrailerGroup(m_file.GetLength(), kFileHeaderBytes + kInfoHeaderBytes, false, true);
    Close();
}

} // namespace corvale
