// The raster file codec: reads PCX, BMP, TIFF and tiled (.cvf) files into a
// CRasterImage row by row, writes images back, and reads a file's header,
// palette, thumbnail and attribute block without its pixels. One object
// handles one file at a time; an image loaded from the tiled format keeps its
// codec, with the file open, as the reader of its tiles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/BitmapInfo.h"
#include "engine/RasterImage.h"
#include "engine/TileReader.h"
#include "engine/formats/CvfFormat.h"
#include "engine/formats/LayerInfoBlock.h"
#include "engine/formats/ThumbnailTrailer.h"
#include "platform/BackgroundWriter.h"
#include "platform/File.h"
#include "resources/engine/EngineStrings.h"

namespace corvale {

// File type codes, also stored in each image as its file type.
enum ImageFileType {
    FILE_TYPE_NONE = 0,
    FILE_TYPE_PCX = 1,
    FILE_TYPE_TIFF = 2,
    FILE_TYPE_BMP = 3,
    FILE_TYPE_CVF = 4
};

// The codecs throw the engine string table's ids (IDS_FILE_BAD_DATA, ...).

// Modes of CImageFile::SaveCvf.
enum CvfSaveMode { CVF_SAVE_IN_PLACE = 0, CVF_SAVE_NEW_BACKING = 1, CVF_SAVE_COPY = 2 };

// The extension after the last dot that follows the last slash or backslash,
// compared without regard to case: ".PCX" 1, ".TIF" 2, ".BMP" 3, ".CVF" 4,
// anything else or none 0.
int GetImageFileType(const std::string& path);

// Progress captions: "Loading  rose.pcx" and "Saving  rose.pcx".
std::string LoadingCaption(const std::string& path);
std::string SavingCaption(const std::string& path);

class CImageFile : public ITileReader {
public:
    static constexpr int kBufferSize = 0x80000;

    CImageFile();
    ~CImageFile() override;
    CImageFile(const CImageFile&) = delete;
    CImageFile& operator=(const CImageFile&) = delete;

    // The tile reader of an image loaded from the tiled format.
    void ReadTileBytes(uint64_t offset, void* buffer, size_t count) override;
    // Frees the I/O buffer, palette, strip arrays, read mask lists, thumbnail,
    // row buffer and tile table; the file and the write mask lists stay.
    void FreeBuffers() override;

    // Closes the file if it is open. A whole-file write still in progress is
    // abandoned: its temporary file goes and the target stays as it was.
    void Close();
    // The attribute block to its defaults; frees the read mask lists.
    void ResetInfo();

    // Dispatch by type code (0: from the path). Return the type code.
    int LoadImage(const std::string& path, CRasterImage& image, int type);
    // Types 1 to 3 write the whole file through a temporary file renamed over
    // the target; type 4 writes nothing here (SaveCvf does).
    int SaveImage(const std::string& path, CRasterImage& image, int type);
    // Width, height, bits, resolution, palette, attribute block and, when the
    // file has a valid one, the thumbnail; callers Close when done.
    void ReadInfo(const std::string& path, int type);

    // Header and colour table from the codec's fields; answers the bytes filled
    // (48, 1064 or 40).
    int FillBitmapInfo(BITMAPINFO* info, const RGBQUAD* palette) const;
    // The thumbnail and its trailer, in the thumbnail buffer, for the next save.
    void MakeThumbnailFromImage(CRasterImage& image, const RGBQUAD* palette);

    // The common load order around each format's begin-read, row reader and
    // end-read, and the common save order around its writer. LoadBmp counts
    // m_nRowsLeft down before each ReadBmpRow. The row readers answer the
    // bytes they found: a row without any is never written, so the rows past
    // the end of a file's data stay blank and cost no tile memory.
    void LoadPcx(const std::string& path, CRasterImage& image);
    void LoadBmp(const std::string& path, CRasterImage& image);
    void LoadTiff(const std::string& path, CRasterImage& image);
    void SavePcx(const std::string& path, CRasterImage& image);
    void SaveBmp(const std::string& path, CRasterImage& image);
    void SaveTiff(const std::string& path, CRasterImage& image, int compression);

    // PCX (Pcx.cpp).
    void BeginPcxWrite(const std::string& path);
    void EncodePcxLine(const uint8_t* row);
    void EncodePcxPlane(const uint8_t* component);
    void EndPcxWrite();
    void BeginPcxRead(const std::string& path);
    size_t DecodePcxLine(uint8_t* row);
    size_t DecodePcxPlanes(uint8_t* row);
    void EndPcxRead();
    void ReadPcxInfo(const std::string& path);

    // BMP (Bmp.cpp).
    void BeginBmpWrite(const std::string& path);
    void WriteBmpRow(const uint8_t* row);
    void EndBmpWrite();
    void BeginBmpRead(const std::string& path);
    size_t ReadBmpRow(uint8_t* row);
    void EndBmpRead();
    void ReadBmpInfo(const std::string& path);

    // TIFF (Tiff.cpp).
    void BeginTiffWrite(const std::string& path);
    void WriteTiffRow(const uint8_t* row);
    void EndTiffWrite();
    void ReadTiffInfo(const std::string& path);
    void BeginTiffRead(const std::string& path);
    size_t ReadTiffRow(uint8_t* row);
    size_t ReadTiffPlaneRow(uint8_t* component);
    void EndTiffRead();

    // Tiled format. LoadCvf keeps the file open, locked, as the image's
    // backing store; the image's reader must be this codec.
    void LoadCvf(const std::string& path, CRasterImage& image);
    void ReadCvfInfo(const std::string& path);
    // Mode 0 on the image's reader with its file open: changed tiles only,
    // copy-on-write (never into bytes the header on disk names), so that a
    // failure or a torn write at any byte leaves a file that loads as the old
    // image, and once the header is written as the new one. Mode 1 on the image's reader without a file: a
    // new file, which backs the tiles once it is complete. Mode 2 on any other codec: a copy. Modes 1 and 2
    // replace the target only when the whole file is written. A file that would pass the 32-bit offsets is
    // refused (disk full).
    void SaveCvf(const std::string& path, CRasterImage& image, int mode);
    void WriteCvfDirectory(int mode, int64_t position, CRasterImage& image);

    // Opens the target of a whole-file write (every begin-write calls it in
    // place of opening the path): the bytes go to a temporary file in the
    // target's folder, held in m_file. The target itself is locked first, so a
    // file another image holds open is refused with the platform's sharing
    // error. The end-writes leave m_file open; SaveImage commits the output
    // (flush, rename over the target) or, on any failure, abandons it.
    void OpenOutput(const std::string& path);
    // Flushes the temporary file and renames it over the target.
    void CommitOutput();
    // Writes the m_nBufFill bytes of the I/O buffer at the file's position and
    // empties it. They go to a background writer, and the buffer comes back as
    // another of the same size; FlushWaiting also waits until every byte is in
    // the file, which may then be used directly again.
    void WriteWaiting();
    void FlushWaiting();

    // The trailer group of the PCX and BMP writers, at the file's current
    // position: mask list 1, mask list 2, attribute block, thumbnail pixels,
    // trailer. Nothing without a thumbnail.
    void WriteTrailerGroup();
    // The TIFF order at the current position: thumbnail pixels, trailer,
    // attribute block, mask list 1, mask list 2. Nothing without a thumbnail.
    void WriteTiffTrailerGroup();
    // Reads the PCX or BMP trailer group whose trailer ends at trailerEnd;
    // dataStart is the first byte the group may use (after the header).
    // Answers whether the file had a valid trailer; without one the block has
    // its defaults and nothing else is read.
    bool ReadTrailerGroup(uint64_t trailerEnd, uint64_t dataStart, bool readMasks, bool readThumbnail);
    // Reads the TIFF group of tag 40001 (count C, offset O).
    bool ReadTiffTrailerGroup(uint32_t offset, uint32_t count, bool readMasks, bool readThumbnail);
    // Pixel bytes of the thumbnail being written (0 without one).
    int ThumbnailPixelBytes() const { return m_nThumbnailBytes > 0 ? m_nThumbnailBytes - 20 : 0; }

    // The I/O buffer of m_nBufferSize zeroed bytes, allocated on first use.
    uint8_t* AllocateBuffer();
    // Releases a palette still held and allocates a fresh zeroed one.
    RGBQUAD* AllocatePalette();
    // Raises IDS_USER_BREAK when the step reports Esc.
    static void CheckStep(int stepResult);

    // Fields, in the order of the codec's data model.
    int m_bNoPalette = 0;
    LayerInfoBlock m_info;
    std::vector<MaskEntry> m_readMask[2];                  // handed to the image on load
    const MaskEntry* m_pWriteMask[2] = {nullptr, nullptr}; // borrowed from the image while saving
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nBits = 0;
    int m_nLayout = 1; // 1 interleaved rows, 2 PCX colour planes, 3 TIFF planar
    int m_nResolution = 300;
    int m_nCompression = 1;
    std::unique_ptr<RGBQUAD[]> m_pPalette; // 256 entries read from a file
    // While writing: pixel rows then trailer, m_nThumbnailBytes = pixel bytes + 20.
    // After reading: width, height (32-bit each), pixel rows; m_nThumbnailBytes =
    // pixel bytes + 8. Always the valid bytes of the buffer; 0: no thumbnail.
    std::unique_ptr<uint8_t[]> m_pThumbnail;
    int m_nThumbnailBytes = 0;
    int m_bInvert = 0;
    int m_bTopDown = 0;                       // BMP rows stored top row first (negative height)
    const RGBQUAD* m_pWritePalette = nullptr; // borrowed; null: written without a palette
    CFile m_file;
    int m_nBufPos = 0;
    int m_nBufFill = 0;
    std::unique_ptr<uint8_t[]> m_pBuffer;
    // TIFF reads: the file offset of the buffer's first byte, the file's length
    // when opened and the end of the current strip's bytes.
    uint64_t m_nBufOffset = 0;
    uint64_t m_nReadLength = 0;
    uint64_t m_nStripEnd = 0;
    int m_nFirstStripOffset = 0;
    int m_nRowsLeft = 0;
    int m_nImageRowBytes = 0;
    int m_nFileRowBytes = 0;
    int m_nBufferSize = kBufferSize;
    int m_nStripIndex = 0;
    int m_nStripCount = 0;
    std::unique_ptr<uint32_t[]> m_pStripOffsets;
    std::unique_ptr<uint32_t[]> m_pStripByteCounts;
    int m_nRowsPerStrip = 0;
    int m_nStripRows = 0;
    int m_nStripBytes = 0;
    int m_nDirEntries = 0;
    std::unique_ptr<CvfTileRecord[]> m_pTileTable;
    std::unique_ptr<uint8_t[]> m_pRowBuffer;

    // The file layer of tiled-format saves, for tests: called before every
    // write with its offset and length, it answers how many of the bytes
    // reach the file. Fewer stand for a write torn there, which then fails
    // (hardware error); throwing stands for a failure before the write.
    std::function<size_t(uint64_t offset, size_t count)> m_cvfWriteReach;

private:
    void StartRead();
    void AllocateRowBuffer();
    void TakeWriteAttributes(CRasterImage& image);
    void FinishLoad(CRasterImage& image);
    void PutLoadedRow(CRasterImage& image, int y);
    void GetSavedRow(CRasterImage& image, int y);
    LayerInfoBlock ReadLayerInfoBlock(uint64_t at, int32_t storedLength);
    void ReadMaskLists(uint64_t at);
    void ReadThumbnailPixels(uint64_t at, const ThumbnailTrailer& trailer);
    void ComputeNoPalette(CRasterImage& image);
    // Header and directory entries; answers the directory's offset.
    int64_t ReadCvfDirectory(std::vector<CvfDirEntry>& entries);
    void TakeCvfImageEntry(const CvfDirEntry& entry);
    void ReadCvfAttributes(const CvfDirEntry& entry);
    void ReadCvfPalette(const CvfDirEntry& entry);
    bool ReadCvfPreview(const CvfDirEntry& entry, CRasterImage& image);
    void CvfWrite(uint64_t offset, const void* data, size_t count);
    void CheckCvfLimit(int64_t end) const;
    // The entries of the metadata laid out from position: tile table, items,
    // and (at directory) the directory itself.
    std::vector<CvfDirEntry> LayOutCvfMetadata(int64_t position, const CRasterImage& image,
                                               int64_t& directory) const;
    int64_t CvfMetadataBytes(const CRasterImage& image) const;

    std::unique_ptr<CAtomicSave> m_pOutput;
    // Writes the rows of a whole-file write; before m_file goes, it must.
    std::unique_ptr<CBackgroundWriter> m_pWriter;
    std::unique_ptr<CFile> m_pTargetLock; // the target of a whole-file write, locked
    std::string m_strCvfPath;             // the file a tiled-format save names in its errors
    // The bytes of the open tiled-format file that its header on disk names.
    std::vector<CvfRange> m_cvfInUse;
};

} // namespace corvale
