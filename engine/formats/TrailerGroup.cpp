// Placement and reading of the trailer group: mask lists, attribute block,
// thumbnail pixels and trailer, as every format stores them.
#include <algorithm>
#include <cstring>

#include "engine/formats/ByteOrder.h"

#include "engine/formats/ImageFile.h"

namespace corvale {

namespace {

// Works in 64 bits, so that the sum of two 32-bit counts can be passed and multiplied without
// overflow.
int64_t MaskBytes(int64_t count)
{
    return count * static_cast<int64_t>(sizeof(MaskEntry));
}

} // namespace

// Puts the mask lists and the block before the thumbnail, because ReadTrailerGroup starts at the
// end and steps backwards. Without a thumbnail nothing is written, not even the masks.
void CImageFile::WriteTrailerGroup()
{
    if (!m_pThumbnail || m_nThumbnailBytes == 0) {
        return;
    }
    for (int k = 0; k < 2; ++k) {
        if (m_pWriteMask[k] && m_info.m_nMaskCount[k] > 0) {
            m_file.Write(m_pWriteMask[k], static_cast<size_t>(MaskBytes(m_info.m_nMaskCount[k])));
        }
    }
    uint8_t block[LayerInfoBlock::kSize];
    m_info.WriteTo(block);
    m_file.Write(block, sizeof block);
    m_file.Write(m_pThumbnail.get(), static_cast<size_t>(m_nThumbnailBytes));
}

// Uses the reverse order, thumbnail first, because ReadTiffTrailerGroup expects the block right
// behind the range given by offset and count, and the mask lists behind the block.
void CImageFile::WriteTiffTrailerGroup()
{
    if (!m_pThumbnail || m_nThumbnailBytes == 0) {
        return;
    }
    m_file.Write(m_pThumbnail.get(), static_cast<size_t>(m_nThumbnailBytes));
    uint8_t block[LayerInfoBlock::kSize];
    m_info.WriteTo(block);
    m_file.Write(block, sizeof block);
    for (int k = 0; k < 2; ++k) {
        if (m_pWriteMask[k] && m_info.m_nMaskCount[k] > 0) {
            m_file.Write(m_pWriteMask[k], static_cast<size_t>(MaskBytes(m_info.m_nMaskCount[k])));
        }
    }
}

LayerInfoBlock CImageFile::ReadLayerInfoBlock(uint64_t at, int32_t storedLength)
{
    // A shorter block keeps the defaults of the fields it lacks; a longer one's
    // extra bytes are not ours to read.
    LayerInfoBlock block;
    uint8_t stored[LayerInfoBlock::kSize];
    // storedLength must not be negative, which both callers check first. The limit keeps a longer
    // block from overrunning the buffer.
    const size_t blockBytes = std::min<size_t>(static_cast<size_t>(storedLength), sizeof stored);
    m_file.ReadExactAt(at, stored, blockBytes);
    block.ReadFrom(stored, blockBytes);
    return block;
}

// Takes the counts from m_info, so the callers store the block there first, after checking that
// the lists fit in the file. The two lists lie back to back, and an empty one takes no space.
void CImageFile::ReadMaskLists(uint64_t at)
{
    for (int k = 0; k < 2; ++k) {
        const int count = m_info.m_nMaskCount[k];
        m_readMask[k].clear();
        if (count > 0) {
            m_readMask[k].resize(static_cast<size_t>(count));
            m_file.ReadExactAt(at, m_readMask[k].data(), static_cast<size_t>(MaskBytes(count)));
            at += static_cast<uint64_t>(MaskBytes(count));
        }
    }
}

void CImageFile::ReadThumbnailPixels(uint64_t at, const ThumbnailTrailer& trailer)
{
    const int64_t pixels = trailer.PixelBytes();
    // The buffer holds width and height as two 4-byte little-endian numbers, followed by the
    // pixels.
    m_pThumbnail = std::make_unique<uint8_t[]>(static_cast<size_t>(pixels + 8));
    // Stays 0 unless all pixels arrive. The write methods take 0 as no thumbnail, so a short read
    // loses the thumbnail but does not fail the group.
    m_nThumbnailBytes = 0;
    PutLE32s(m_pThumbnail.get(), trailer.m_nWidth);
    PutLE32s(m_pThumbnail.get() + 4, trailer.m_nHeight);
    if (m_file.ReadAt(at, m_pThumbnail.get() + 8, static_cast<size_t>(pixels)) ==
        static_cast<size_t>(pixels)) {
        m_nThumbnailBytes = static_cast<int>(pixels + 8);
    }
}

// Finds the group from its end: the trailer gives the pixel size and block length, and the block
// gives the mask counts. Each step back must stay at or behind dataStart, or the answer is false.
// m_info receives the block only after these checks.
bool CImageFile::ReadTrailerGroup(uint64_t trailerEnd, uint64_t dataStart, bool readMasks, bool readThumbnail)
{
    ResetInfo();
    const auto end = static_cast<int64_t>(std::min<uint64_t>(trailerEnd, m_file.GetLength()));
    const auto start = static_cast<int64_t>(dataStart);
    // The signed difference turns negative when dataStart lies behind the end, where an unsigned
    // one would wrap to a huge size.
    if (end - start < static_cast<int64_t>(ThumbnailTrailer::kSize)) {
        return false;
    }
    uint8_t raw[ThumbnailTrailer::kSize];
    if (m_file.ReadAt(static_cast<uint64_t>(end) - sizeof raw, raw, sizeof raw) != sizeof raw) {
        return false;
    }
    const ThumbnailTrailer trailer = ThumbnailTrailer::ReadFrom(raw);
    if (!trailer.IsValid() || trailer.m_nBlockLength < 0) {
        return false;
    }
    const int64_t pixelsAt = end - static_cast<int64_t>(sizeof raw) - trailer.PixelBytes();
    // With pixelsAt at 4000 and a block length of 100, the block starts at 3900.
    const int64_t blockAt = pixelsAt - trailer.m_nBlockLength;
    if (blockAt < start) {
        return false;
    }
    const LayerInfoBlock block = ReadLayerInfoBlock(static_cast<uint64_t>(blockAt), trailer.m_nBlockLength);
    // Mask lists lie right before the block; counts that reach outside the
    // file mean the group is not one of ours.
    const int64_t c1 = block.m_nMaskCount[0], c2 = block.m_nMaskCount[1];
    const int64_t masksAt = blockAt - MaskBytes(c1 + c2);
    // Each count is tested by itself, since -5 and 10 would add up to a plausible 5.
    if (c1 < 0 || c2 < 0 || masksAt < start) {
        return false;
    }
    m_info = block;
    if (readMasks) {
        ReadMaskLists(static_cast<uint64_t>(masksAt));
    }
    if (readThumbnail) {
        ReadThumbnailPixels(static_cast<uint64_t>(pixelsAt), trailer);
    }
    return true;
}

// Here offset and count enclose the pixels at the front and the trailer at the back, while the
// block and the mask lists follow from end onwards. The checks therefore run forwards, against the
// file length.
bool CImageFile::ReadTiffTrailerGroup(uint32_t offset, uint32_t count, bool readMasks, bool readThumbnail)
{
    ResetInfo();
    const auto length = static_cast<int64_t>(m_file.GetLength());
    // Added in 64 bits, because two 32-bit values from the file could wrap to a small end and pass
    // the check.
    const int64_t at = offset, end = static_cast<int64_t>(offset) + count;
    if (count < ThumbnailTrailer::kSize || end > length) {
        return false;
    }
    uint8_t raw[ThumbnailTrailer::kSize];
    m_file.ReadExactAt(static_cast<uint64_t>(end) - sizeof raw, raw, sizeof raw);
    const ThumbnailTrailer trailer = ThumbnailTrailer::ReadFrom(raw);
    // The pixels may end before the trailer but must not run into it, and the block must end
    // within the file.
    if (!trailer.IsValid() || trailer.m_nBlockLength < 0 ||
        at + trailer.PixelBytes() > end - static_cast<int64_t>(sizeof raw) ||
        end + trailer.m_nBlockLength > length) {
        return false;
    }
    const LayerInfoBlock block = ReadLayerInfoBlock(static_cast<uint64_t>(end), trailer.m_nBlockLength);
    const int64_t c1 = block.m_nMaskCount[0], c2 = block.m_nMaskCount[1];
    const int64_t masksAt = end + trailer.m_nBlockLength;
    if (c1 < 0 || c2 < 0 || masksAt + MaskBytes(c1 + c2) > length) {
        return false;
    }
    // Must come before ReadMaskLists, which reads its counts from m_info.
    m_info = block;
    if (readMasks) {
        ReadMaskLists(static_cast<uint64_t>(masksAt));
    }
    if (readThumbnail) {
        ReadThumbnailPixels(static_cast<uint64_t>(at), trailer);
    }
    return true;
}

} // namespace corvale
