/*
 * Picks a reader or writer by file type and manages what they all share: the codec's fields, the
 * I/O buffer and the output file. A load or header read resets the fields, then passes control to
 * the format's own routine. A save goes through OpenOutput, which puts a temporary file in m_file;
 * WriteWaiting then passes full buffers to a background writer, and CommitOutput drains it before
 * the rename. Close undoes whatever stage was reached, so a failed save ends there.
 */
#include "engine/formats/ImageFile.h"

#include <cctype>
#include <cstring>

#include "engine/StatusProgress.h"

namespace corvale {

int GetImageFileType(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    // A dot inside a folder name is no extension: in "scans.v2/rose" the last dot comes before the
    // slash, so the answer is FILE_TYPE_NONE.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return FILE_TYPE_NONE;
    }
    std::string ext = path.substr(dot);
    for (char& c : ext) {
        // toupper is undefined for negative values, which a plain char above 127 can be, hence the
        // cast to unsigned char.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (ext == ".BMP") {
        return FILE_TYPE_BMP;
    }
    if (ext == ".PCX") {
        return FILE_TYPE_PCX;
    }
    if (ext == ".TIF") {
        return FILE_TYPE_TIFF;
    }
    if (ext == ".CVF") {
        return FILE_TYPE_CVF;
    }
    return FILE_TYPE_NONE;
}

CImageFile::CImageFile()
{
    ResetInfo();
}

CImageFile::~CImageFile()
{
    FreeBuffers();
    Close();
}

void CImageFile::ReadTileBytes(uint64_t offset, void* buffer, size_t count)
{
    m_file.ReadExactAt(offset, buffer, count);
}

void CImageFile::FreeBuffers()
{
    m_pBuffer.reset();
    m_pPalette.reset();
    m_pStripOffsets.reset();
    m_pStripByteCounts.reset();
    m_readMask[0].clear();
    m_readMask[1].clear();
    m_pThumbnail.reset();
    m_nThumbnailBytes = 0;
    m_pRowBuffer.reset();
    m_pTileTable.reset();
}

void CImageFile::Close()
{
    m_pWriter.reset();
    if (m_pOutput) {
        // Hand the temporary file back so that it is closed and removed.
        m_pOutput->File() = std::move(m_file);
        m_pOutput.reset();
    }
    m_pTargetLock.reset();
    m_file.Close();
    m_cvfInUse.clear();
}

void CImageFile::ResetInfo()
{
    m_info = LayerInfoBlock();
    m_readMask[0].clear();
    m_readMask[1].clear();
}

void CImageFile::StartRead()
{
    FreeBuffers();
    ResetInfo();
    m_bNoPalette = 0;
    m_nWidth = 0;
    m_nHeight = 0;
    m_nBits = 0;
    m_nLayout = 1;
    m_nResolution = 300;
    m_nCompression = 1;
    m_bInvert = 0;
    m_pWritePalette = nullptr;
    // These pointers borrow from the image of an earlier save, which may be gone by now.
    m_pWriteMask[0] = m_pWriteMask[1] = nullptr;
    m_nBufferSize = kBufferSize;
    m_nBufPos = m_nBufFill = 0;
}

int CImageFile::LoadImage(const std::string& path, CRasterImage& image, int type)
{
    if (type == FILE_TYPE_NONE) {
        type = GetImageFileType(path);
    }
    if (type < FILE_TYPE_PCX || type > FILE_TYPE_CVF) {
        throw IDS_FILE_TYPE_ERROR;
    }
    StartRead();
    switch (type) {
    case FILE_TYPE_PCX:
        LoadPcx(path, image);
        break;
    case FILE_TYPE_TIFF:
        LoadTiff(path, image);
        break;
    case FILE_TYPE_BMP:
        LoadBmp(path, image);
        break;
    default:
        LoadCvf(path, image);
        break;
    }
    return type;
}

void CImageFile::ComputeNoPalette(CRasterImage& image)
{
    m_bNoPalette = 0;
    if (image.GetBitsPerPixel() == 8) {
        bool grey = true;
        for (int i = 0; i < 256 && grey; ++i) {
            // Only the exact ramp, entry i equal to (i, i, i), counts as grey; TakeWriteAttributes
            // then leaves the write palette null. One differing entry ends the loop and keeps the
            // palette.
            const RGBQUAD& q = image.m_pPalette[i];
            grey = q.rgbBlue == i && q.rgbGreen == i && q.rgbRed == i;
        }
        m_bNoPalette = grey ? 1 : 0;
    }
}

int CImageFile::SaveImage(const std::string& path, CRasterImage& image, int type)
{
    ComputeNoPalette(image);
    if (image.GetBitsPerPixel() == 1) {
        const RGBQUAD& ink = image.m_pPalette[1];
        // Red goes into the low byte: red 255, green 128, blue 0 gives 0x0080FF. FillBitmapInfo
        // unpacks the same order.
        image.m_crInkColor = ink.rgbRed | ink.rgbGreen << 8 | ink.rgbBlue << 16;
    }
    if (type == FILE_TYPE_NONE) {
        type = GetImageFileType(path);
    }
    // The tiled format is written only by SaveCvf: answering success here
    // would report a save that never happened.
    if (type < FILE_TYPE_PCX || type > FILE_TYPE_BMP) {
        throw IDS_FILE_TYPE_ERROR;
    }
    try {
        switch (type) {
        case FILE_TYPE_PCX:
            SavePcx(path, image);
            break;
        case FILE_TYPE_TIFF:
            SaveTiff(path, image, 1);
            break;
        default:
            SaveBmp(path, image);
            break;
        }
        CommitOutput();
    } catch (...) {
        Close();
        throw;
    }
    // Reached only after the commit, so a save that throws leaves the image marked as modified.
    image.m_bModified = 0;
    return type;
}

void CImageFile::ReadInfo(const std::string& path, int type)
{
    if (type == FILE_TYPE_NONE) {
        type = GetImageFileType(path);
    }
    if (type < FILE_TYPE_PCX || type > FILE_TYPE_CVF) {
        throw IDS_NOT_SUPPORT_FORMAT;
    }
    // StartRead resets fields and buffers but does not touch the file, so an earlier file or
    // unfinished output has to be dropped first.
    Close();
    StartRead();
    switch (type) {
    case FILE_TYPE_PCX:
        ReadPcxInfo(path);
        break;
    case FILE_TYPE_TIFF:
        ReadTiffInfo(path);
        break;
    case FILE_TYPE_BMP:
        ReadBmpInfo(path);
        break;
    default:
        ReadCvfInfo(path);
        break;
    }
}

int CImageFile::FillBitmapInfo(BITMAPINFO* info, const RGBQUAD* palette) const
{
    BITMAPINFOHEADER& h = info->bmiHeader;
    h.biSize = 40;
    h.biWidth = m_nWidth;
    h.biHeight = m_nHeight;
    h.biPlanes = 1;
    h.biBitCount = static_cast<uint16_t>(m_nBits);
    h.biCompression = BI_RGB;
    h.biSizeImage = 0;
    h.biXPelsPerMeter = h.biYPelsPerMeter =
        static_cast<int32_t>(m_nResolution * 1000 * 0.03937007874015748 + 0.5);
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    if (m_nBits == 1) {
        info->bmiColors[0] = RGBQUAD{255, 255, 255, 0};
        // An ink of -1 means none is set and becomes black. Entry 0 stays white, so set bits show
        // the ink.
        const uint32_t ink = m_info.m_crInk == -1 ? 0u : static_cast<uint32_t>(m_info.m_crInk);
        info->bmiColors[1] = RGBQUAD{static_cast<uint8_t>(ink >> 16), static_cast<uint8_t>(ink >> 8),
                                     static_cast<uint8_t>(ink), 0};
        // The 40-byte header plus two colours of 4 bytes; the 8-bit case below adds 256 of them,
        // 40 + 1024 = 1064.
        return 48;
    }
    if (m_nBits == 8) {
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<uint8_t>(i);
            info->bmiColors[i] = palette ? palette[i] : RGBQUAD{v, v, v, 0};
        }
        return 1064;
    }
    return 40;
}

void CImageFile::OpenOutput(const std::string& path)
{
    Close();
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        // Whoever holds the target open keeps it: the same refusal as an
        // exclusive open, and never a file replaced under an open image.
        auto lock = std::make_unique<CFile>();
        lock->Open(path, CFile::modeRead | CFile::shareExclusive);
        m_pTargetLock = std::move(lock);
    }
    m_pOutput = std::make_unique<CAtomicSave>(path);
    // From here until CommitOutput or Close hands it back, m_file is the temporary file, so the
    // format writers need not know about it.
    m_file = std::move(m_pOutput->File());
}

void CImageFile::WriteWaiting()
{
    if (m_nBufFill <= 0) {
        return;
    }
    if (!m_pWriter) {
        m_pWriter = std::make_unique<CBackgroundWriter>(m_file);
    }
    const auto count = static_cast<size_t>(m_nBufFill);
    // The count is saved and the buffer marked empty before ownership moves to the writer; the
    // buffer that comes back starts unfilled.
    m_nBufFill = 0;
    m_pBuffer = m_pWriter->Write(std::move(m_pBuffer), count, static_cast<size_t>(m_nBufferSize));
}

void CImageFile::FlushWaiting()
{
    // Blocks queued earlier come before the buffer's remainder in the file, so the writer must
    // finish before the direct write below.
    if (m_pWriter) {
        m_pWriter->Finish();
        m_pWriter.reset();
    }
    if (m_nBufFill > 0) {
        m_file.Write(m_pBuffer.get(), static_cast<size_t>(m_nBufFill));
        m_nBufFill = 0;
    }
}

void CImageFile::CommitOutput()
{
    // Must precede the move: the background writer was built on m_file and may still have blocks
    // to write to it.
    FlushWaiting();
    m_pOutput->File() = std::move(m_file);
    m_pOutput->Commit();
    m_pOutput.reset();
    m_pTargetLock.reset();
}

uint8_t* CImageFile::AllocateBuffer()
{
    // The size is fixed at first use; changing m_nBufferSize afterwards does not resize a buffer
    // already held.
    if (!m_pBuffer) {
        m_pBuffer = std::make_unique<uint8_t[]>(m_nBufferSize);
    }
    return m_pBuffer.get();
}

RGBQUAD* CImageFile::AllocatePalette()
{
    m_pPalette = std::make_unique<RGBQUAD[]>(256);
    return m_pPalette.get();
}

void CImageFile::CheckStep(int stepResult)
{
    if (stepResult == kEscCode) {
        throw IDS_USER_BREAK;
    }
}

} // namespace corvale
