// Writing the tiled format: in place (only the changed tiles), as a new
// backing file, or as a copy. The in-place save is copy-on-write: changed
// tiles and the new metadata go into bytes that the header on disk does not
// name (space earlier saves freed, else the end of the file), then the data
// is flushed, then one write of the header's sector names the new directory.
// A save cut short at any byte leaves the old image; once the header is
// written, the new one.
#include <algorithm>
#include <vector>

#include "engine/StatusProgress.h"
#include "engine/formats/CvfSpace.h"
#include "engine/formats/ImageFile.h"

namespace corvale {

void CImageFile::CvfWrite(uint64_t offset, const void* data, size_t count)
{
    const size_t reaching = m_cvfWriteReach ? std::min(m_cvfWriteReach(offset, count), count) : count;
    m_file.WriteAt(offset, data, reaching);
    if (reaching < count) {
        throw CFileException(CFileException::hardIO, m_strCvfPath, -1);
    }
}

namespace {

// The slot of a tile's stored copy, as a tile read from a file may lack its capacity.
CvfRange SourceRange(const CRasterTile& tile)
{
    const int capacity = std::max(tile.m_nSourceCapacity, tile.m_nSourceLength);
    return {tile.m_nSourceOffset, tile.m_nSourceOffset + capacity};
}

} // namespace

void CImageFile::CheckCvfLimit(int64_t end) const
{
    // Offsets are signed 32-bit fields: a larger file cannot be described, and
    // is refused like a file the disk cannot hold.
    if (end > kCvfOffsetLimit) {
        throw CFileException(CFileException::diskFull, m_strCvfPath, -1);
    }
}

void CImageFile::SaveCvf(const std::string& path, CRasterImage& image, int mode)
{
    m_strCvfPath = path;
    ComputeNoPalette(image);
    TakeWriteAttributes(image);
    MakeThumbnailFromImage(image, image.m_pPalette);

    const int count = image.GetTileCount();
    // Bytes no write may touch: in place, everything the header on disk names
    // and every stored copy a tile still reads from (after a failed save that
    // may be a slot the header does not name yet).
    std::vector<CvfRange> inUse;
    int64_t fileEnd = static_cast<int64_t>(CvfHeader::kSize);
    if (mode == CVF_SAVE_IN_PLACE) {
        if (!m_file.IsOpen()) {
            throw CFileException(CFileException::invalidFile, path, -1);
        }
        fileEnd = static_cast<int64_t>(m_file.GetLength());
        inUse = m_cvfInUse.empty() ? std::vector<CvfRange>{{0, fileEnd}} : m_cvfInUse;
        for (int i = 0; i < count; ++i) {
            CRasterTile& tile = image.GetTile(i);
            if (tile.m_nSourceOffset != 0) {
                if (tile.m_nSourceCapacity == 0) {
                    tile.m_nSourceCapacity = tile.m_nRawSize;
                }
                inUse.push_back(SourceRange(tile));
            }
        }
    } else {
        OpenOutput(path);
    }
    CvfSpace space(inUse, fileEnd);

    try {
        m_pTileTable = std::make_unique<CvfTileRecord[]>(static_cast<size_t>(count));
        const std::string caption = SavingCaption(path);
        CStatusProgress progress(count, caption.c_str());
        for (int i = 0; i < count; ++i) {
            CheckStep(progress.Step(i));
            CRasterTile& tile = image.GetTile(i);
            CvfTileRecord& record = m_pTileTable[static_cast<size_t>(i)];
            const uint8_t* bytes = nullptr;
            if (mode != CVF_SAVE_IN_PLACE || !(tile.m_nFlags & TILE_IN_SOURCE)) {
                bytes = image.PeekTile(&tile);
            }
            if (bytes) {
                const int held = tile.m_nHeldBytes;
                const bool packed = (tile.m_nFlags & TILE_PACKED) != 0;
                // Always a fresh slot: the old one stays as the old header
                // describes it until the new header is written.
                const int capacity = std::max(tile.m_nRawSize, held);
                const int64_t slot = space.Allocate(capacity);
                CheckCvfLimit(slot + capacity);
                CvfWrite(static_cast<uint64_t>(slot), bytes, static_cast<size_t>(held));
                record = {1, held, capacity, packed ? 1 : 0, static_cast<int32_t>(slot)};
                if (mode == CVF_SAVE_IN_PLACE) {
                    tile.m_nSourceOffset = slot;
                    tile.m_nSourceLength = held;
                    tile.m_nSourceCapacity = capacity;
                    tile.m_nFlags |= TILE_IN_SOURCE;
                    tile.m_nFlags =
                        packed ? tile.m_nFlags | TILE_SOURCE_PACKED : tile.m_nFlags & ~TILE_SOURCE_PACKED;
                }
            } else if (mode == CVF_SAVE_IN_PLACE && tile.m_nSourceOffset != 0) {
                record = {1, tile.m_nSourceLength, tile.m_nSourceCapacity,
                          (tile.m_nFlags & TILE_SOURCE_PACKED) ? 1 : 0,
                          static_cast<int32_t>(tile.m_nSourceOffset)};
            }
        }
        const int64_t end = space.Allocate(CvfMetadataBytes(image));
        WriteCvfDirectory(mode, end, image);
        if (mode != CVF_SAVE_IN_PLACE) {
            CommitOutput();
        }
    } catch (...) {
        if (mode != CVF_SAVE_IN_PLACE) {
            Close();
        }
        throw;
    }

    if (mode == CVF_SAVE_NEW_BACKING) {
        // The new file backs the tiles only once it is complete under its name.
        m_file.Open(path, CFile::modeReadWrite | CFile::shareExclusive);
        for (int i = 0; i < count; ++i) {
            const CvfTileRecord& r = m_pTileTable[static_cast<size_t>(i)];
            if (r.m_nPresent) {
                CRasterTile& tile = image.GetTile(i);
                tile.m_nSourceOffset = r.m_nOffset;
                tile.m_nSourceLength = r.m_nLength;
                tile.m_nSourceCapacity = r.m_nCapacity;
                tile.m_nFlags |= TILE_IN_SOURCE;
                tile.m_nFlags = r.m_nCompressed ? tile.m_nFlags | TILE_SOURCE_PACKED
                                                : tile.m_nFlags & ~TILE_SOURCE_PACKED;
            }
        }
    }
    if (mode != CVF_SAVE_COPY) {
        image.m_bModified = 0;
    }
    FreeBuffers();
}

std::vector<CvfDirEntry> CImageFile::LayOutCvfMetadata(int64_t position, const CRasterImage& image,
                                                       int64_t& directory) const
{
    const int count = image.GetTileCount();
    const int64_t tableBytes = static_cast<int64_t>(count) * static_cast<int64_t>(CvfTileRecord::kSize);
    const ImagePreview* preview = image.GetPreview();
    const bool palette = m_nBits == 8 && m_pWritePalette;

    std::vector<CvfDirEntry> entries;
    int64_t at = position;
    auto place = [&](int32_t tag, int32_t countOrLength, int64_t bytes, int32_t a, int32_t b, int32_t c) {
        entries.push_back({tag, countOrLength, static_cast<int32_t>(at), a, b, c, 0});
        at += bytes;
    };
    entries.push_back({CVF_TAG_IMAGE, 0, 0, m_nWidth, m_nHeight, m_nBits, m_nResolution});
    entries.push_back({CVF_TAG_INTERLEAVE, 0, 0, image.GetRowInterleave(), 0, 0, 0});
    entries.push_back({CVF_TAG_TILES, count, static_cast<int32_t>(at), image.GetTilesAcross(),
                       image.GetTileRows(), image.GetTileWidth(), image.GetTileHeight()});
    at += tableBytes;
    if (m_pThumbnail && m_nThumbnailBytes > 0) {
        const ThumbnailTrailer trailer =
            ThumbnailTrailer::ReadFrom(m_pThumbnail.get() + ThumbnailPixelBytes());
        place(CVF_TAG_THUMBNAIL, m_nThumbnailBytes, m_nThumbnailBytes, trailer.m_nWidth, trailer.m_nHeight,
              0);
    }
    place(CVF_TAG_ATTRIBUTES, LayerInfoBlock::kSize, LayerInfoBlock::kSize, 0, 0, 0);
    for (int k = 0; k < 2; ++k) {
        if (m_pWriteMask[k] && m_info.m_nMaskCount[k] > 0) {
            place(k == 0 ? CVF_TAG_MASK_LIST_1 : CVF_TAG_MASK_LIST_2, m_info.m_nMaskCount[k],
                  static_cast<int64_t>(m_info.m_nMaskCount[k]) * 12, 12, 0, 0);
        }
    }
    if (palette) {
        place(CVF_TAG_PALETTE, 256, 1024, 0, 0, 0);
    }
    if (preview) {
        const int64_t bytes = static_cast<int64_t>(preview->m_nStride) * preview->m_nHeight;
        place(CVF_TAG_PREVIEW, static_cast<int32_t>(bytes), bytes, preview->m_nWidth, preview->m_nHeight,
              preview->m_nBits);
    }
    directory = at;
    return entries;
}

int64_t CImageFile::CvfMetadataBytes(const CRasterImage& image) const
{
    int64_t directory = 0;
    const size_t entries = LayOutCvfMetadata(0, image, directory).size();
    return directory + static_cast<int64_t>(entries * CvfDirEntry::kSize);
}

void CImageFile::WriteCvfDirectory(int mode, int64_t position, CRasterImage& image)
{
    AllocateBuffer();
    const int count = image.GetTileCount();
    const ImagePreview* preview = image.GetPreview();
    int64_t directory = 0;
    const std::vector<CvfDirEntry> entries = LayOutCvfMetadata(position, image, directory);
    const int64_t tableBytes = static_cast<int64_t>(count) * static_cast<int64_t>(CvfTileRecord::kSize);
    CheckCvfLimit(directory + static_cast<int64_t>(entries.size() * CvfDirEntry::kSize));

    // Items in directory order, each right after the previous one.
    std::vector<uint8_t> table(static_cast<size_t>(tableBytes));
    for (int i = 0; i < count; ++i) {
        m_pTileTable[static_cast<size_t>(i)].WriteTo(table.data() +
                                                     static_cast<size_t>(i) * CvfTileRecord::kSize);
    }
    CvfWrite(static_cast<uint64_t>(position), table.data(), table.size());
    for (const CvfDirEntry& e : entries) {
        const auto offset = static_cast<uint64_t>(e.m_nOffset);
        switch (e.m_nTag) {
        case CVF_TAG_THUMBNAIL:
            CvfWrite(offset, m_pThumbnail.get(), static_cast<size_t>(m_nThumbnailBytes));
            break;
        case CVF_TAG_ATTRIBUTES: {
            uint8_t block[LayerInfoBlock::kSize];
            m_info.WriteTo(block);
            CvfWrite(offset, block, sizeof block);
            break;
        }
        case CVF_TAG_MASK_LIST_1:
        case CVF_TAG_MASK_LIST_2: {
            const int k = e.m_nTag == CVF_TAG_MASK_LIST_1 ? 0 : 1;
            CvfWrite(offset, m_pWriteMask[k], static_cast<size_t>(e.m_nCount) * sizeof(MaskEntry));
            break;
        }
        case CVF_TAG_PALETTE: {
            uint8_t colours[1024];
            for (int i = 0; i < 256; ++i) {
                colours[4 * i] = m_pWritePalette[i].rgbBlue;
                colours[4 * i + 1] = m_pWritePalette[i].rgbGreen;
                colours[4 * i + 2] = m_pWritePalette[i].rgbRed;
                colours[4 * i + 3] = 0;
            }
            CvfWrite(offset, colours, sizeof colours);
            break;
        }
        case CVF_TAG_PREVIEW:
            CvfWrite(offset, preview->m_pixels.data(), static_cast<size_t>(e.m_nCount));
            break;
        default:
            break;
        }
    }
    uint8_t* buffer = m_pBuffer.get();
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].WriteTo(buffer + i * CvfDirEntry::kSize);
    }
    CvfWrite(static_cast<uint64_t>(directory), buffer, entries.size() * CvfDirEntry::kSize);

    // What the new header names, which later saves leave alone.
    const int64_t end = directory + static_cast<int64_t>(entries.size() * CvfDirEntry::kSize);
    std::vector<CvfRange> named = {{0, static_cast<int64_t>(CvfHeader::kSize)}, {position, end}};
    for (int i = 0; i < count; ++i) {
        const CvfTileRecord& r = m_pTileTable[static_cast<size_t>(i)];
        if (r.m_nPresent) {
            named.push_back({r.m_nOffset, static_cast<int64_t>(r.m_nOffset) + r.m_nCapacity});
        }
    }
    if (mode == CVF_SAVE_IN_PLACE) {
        // The new data must be on the disk before the header names it; and
        // should the header's write fail, either header may be there.
        m_file.Flush();
        m_cvfInUse.insert(m_cvfInUse.end(), named.begin(), named.end());
    }
    // The header lies within the first sector: one write, whole or not at all.
    static_assert(CvfHeader::kSize <= kSectorSize);
    CvfHeader header;
    header.m_nEntries = static_cast<int32_t>(entries.size());
    header.m_nDirectoryOffset = static_cast<int32_t>(directory);
    uint8_t raw[CvfHeader::kSize];
    header.WriteTo(raw);
    CvfWrite(0, raw, sizeof raw);
    m_file.Flush();
    m_cvfInUse = named;

    // Space past everything named is free: give it back, so that repeated
    // saves keep the file near the size of one generation. The save is
    // complete either way, so a failure here only leaves the tail as it was.
    int64_t last = 0;
    for (const CvfRange& r : named) {
        last = std::max(last, r.end);
    }
    if (mode == CVF_SAVE_IN_PLACE && last < static_cast<int64_t>(m_file.GetLength())) {
        try {
            m_file.SetLength(static_cast<uint64_t>(last));
        } catch (const CFileException&) {
        }
    }
}

} // namespace corvale
