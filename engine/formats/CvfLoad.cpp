// Reading the tiled format: the header, the directory and the metadata; the
// tiles stay in the file and come in on demand through the image's reader.
#include <algorithm>
#include <vector>

#include "engine/TileRle.h"
#include "engine/formats/ByteOrder.h"
#include "engine/formats/ImageFile.h"

namespace corvale {

namespace {

[[noreturn]] void BadData()
{
    throw IDS_FILE_BAD_DATA;
}

// Stored data must lie inside the file and after the header.
void CheckInside(int64_t offset, int64_t bytes, int64_t fileLength)
{
    // Callers pass values built from 32-bit fields, so the sum cannot wrap in 64 bits. Data ending
    // exactly at the end of the file is accepted; a negative length, which a negative stored count
    // produces, is refused.
    if (offset < static_cast<int64_t>(CvfHeader::kSize) || bytes < 0 || offset + bytes > fileLength) {
        BadData();
    }
}

// Tiles of an image by the tile layout, in 64-bit so that no stored size can
// wrap: tiles across x tile rows.
int64_t TileCountOf(int64_t width, int64_t height, int64_t interleave, int64_t tileWidth, int64_t tileHeight)
{
    // The three divisors must be at least 1, which LoadCvf checks first. With width 1000 and tile
    // width 256, across is 1255 / 256 = 4.
    const int64_t across = (width + tileWidth - 1) / tileWidth;
    const int64_t band = interleave * tileHeight;
    // A band is the image rows that one group of interleaved tile rows covers. With height 770,
    // interleave 4 and tile height 64, a band is 256 rows: three full bands give 12 tile rows, and
    // the 2 rows left over need only 2 more, so 14.
    const int64_t rows = interleave * (height / band) + std::min(height % band, interleave);
    return across * rows;
}

} // namespace

// Fills entries in stored order and returns the directory's offset, which LoadCvf needs to count
// the directory's own bytes as used. A short file or a wrong magic is reported as an unsupported
// format; faults found after that count as bad data.
int64_t CImageFile::ReadCvfDirectory(std::vector<CvfDirEntry>& entries)
{
    uint8_t raw[CvfHeader::kSize];
    if (m_file.ReadAt(0, raw, sizeof raw) != sizeof raw) {
        throw IDS_NOT_SUPPORT_FORMAT;
    }
    const CvfHeader header = CvfHeader::ReadFrom(raw);
    if (header.m_nMagic != CvfHeader::kMagic) {
        throw IDS_NOT_SUPPORT_FORMAT;
    }
    const int64_t count = header.m_nEntries;
    const int64_t bytes = count * static_cast<int64_t>(CvfDirEntry::kSize);
    // The directory is read in one go into the shared buffer, so one larger than that buffer is
    // refused. The product is 64-bit and cannot wrap for any stored count.
    if (count < 1 || bytes > m_nBufferSize) {
        BadData();
    }
    const auto length = static_cast<int64_t>(m_file.GetLength());
    CheckInside(header.m_nDirectoryOffset, bytes, length);
    uint8_t* buffer = AllocateBuffer();
    m_file.ReadExactAt(static_cast<uint64_t>(header.m_nDirectoryOffset), buffer, static_cast<size_t>(bytes));
    entries.clear();
    for (int64_t i = 0; i < count; ++i) {
        entries.push_back(CvfDirEntry::ReadFrom(buffer + i * CvfDirEntry::kSize));
    }
    return header.m_nDirectoryOffset;
}

// Handles the attribute block and both mask lists. A list's count is compared with the one in
// m_info, so the attributes entry must come before the lists in the directory, the order in which
// the save writes them.
void CImageFile::ReadCvfAttributes(const CvfDirEntry& entry)
{
    const auto length = static_cast<int64_t>(m_file.GetLength());
    if (entry.m_nTag == CVF_TAG_ATTRIBUTES) {
        // A block shorter than kSize is accepted and its length passed on to ReadFrom; of a longer
        // one only the first kSize bytes are read.
        const int64_t bytes = std::min<int64_t>(entry.m_nCount, LayerInfoBlock::kSize);
        CheckInside(entry.m_nOffset, bytes, length);
        uint8_t stored[LayerInfoBlock::kSize];
        m_file.ReadExactAt(static_cast<uint64_t>(entry.m_nOffset), stored, static_cast<size_t>(bytes));
        m_info.ReadFrom(stored, static_cast<size_t>(bytes));
        return;
    }
    const int k = entry.m_nTag == CVF_TAG_MASK_LIST_1 ? 0 : 1;
    const int64_t count = entry.m_nCount;
    const int64_t bytes = count * static_cast<int64_t>(sizeof(MaskEntry));
    if (count != m_info.m_nMaskCount[k]) {
        BadData();
    }
    // This comes before the resize, so a list can never ask for more memory than the file has
    // bytes, and a negative count stops here.
    CheckInside(entry.m_nOffset, bytes, length);
    m_readMask[k].resize(static_cast<size_t>(count));
    m_file.ReadExactAt(static_cast<uint64_t>(entry.m_nOffset), m_readMask[k].data(),
                       static_cast<size_t>(bytes));
}

void CImageFile::ReadCvfPalette(const CvfDirEntry& entry)
{
    // The size is fixed at 256 colours of 4 bytes; the entry's own count is not consulted.
    CheckInside(entry.m_nOffset, 1024, static_cast<int64_t>(m_file.GetLength()));
    m_file.ReadExactAt(static_cast<uint64_t>(entry.m_nOffset), AllocatePalette(), 1024);
}

void CImageFile::TakeCvfImageEntry(const CvfDirEntry& entry)
{
    // In an image entry A is the width, B the height, C the bits per pixel and D the resolution.
    if (entry.m_nC != 1 && entry.m_nC != 8 && entry.m_nC != 24) {
        throw IDS_NOT_SUPPORT_COMPRESSION;
    }
    if (entry.m_nA < 1 || entry.m_nB < 1) {
        BadData();
    }
    m_nWidth = entry.m_nA;
    m_nHeight = entry.m_nB;
    m_nBits = entry.m_nC;
    m_nResolution = entry.m_nD;
}

// Walks the directory once to read metadata and collect the byte ranges in use, then checks those
// ranges for overlap, and only then points the tiles at their stored copies. The file stays open
// on success, because tiles are read from it later and an in-place save writes through the same
// handle, hence the read-write mode.
void CImageFile::LoadCvf(const std::string& path, CRasterImage& image)
{
    image.FreeStorage();
    FreeBuffers();
    ResetInfo();
    AllocateBuffer();
    Close();
    m_file.Open(path, CFile::modeReadWrite | CFile::shareExclusive);

    std::vector<CvfDirEntry> entries;
    const int64_t directory = ReadCvfDirectory(entries);
    const auto length = static_cast<int64_t>(m_file.GetLength());
    // Everything the directory names, to prove that no two pieces share bytes:
    // an in-place save writes into the tile slots.
    std::vector<CvfRange> used = {
        {0, static_cast<int64_t>(CvfHeader::kSize)},
        {directory, directory + static_cast<int64_t>(entries.size() * CvfDirEntry::kSize)}};
    bool haveImage = false;
    bool haveTiles = false;
    // Used when there is no interleave entry. The tiles case reads it at once, so an interleave
    // entry only counts if it comes before the tiles entry.
    int interleave = 1;
    int64_t tableCount = 0;
    for (const CvfDirEntry& e : entries) {
        switch (e.m_nTag) {
        case CVF_TAG_IMAGE:
            // A second image entry would change the size after the tiles were laid out by the
            // first.
            if (haveImage) {
                BadData();
            }
            TakeCvfImageEntry(e);
            haveImage = true;
            break;
        case CVF_TAG_INTERLEAVE:
            if (e.m_nA < 1) {
                BadData();
            }
            interleave = e.m_nA;
            break;
        case CVF_TAG_TILES: {
            if (!haveImage || haveTiles || e.m_nC < 1 || e.m_nD < 1) {
                BadData();
            }
            tableCount = e.m_nCount;
            const int64_t tableBytes = tableCount * static_cast<int64_t>(CvfTileRecord::kSize);
            // The count must match the layout and the table must fit in the file before anything
            // is allocated, so a huge stored size fails here unless the file really holds a table
            // that long.
            if (tableCount != TileCountOf(m_nWidth, m_nHeight, interleave, e.m_nC, e.m_nD)) {
                BadData();
            }
            CheckInside(e.m_nOffset, tableBytes, length);
            image.AllocateTiles(m_nWidth, m_nHeight, m_nBits, interleave, e.m_nC, e.m_nD);
            // The loop below indexes the image's tiles by table position, so the image's own count
            // has to agree too.
            if (image.GetTileCount() != tableCount) {
                BadData();
            }
            std::vector<uint8_t> table(static_cast<size_t>(tableBytes));
            m_file.ReadExactAt(static_cast<uint64_t>(e.m_nOffset), table.data(), table.size());
            m_pTileTable = std::make_unique<CvfTileRecord[]>(static_cast<size_t>(tableCount));
            for (int64_t i = 0; i < tableCount; ++i) {
                CvfTileRecord r = CvfTileRecord::ReadFrom(table.data() + i * CvfTileRecord::kSize);
                // Such a record is treated as a tile with no stored copy, not as an error; the
                // blank record keeps it out of the later passes.
                if (r.m_nPresent == 0 || r.m_nLength <= 0 || r.m_nLength > r.m_nCapacity) {
                    r = CvfTileRecord();
                } else {
                    // An unpacked tile must have exactly its raw size, while a packed one may be
                    // larger than raw, up to the worst case of the run-length coding.
                    const int64_t raw = image.GetTile(static_cast<int>(i)).m_nRawSize;
                    CheckInside(r.m_nOffset, r.m_nLength, length);
                    if (r.m_nCompressed
                            ? static_cast<size_t>(r.m_nLength) > RleWorstCase(static_cast<size_t>(raw))
                            : r.m_nLength != raw) {
                        BadData();
                    }
                    // The whole slot counts as used, although only the stored length has to lie
                    // inside the file.
                    used.push_back({r.m_nOffset, static_cast<int64_t>(r.m_nOffset) + r.m_nCapacity});
                }
                m_pTileTable[static_cast<size_t>(i)] = r;
            }
            used.push_back({e.m_nOffset, e.m_nOffset + tableBytes});
            haveTiles = true;
            break;
        }
        case CVF_TAG_ATTRIBUTES:
        case CVF_TAG_MASK_LIST_1:
        case CVF_TAG_MASK_LIST_2:
            ReadCvfAttributes(e);
            // These lengths must match what ReadCvfAttributes has just read: at most one block, or
            // 12 bytes for each mask entry.
            used.push_back(
                {e.m_nOffset, e.m_nOffset + (e.m_nTag == CVF_TAG_ATTRIBUTES
                                                 ? std::min<int64_t>(e.m_nCount, LayerInfoBlock::kSize)
                                                 : static_cast<int64_t>(e.m_nCount) * 12)});
            break;
        case CVF_TAG_PALETTE:
            ReadCvfPalette(e);
            used.push_back({e.m_nOffset, e.m_nOffset + 1024});
            break;
        case CVF_TAG_PREVIEW:
            if (ReadCvfPreview(e, image)) {
                used.push_back({e.m_nOffset, static_cast<int64_t>(e.m_nOffset) + e.m_nCount});
            }
            break;
        default:
            break;
        }
    }
    // A count without its list would leave the image holding entries it does not have.
    if (!haveTiles || m_info.m_nMaskCount[0] != static_cast<int64_t>(m_readMask[0].size()) ||
        m_info.m_nMaskCount[1] != static_cast<int64_t>(m_readMask[1].size())) {
        BadData();
    }
    std::sort(used.begin(), used.end(),
              [](const CvfRange& a, const CvfRange& b) { return a.start < b.start; });
    // The thumbnail (and a preview not taken) is not read here, but a save
    // must leave its bytes alone too.
    m_cvfInUse = used;
    // These go into m_cvfInUse only, so they take no part in the overlap test below. A preview
    // that was taken is listed twice, which does no harm to a list of bytes to avoid.
    for (const CvfDirEntry& e : entries) {
        if ((e.m_nTag == CVF_TAG_THUMBNAIL || e.m_nTag == CVF_TAG_PREVIEW) && e.m_nCount > 0) {
            m_cvfInUse.push_back({e.m_nOffset, static_cast<int64_t>(e.m_nOffset) + e.m_nCount});
        }
    }
    // With the ranges sorted by start, each must begin at or after the end of the one before.
    // After a directory at 92 to 260, a tile at 260 passes and one at 200 is refused.
    int64_t reached = 0;
    for (const CvfRange& r : used) {
        // An empty range, such as a mask list of no entries, shares no bytes wherever it starts.
        if (r.end == r.start) {
            continue;
        }
        if (r.start < reached) {
            BadData();
        }
        reached = r.end;
    }
    // Done last, so that a file refused by a check above leaves no tile marked as readable from
    // it. The capacity goes along because a later save reserves the whole slot.
    for (int64_t i = 0; i < tableCount; ++i) {
        const CvfTileRecord& r = m_pTileTable[static_cast<size_t>(i)];
        if (r.m_nPresent == 0) {
            continue;
        }
        CRasterTile& tile = image.GetTile(static_cast<int>(i));
        tile.m_nFlags |= TILE_IN_SOURCE;
        if (r.m_nCompressed) {
            tile.m_nFlags |= TILE_SOURCE_PACKED;
        }
        tile.m_nSourceLength = r.m_nLength;
        tile.m_nSourceCapacity = r.m_nCapacity;
        tile.m_nSourceOffset = r.m_nOffset;
    }
    m_pTileTable.reset();
    FinishLoad(image);
}

// Returns true if the stored pixels were taken. A preview that cannot be used gives false and the
// load goes on, but one that is larger than the image's own or has the wrong length is bad data.
bool CImageFile::ReadCvfPreview(const CvfDirEntry& entry, CRasterImage& image)
{
    ImagePreview* preview = image.GetPreview();
    const int bits = entry.m_nC == 1 ? 8 : entry.m_nC;
    // An empty stored preview (a very long image) or one of other bits is not used.
    if (!preview || preview->m_nBits != bits || entry.m_nA < 1 || entry.m_nB < 1) {
        return false;
    }
    // Rows are padded to whole 4-byte units: 101 pixels of 24 bits give (2424 + 31) / 32 * 4 = 304
    // bytes for 303 bytes of colour.
    const int64_t stride = (static_cast<int64_t>(bits) * entry.m_nA + 31) / 32 * 4;
    const int64_t bytes = stride * entry.m_nB;
    if (entry.m_nA > preview->m_nWidth || entry.m_nB > preview->m_nHeight || entry.m_nCount != bytes) {
        BadData();
    }
    CheckInside(entry.m_nOffset, bytes, static_cast<int64_t>(m_file.GetLength()));
    if (entry.m_nA != preview->m_nWidth || entry.m_nB != preview->m_nHeight) {
        // A smaller stored preview replaces the image's own, so that its rows can be read straight
        // in without being scaled.
        image.SetPreview(
            std::make_unique<ImagePreview>(entry.m_nA, entry.m_nB, bits, entry.m_nC == 1 ? 0x00 : 0xFF));
        // The old pointer refers to the preview just replaced.
        preview = image.GetPreview();
    }
    m_file.ReadExactAt(static_cast<uint64_t>(entry.m_nOffset), preview->m_pixels.data(),
                       static_cast<size_t>(bytes));
    return true;
}

// Reads only what describes the file: size, palette, thumbnail, attributes and mask lists. It
// opens the file for reading, skips the tile table and the overlap test, and closes the file at
// the end, unlike LoadCvf.
void CImageFile::ReadCvfInfo(const std::string& path)
{
    FreeBuffers();
    ResetInfo();
    AllocateBuffer();
    Close();
    m_file.Open(path, CFile::modeRead | CFile::shareExclusive);
    std::vector<CvfDirEntry> entries;
    ReadCvfDirectory(entries);
    const auto length = static_cast<int64_t>(m_file.GetLength());
    for (const CvfDirEntry& e : entries) {
        switch (e.m_nTag) {
        case CVF_TAG_PALETTE:
            ReadCvfPalette(e);
            break;
        case CVF_TAG_THUMBNAIL: {
            // The stored length covers the pixels and a trailer after them, but only the pixels
            // are read. A thumbnail that fails these tests is passed over without an error.
            const int64_t pixels = ThumbnailTrailer::ThumbnailPixelBytes(e.m_nA, e.m_nB);
            if (e.m_nA >= ThumbnailTrailer::kMinSide && e.m_nA <= ThumbnailTrailer::kMaxSide &&
                e.m_nB >= ThumbnailTrailer::kMinSide && e.m_nB <= ThumbnailTrailer::kMaxSide &&
                e.m_nCount == pixels + static_cast<int64_t>(ThumbnailTrailer::kSize) &&
                e.m_nOffset >= static_cast<int64_t>(CvfHeader::kSize) && e.m_nOffset + pixels <= length) {
                m_pThumbnail = std::make_unique<uint8_t[]>(static_cast<size_t>(pixels + 8));
                // The length stays 0 until the pixels are in, so a failed read does not leave a
                // half-filled thumbnail that looks complete.
                m_nThumbnailBytes = 0;
                // In memory the width and height come first, 4 bytes each, and the pixels start at
                // byte 8.
                PutLE32s(m_pThumbnail.get(), e.m_nA);
                PutLE32s(m_pThumbnail.get() + 4, e.m_nB);
                m_file.ReadExactAt(static_cast<uint64_t>(e.m_nOffset), m_pThumbnail.get() + 8,
                                   static_cast<size_t>(pixels));
                m_nThumbnailBytes = static_cast<int>(pixels + 8);
            }
            break;
        }
        case CVF_TAG_IMAGE:
            TakeCvfImageEntry(e);
            break;
        case CVF_TAG_ATTRIBUTES:
        case CVF_TAG_MASK_LIST_1:
        case CVF_TAG_MASK_LIST_2:
            ReadCvfAttributes(e);
            break;
        default:
            break;
        }
    }
    m_file.Close();
}

} // namespace corvale
