// PCX: 1- and 8-bit images as one plane, 24-bit images as three colour
// planes, each line run-length coded; the trailer group after the pixels and,
// for 8-bit images, the 256-colour palette section at the very end.
#include <algorithm>
#include <cstring>

#include "engine/formats/ByteOrder.h"
#include "engine/formats/ImageFile.h"
#include "engine/formats/PcxRunLength.h"

namespace corvale {

namespace {

constexpr size_t kHeaderBytes = 128;
constexpr size_t kPaletteSectionBytes = 769;
constexpr uint8_t kPaletteMarker = 12;
// The header's corner and line fields are 16 bits wide.
constexpr int kMaxSide = 0x10000;
constexpr int kMaxLineBytes = 0xFFFF;

// The next byte of the file through the I/O buffer, -1 at its end.
int NextByte(CImageFile& f)
{
    if (f.m_nBufPos == f.m_nBufFill) {
        f.m_nBufFill =
            static_cast<int>(f.m_file.Read(f.m_pBuffer.get(), static_cast<size_t>(f.m_nBufferSize)));
        f.m_nBufPos = 0;
        if (f.m_nBufFill == 0) {
            return -1;
        }
    }
    return f.m_pBuffer[f.m_nBufPos++];
}

// Opens the file and takes size, depth, resolution and palette from it.
// badSize is raised for corners or a line size that do not fit: 57368 when
// loading; the information reader raises 57369 for every header fault.
void OpenPcx(CImageFile& f, const std::string& path, int badSize)
{
    f.m_pPalette.reset();
    f.AllocateBuffer();
    f.m_nBufPos = f.m_nBufFill = 0;
    f.Close();
    f.m_file.Open(path, CFile::modeRead | CFile::shareDenyWrite);

    uint8_t h[kHeaderBytes];
    if (f.m_file.Read(h, sizeof h) != sizeof h || h[0] != 10 || h[2] != 1 || (h[3] != 1 && h[3] != 8)) {
        throw IDS_NOT_SUPPORT_COMPRESSION;
    }
    // Only one plane or three planes of 8 bits can be shown; other plane
    // counts would load as garbage.
    const int planes = h[65];
    if ((planes != 1 && planes != 3) || (planes == 3 && h[3] != 8)) {
        throw IDS_NOT_SUPPORT_COMPRESSION;
    }
    // Corners as unsigned 16-bit values, as other programs write and read them.
    const int xmin = GetLE16(h + 4), ymin = GetLE16(h + 6), xmax = GetLE16(h + 8), ymax = GetLE16(h + 10);
    if (xmax < xmin || ymax < ymin) {
        throw badSize;
    }
    f.m_nWidth = xmax - xmin + 1;
    f.m_nHeight = ymax - ymin + 1;
    f.m_nBits = h[3] * planes;
    f.m_nLayout = planes == 3 ? 2 : 1;
    f.m_nFileRowBytes = GetLE16(h + 66) * planes;
    f.m_nImageRowBytes = (f.m_nBits * f.m_nWidth + 7) / 8;
    if (f.m_nFileRowBytes > f.m_nImageRowBytes + 10) {
        throw badSize;
    }
    f.m_nResolution = GetLE16(h + 12);

    // A file too short to hold a palette section after its header has none.
    const uint64_t length = f.m_file.GetLength();
    if (f.m_nBits == 8 && length >= kHeaderBytes + kPaletteSectionBytes) {
        uint8_t section[kPaletteSectionBytes];
        f.m_file.ReadExactAt(length - sizeof section, section, sizeof section);
        if (section[0] == kPaletteMarker) {
            RGBQUAD* palette = f.AllocatePalette();
            for (int i = 0; i < 256; ++i) {
                const uint8_t* rgb = section + 1 + 3 * i;
                palette[i] = RGBQUAD{rgb[2], rgb[1], rgb[0], 0};
            }
        }
    }
    f.m_nRowsLeft = f.m_nHeight;
    f.m_file.Seek(kHeaderBytes, CFile::begin);
}

uint64_t TrailerEnd(CImageFile& f)
{
    const uint64_t length = f.m_file.GetLength();
    return f.m_nBits == 8 && f.m_pPalette ? length - kPaletteSectionBytes : length;
}

} // namespace

void CImageFile::BeginPcxWrite(const std::string& path)
{
    if (m_nBits != 1 && m_nBits != 8 && m_nBits != 24) {
        throw IDS_FILE_BAD_DATA;
    }
    const int lineBytes = m_nBits == 24 ? m_nWidth : (m_nBits * m_nWidth + 7) / 8;
    if (m_nWidth < 1 || m_nHeight < 1 || m_nWidth > kMaxSide || m_nHeight > kMaxSide ||
        lineBytes > kMaxLineBytes) {
        throw IDS_FILE_BAD_DATA;
    }
    AllocateBuffer();
    m_nBufPos = m_nBufFill = 0;
    OpenOutput(path);

    m_nLayout = m_nBits == 24 ? 2 : 1;
    m_nImageRowBytes = m_nFileRowBytes = (m_nBits * m_nWidth + 7) / 8;
    uint8_t h[kHeaderBytes] = {};
    h[0] = 10;
    h[1] = 5;
    h[2] = 1;
    h[3] = m_nBits == 1 ? 1 : 8;
    PutLE16(h + 8, static_cast<uint16_t>(m_nWidth - 1));
    PutLE16(h + 10, static_cast<uint16_t>(m_nHeight - 1));
    const auto dpi = static_cast<uint16_t>(std::clamp(m_nResolution, 0, 0xFFFF));
    PutLE16(h + 12, dpi);
    PutLE16(h + 14, dpi);
    h[65] = m_nBits == 24 ? 3 : 1;
    PutLE16(h + 66, static_cast<uint16_t>(lineBytes));
    PutLE16(h + 68, m_nBits == 8 && m_pWritePalette ? 1 : 2);
    m_file.Write(h, sizeof h);
    m_nRowsLeft = m_nHeight;
}

void CImageFile::EncodePcxLine(const uint8_t* row)
{
    const auto count = static_cast<size_t>(m_nImageRowBytes);
    if (static_cast<size_t>(m_nBufFill) + 2 * count > static_cast<size_t>(m_nBufferSize)) {
        WriteWaiting();
    }
    m_nBufFill += static_cast<int>(EncodePcxRun(row, count, 1, m_nBits == 1, m_pBuffer.get() + m_nBufFill));
    --m_nRowsLeft;
}

void CImageFile::EncodePcxPlane(const uint8_t* component)
{
    const auto count = static_cast<size_t>(m_nWidth);
    if (static_cast<size_t>(m_nBufFill) + 2 * count > static_cast<size_t>(m_nBufferSize)) {
        WriteWaiting();
    }
    m_nBufFill += static_cast<int>(EncodePcxRun(component, count, 3, false, m_pBuffer.get() + m_nBufFill));
}

void CImageFile::EndPcxWrite()
{
    FlushWaiting();
    WriteTrailerGroup();
    if (m_nBits == 8) {
        uint8_t* section = m_pBuffer.get();
        section[0] = kPaletteMarker;
        for (int i = 0; i < 256; ++i) {
            uint8_t* rgb = section + 1 + 3 * i;
            const auto grey = static_cast<uint8_t>(i);
            rgb[0] = m_pWritePalette ? m_pWritePalette[i].rgbRed : grey;
            rgb[1] = m_pWritePalette ? m_pWritePalette[i].rgbGreen : grey;
            rgb[2] = m_pWritePalette ? m_pWritePalette[i].rgbBlue : grey;
        }
        m_nBufFill = static_cast<int>(kPaletteSectionBytes);
        FlushWaiting();
    }
}

void CImageFile::BeginPcxRead(const std::string& path)
{
    OpenPcx(*this, path, IDS_FILE_BAD_DATA);
}

size_t CImageFile::DecodePcxLine(uint8_t* row)
{
    const auto keep = static_cast<size_t>(m_nImageRowBytes);
    const uint8_t mask = m_nBits == 1 ? 0xFF : 0x00;
    const size_t got = DecodePcxRun([this] { return NextByte(*this); },
                                    [row, keep, mask](size_t i, uint8_t v) {
                                        if (i < keep) {
                                            row[i] = v ^ mask;
                                        }
                                    },
                                    static_cast<size_t>(m_nFileRowBytes));
    --m_nRowsLeft;
    return got;
}

size_t CImageFile::DecodePcxPlanes(uint8_t* row)
{
    const auto planeBytes = static_cast<size_t>(m_nFileRowBytes / 3);
    const auto width = static_cast<size_t>(m_nWidth);
    const size_t got = DecodePcxRun([this] { return NextByte(*this); },
                                    [row, planeBytes, width](size_t i, uint8_t v) {
                                        // Red, green, blue planes to row bytes 2, 1, 0 of each pixel.
                                        size_t plane = 0;
                                        if (i >= planeBytes) {
                                            plane = i >= 2 * planeBytes ? 2 : 1;
                                            i -= plane * planeBytes;
                                        }
                                        if (i < width) {
                                            row[3 * i + 2 - plane] = v;
                                        }
                                    },
                                    static_cast<size_t>(m_nFileRowBytes));
    --m_nRowsLeft;
    return got;
}

void CImageFile::EndPcxRead()
{
    ReadTrailerGroup(TrailerEnd(*this), kHeaderBytes, true, false);
    Close();
}

void CImageFile::ReadPcxInfo(const std::string& path)
{
    ResetInfo();
    m_pPalette.reset();
    m_nThumbnailBytes = 0;
    OpenPcx(*this, path, IDS_NOT_SUPPORT_COMPRESSION);
    ReadTrailerGroup(TrailerEnd(*this), kHeaderBytes, false, true);
}

} // namespace corvale
