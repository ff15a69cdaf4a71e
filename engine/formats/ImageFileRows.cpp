// The common load and save order of the row-by-row formats (PCX, BMP, TIFF).
#include <algorithm>
#include <vector>

#include "engine/StatusProgress.h"
#include "engine/formats/ImageFile.h"

namespace corvale {

namespace {

// The file's name and its extension with the dot, as the captions show them.
void SplitFileName(const std::string& path, std::string& name, std::string& ext)
{
    const size_t slash = path.find_last_of("/\\");
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = file.rfind('.');
    // Without a dot, npos as the length takes the whole name, so "rose" gives the name "rose" and
    // an empty extension.
    name = file.substr(0, dot);
    ext = dot == std::string::npos ? std::string() : file.substr(dot);
}

} // namespace

std::string LoadingCaption(const std::string& path)
{
    std::string name, ext;
    SplitFileName(path, name, ext);
    return "Loading  " + name + ext;
}

std::string SavingCaption(const std::string& path)
{
    std::string name, ext;
    SplitFileName(path, name, ext);
    // The literal already supplies the dot, so substr(1) drops the one that SplitFileName keeps in
    // the extension.
    return "Saving  " + name + "." + (ext.empty() ? ext : ext.substr(1));
}

void CImageFile::AllocateRowBuffer()
{
    // Rows are padded to whole 32-bit words: 101 pixels of 24 bits are 2424 bits, plus 31 makes
    // 2455, which is 76 words or 304 bytes. The 64-bit product keeps wide rows from overflowing.
    // Width and bits must be set before the call.
    const int64_t bytes = (static_cast<int64_t>(m_nBits) * m_nWidth + 31) / 32 * 4;
    m_pRowBuffer = std::make_unique<uint8_t[]>(static_cast<size_t>(bytes));
}

void CImageFile::PutLoadedRow(CRasterImage& image, int y)
{
    // Rows of 1 bit per pixel sit packed in the row buffer, eight pixels to a byte, and need the
    // packed call; GetSavedRow makes the same choice.
    if (m_nBits == 1) {
        image.PutPackedRow(m_pRowBuffer.get(), y);
    } else {
        image.PutRow(m_pRowBuffer.get(), y);
    }
}

void CImageFile::GetSavedRow(CRasterImage& image, int y)
{
    if (m_nBits == 1) {
        image.GetPackedRow(m_pRowBuffer.get(), y);
    } else {
        image.GetRow(m_pRowBuffer.get(), y);
    }
}

void CImageFile::FinishLoad(CRasterImage& image)
{
    // A resolution outside 10 to 10000 is replaced before it is used, since both the image and the
    // bitmap header filled at the end take this field.
    if (m_nResolution < 10 || m_nResolution > 10000) {
        m_nResolution = 300;
    }
    image.m_nResolution = m_nResolution;
    image.m_crInkColor = static_cast<COLORREF>(m_info.m_crInk);
    image.m_nSeparationKind = m_info.m_nSeparationKind;
    image.m_nSeparatedCount = m_info.m_nSeparatedCount;
    for (int i = 0; i < kMaxSeparations; ++i) {
        image.m_separations[i].nFirst = m_info.m_ranges[i].m_nFirst;
        image.m_separations[i].nCount = m_info.m_ranges[i].m_nCount;
    }
    image.m_nRepeatShiftNum = m_info.m_nShiftNumerator;
    image.m_nRepeatShiftDen = m_info.m_nShiftDenominator;
    image.m_nRepeatMode = m_info.m_nRepeatMode;
    for (int k = 0; k < 2; ++k) {
        // The readers fill a list exactly when its count is non-zero.
        image.m_nMaskCount[k] = static_cast<int>(m_readMask[k].size());
        image.m_maskList[k] = std::move(m_readMask[k]);
        // A moved-from vector has no guaranteed content, so it is emptied explicitly; the count
        // above had to be read before the move.
        m_readMask[k].clear();
    }
    // With no palette read, the pointer is null and an 8-bit image gets the grey ramp.
    FillBitmapInfo(image.m_pBitmapInfo.get(), m_pPalette.get());
}

void CImageFile::TakeWriteAttributes(CRasterImage& image)
{
    m_nWidth = image.GetWidth();
    m_nHeight = image.GetHeight();
    m_nResolution = image.m_nResolution;
    m_nBits = image.GetBitsPerPixel();
    m_nLayout = 1;
    // Relies on ComputeNoPalette having run for this image, as SaveImage does first; otherwise the
    // flag is left over from earlier work.
    m_pWritePalette = m_bNoPalette ? nullptr : image.m_pPalette;
    m_info = LayerInfoBlock();
    m_info.m_crInk = static_cast<int32_t>(image.m_crInkColor);
    m_info.m_nSeparationKind = image.m_nSeparationKind;
    m_info.m_nSeparatedCount = image.m_nSeparatedCount;
    for (int i = 0; i < kMaxSeparations; ++i) {
        m_info.m_ranges[i].m_nFirst = image.m_separations[i].nFirst;
        m_info.m_ranges[i].m_nCount = image.m_separations[i].nCount;
    }
    m_info.m_nShiftNumerator = image.m_nRepeatShiftNum;
    m_info.m_nShiftDenominator = image.m_nRepeatShiftDen;
    m_info.m_nRepeatMode = image.m_nRepeatMode;
    for (int k = 0; k < 2; ++k) {
        // Never more entries than the list holds, so a count cannot read past it.
        const int64_t held = static_cast<int64_t>(image.m_maskList[k].size());
        // A count of 5 with 3 entries held becomes 3, and a negative count becomes 0, which also
        // makes the pointer below null.
        const int count =
            image.m_nMaskCount[k] < 0 ? 0 : static_cast<int>(std::min<int64_t>(image.m_nMaskCount[k], held));
        m_info.m_nMaskCount[k] = count;
        // The pointer leads into the image's own list, so that list must not be resized until the
        // save is over.
        m_pWriteMask[k] = count > 0 ? image.m_maskList[k].data() : nullptr;
    }
}

void CImageFile::LoadPcx(const std::string& path, CRasterImage& image)
{
    image.FreeStorage();
    // Has to come before the progress bar, tiles and row buffer, which are all sized from the
    // width, height and bits it reads. The image has already given up its old storage by then.
    BeginPcxRead(path);
    const std::string caption = LoadingCaption(path);
    CStatusProgress progress(m_nHeight, caption.c_str());
    image.AllocateTiles(m_nWidth, m_nHeight, m_nBits, 4, 0, 0);
    AllocateRowBuffer();
    for (int y = 0; y < m_nHeight; ++y) {
        // The lines follow one another: after the first without data none has any.
        const size_t got =
            m_nBits == 24 ? DecodePcxPlanes(m_pRowBuffer.get()) : DecodePcxLine(m_pRowBuffer.get());
        if (got == 0) {
            break;
        }
        PutLoadedRow(image, y);
        // On Esc this throws, so EndPcxRead and FinishLoad are skipped and the image does not
        // receive the file's attributes.
        CheckStep(progress.Step(y + 1));
    }
    EndPcxRead();
    FinishLoad(image);
}

void CImageFile::LoadBmp(const std::string& path, CRasterImage& image)
{
    image.FreeStorage();
    BeginBmpRead(path);
    const std::string caption = LoadingCaption(path);
    CStatusProgress progress(m_nHeight, caption.c_str());
    image.AllocateTiles(m_nWidth, m_nHeight, m_nBits, 4, 0, 0);
    AllocateRowBuffer();
    for (int i = 0; i < m_nHeight; ++i) {
        --m_nRowsLeft;
        if (ReadBmpRow(m_pRowBuffer.get()) == 0) {
            break;
        }
        // Rows arrive bottom first: with a height of 100, the first one read goes to row 99 and
        // the last to row 0.
        PutLoadedRow(image, m_nHeight - 1 - i);
        CheckStep(progress.Step(i + 1));
    }
    EndBmpRead();
    FinishLoad(image);
}

void CImageFile::LoadTiff(const std::string& path, CRasterImage& image)
{
    image.FreeStorage();
    BeginTiffRead(path);
    const bool planar = m_nLayout == 3;
    const std::string caption = LoadingCaption(path);
    // Planar files pass over all rows three times, so 100 rows make 300 steps, counted by done
    // below.
    CStatusProgress progress(planar ? 3 * m_nHeight : m_nHeight, caption.c_str());
    image.AllocateTiles(m_nWidth, m_nHeight, m_nBits, 4, 0, 0);
    AllocateRowBuffer();
    // Each strip lies where its offset says: a row without data (its strip
    // cut short or past the end of the file) is skipped, the next may have some.
    if (planar) {
        // Planes in file order: red, green, blue; each pass keeps the other
        // two components of the row.
        const size_t rowBytes = static_cast<size_t>(m_nWidth) * 3;
        std::vector<uint8_t> plane(rowBytes);
        int done = 0;
        for (int pass = 0; pass < 3; ++pass) {
            for (int y = 0; y < m_nHeight; ++y) {
                // Pixels are stored blue, green, red, so pass 0 (red) starts at byte 2, pass 1 at
                // byte 1 and pass 2 at byte 0. The reader gets a pointer to the first component,
                // and the loop below picks up every third byte from there.
                const size_t got = ReadTiffPlaneRow(plane.data() + 2 - pass);
                if (got > 0) {
                    // The row buffer is shared by all rows, so the components stored by earlier
                    // passes must be fetched again before one of them is replaced.
                    image.GetRow(m_pRowBuffer.get(), y);
                    // Here got counts components, not bytes spanned: 2 in the green pass copies
                    // bytes 1 and 4. A short row leaves its remaining pixels as they were.
                    for (size_t i = 0; i < got; ++i) {
                        m_pRowBuffer[3 * i + 2 - pass] = plane[3 * i + 2 - pass];
                    }
                    image.PutRow(m_pRowBuffer.get(), y);
                }
                CheckStep(progress.Step(++done));
            }
        }
    } else {
        for (int y = 0; y < m_nHeight; ++y) {
            if (ReadTiffRow(m_pRowBuffer.get()) > 0) {
                PutLoadedRow(image, y);
            }
            CheckStep(progress.Step(y + 1));
        }
    }
    EndTiffRead();
    FinishLoad(image);
}

void CImageFile::SavePcx(const std::string& path, CRasterImage& image)
{
    // Must come first, because AllocateRowBuffer sizes the row from the width and bits it sets.
    // Thumbnail and row buffer are ready before BeginPcxWrite starts the output.
    TakeWriteAttributes(image);
    MakeThumbnailFromImage(image, image.m_pPalette);
    AllocateRowBuffer();
    BeginPcxWrite(path);
    const std::string caption = SavingCaption(path);
    CStatusProgress progress(m_nHeight, caption.c_str());
    for (int y = 0; y < m_nHeight; ++y) {
        GetSavedRow(image, y);
        if (m_nBits == 24) {
            // Each row is written as three planes, red, green, blue, by starting at bytes 2, 1 and
            // 0 of the first pixel.
            EncodePcxPlane(m_pRowBuffer.get() + 2);
            EncodePcxPlane(m_pRowBuffer.get() + 1);
            EncodePcxPlane(m_pRowBuffer.get());
        } else {
            EncodePcxLine(m_pRowBuffer.get());
        }
        CheckStep(progress.Step(y + 1));
    }
    EndPcxWrite();
}

void CImageFile::SaveBmp(const std::string& path, CRasterImage& image)
{
    TakeWriteAttributes(image);
    MakeThumbnailFromImage(image, image.m_pPalette);
    AllocateRowBuffer();
    BeginBmpWrite(path);
    const std::string caption = SavingCaption(path);
    CStatusProgress progress(m_nHeight, caption.c_str());
    for (int i = 0; i < m_nHeight; ++i) {
        // Mirrors LoadBmp: the bottom row is fetched first, so row 0 of the image is written last.
        GetSavedRow(image, m_nHeight - 1 - i);
        WriteBmpRow(m_pRowBuffer.get());
        CheckStep(progress.Step(i + 1));
    }
    EndBmpWrite();
}

void CImageFile::SaveTiff(const std::string& path, CRasterImage& image, int compression)
{
    TakeWriteAttributes(image);
    // TakeWriteAttributes leaves this field alone, so it is set separately; SaveImage passes 1.
    m_nCompression = compression;
    MakeThumbnailFromImage(image, image.m_pPalette);
    AllocateRowBuffer();
    BeginTiffWrite(path);
    const std::string caption = SavingCaption(path);
    CStatusProgress progress(m_nHeight, caption.c_str());
    for (int y = 0; y < m_nHeight; ++y) {
        GetSavedRow(image, y);
        WriteTiffRow(m_pRowBuffer.get());
        CheckStep(progress.Step(y + 1));
    }
    // The target is still unchanged after this; the caller has to run CommitOutput, or Close to
    // give the save up.
    EndTiffWrite();
}

} // namespace corvale
