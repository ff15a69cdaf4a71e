/*
 * Reads the first directory of a TIFF file and turns its entries into a TiffDirectory.
 * ReadTiffDirectory takes the byte order from the header, copies the entries into RawEntry records
 * and fetches the values of known tags through CEntryReader. Only after that loop does it settle
 * what depends on several tags, such as bits, invert and planar. CheckDecodable is a separate,
 * later step, so a tiled file or one with another compression still yields its size and
 * resolution.
 */
#include "engine/formats/TiffDirectory.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

#include "resources/engine/EngineStrings.h"

namespace corvale {

namespace {

// A directory is read in one piece of at most this many bytes (127 entries).
constexpr size_t kDirectoryBytes = 1537;
constexpr uint32_t kMaxSide = 0x7FFFFFFF;

// One 12-byte entry with its numbers already in host order. field stays in file order, because
// type and count decide whether it holds the values themselves or the offset of them.
struct RawEntry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint8_t field[4];
};

// Decodes numbers in the file's byte order and fetches entry values. It keeps a reference to the
// source, which must outlive it.
class CEntryReader {
public:
    CEntryReader(ITiffByteSource& source, bool bigEndian) : m_source(source), m_bigEndian(bigEndian) {}

    uint16_t U16(const uint8_t* p) const
    {
        return m_bigEndian ? static_cast<uint16_t>(p[0] << 8 | p[1])
                           : static_cast<uint16_t>(p[1] << 8 | p[0]);
    }
    uint32_t U32(const uint8_t* p) const
    {
        if (m_bigEndian)
            return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }

    // Reads exactly count bytes at offset, or raises 57368.
    void ReadInside(uint64_t offset, void* buffer, size_t count)
    {
        // Once offset <= length holds, length - offset cannot wrap, so a count that is too large
        // is caught before the read.
        const uint64_t length = m_source.Length();
        if (offset > length || count > length - offset || m_source.ReadAt(offset, buffer, count) != count)
            throw IDS_FILE_BAD_DATA;
    }

    // The first integer value of an entry; types other than BYTE, SHORT and
    // LONG raise 57368.
    uint32_t First(const RawEntry& e)
    {
        const size_t size = ElementSize(e);
        // Values of up to 4 bytes in total lie in the entry itself: two SHORTs do, three (6 bytes)
        // are stored at the offset in field. The whole array decides this, even though only one
        // value is wanted.
        if (uint64_t(e.count) * size <= 4)
            return Element(e.field, size);
        uint8_t bytes[4];
        ReadInside(U32(e.field), bytes, size);
        return Element(bytes, size);
    }

    // All integer values of an entry; the array must lie inside the file.
    std::vector<uint32_t> All(const RawEntry& e)
    {
        const size_t size = ElementSize(e);
        const uint64_t total = uint64_t(e.count) * size;
        std::vector<uint8_t> bytes;
        const uint8_t* p = e.field;
        if (total > 4) {
            // Checked before the resize, so that a huge count raises the error instead of
            // allocating gigabytes.
            if (total > m_source.Length())
                throw IDS_FILE_BAD_DATA;
            bytes.resize(static_cast<size_t>(total));
            ReadInside(U32(e.field), bytes.data(), bytes.size());
            p = bytes.data();
        }
        std::vector<uint32_t> values(e.count);
        for (uint32_t i = 0; i < e.count; ++i)
            values[i] = Element(p + size_t(i) * size, size);
        return values;
    }

private:
    static size_t ElementSize(const RawEntry& e)
    {
        switch (e.type) {
        case 1:
            return 1;
        case 3:
            return 2;
        case 4:
            return 4;
        default:
            throw IDS_FILE_BAD_DATA;
        }
    }
    uint32_t Element(const uint8_t* p, size_t size) const
    {
        return size == 1 ? p[0] : size == 2 ? U16(p) : U32(p);
    }

    ITiffByteSource& m_source;
    bool m_bigEndian;
};

// Maps a sample layout to the bits of one pixel: 8 bits with 3 samples gives 24.
int BitsFromSamples(uint32_t bitsPerSample, uint32_t samples)
{
    if (bitsPerSample == 1 && samples == 1)
        return 1;
    if (bitsPerSample == 8 && samples == 1)
        return 8;
    if (bitsPerSample == 8 && samples == 3)
        return 24;
    throw IDS_NOT_SUPPORT_COMPRESSION;
}

} // namespace

uint64_t TiffDirectory::StripsPerPlane() const
{
    // A rowsPerStrip of 0 or above the height means a single strip. The height must be at least 1,
    // as ReadTiffDirectory ensures, because rows is the divisor below. A height of 100 with 30
    // rows per strip gives 129 / 30 = 4 strips.
    const uint64_t rows = rowsPerStrip == 0 || rowsPerStrip > height ? height : rowsPerStrip;
    return (uint64_t(height) + rows - 1) / rows;
}

void TiffDirectory::CheckDecodable() const
{
    if ((compression != 1 && compression != 32773) || tiled || fillOrder != 1)
        throw IDS_NOT_SUPPORT_COMPRESSION;
    // Planar files list all strips of the first colour, then the second, then the third, hence
    // three times as many. Absent byte counts are accepted, but a table that is present must cover
    // every strip.
    const uint64_t needed = StripsPerPlane() * (planar ? 3 : 1);
    if (stripOffsets.size() < needed || (!stripByteCounts.empty() && stripByteCounts.size() < needed))
        throw IDS_FILE_BAD_DATA;
}

std::array<uint8_t, 3> TiffDirectory::ColorMapEntry(int i) const
{
    // The test covers all 768 values, so the three colours share one scale; it runs again on each
    // call. With 0xAB00 and no low byte set the result is 0xAB. i must lie within 0 to 255.
    const bool lowBytesZero =
        std::all_of(colorMap.begin(), colorMap.end(), [](uint16_t v) { return (v & 0xFF) == 0; });
    const int shift = lowBytesZero ? 8 : 0;
    return {static_cast<uint8_t>(colorMap[i] >> shift), static_cast<uint8_t>(colorMap[256 + i] >> shift),
            static_cast<uint8_t>(colorMap[512 + i] >> shift)};
}

TiffDirectory ReadTiffDirectory(ITiffByteSource& source)
{
    TiffDirectory dir;
    uint8_t header[8];
    if (source.ReadAt(0, header, 8) != 8)
        throw IDS_NOT_SUPPORT_FORMAT;
    if (header[0] == 'M' && header[1] == 'M')
        dir.bigEndian = true;
    else if (header[0] != 'I' || header[1] != 'I')
        throw IDS_NOT_SUPPORT_FORMAT;
    CEntryReader reader(source, dir.bigEndian);

    const uint32_t dirOffset = reader.U32(header + 4);
    uint8_t bytes[kDirectoryBytes];
    // The read may come back short near the end of the file; that is fine as long as the count and
    // all entries arrived, which is checked next.
    const size_t got = dirOffset < source.Length() ? source.ReadAt(dirOffset, bytes, sizeof bytes) : 0;
    if (got < 2)
        throw IDS_FILE_BAD_DATA;
    const size_t count = reader.U16(bytes);
    if (count < 4 || got < 12 * count + 2)
        throw IDS_FILE_BAD_DATA;

    std::vector<RawEntry> entries(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = bytes + 2 + 12 * i;
        entries[i] = {reader.U16(p), reader.U16(p + 2), reader.U32(p + 4), {p[8], p[9], p[10], p[11]}};
    }

    // BitsPerSample is only remembered here, since judging it needs the sample count from tag 277.
    // The pointer stays valid because entries is not resized afterwards.
    const RawEntry* bitsEntry = nullptr;
    uint32_t samples = 0;
    uint32_t photometric = 0xFFFFFFFF;
    uint32_t planarConfig = 1;
    for (const RawEntry& e : entries) {
        // An entry without values counts as absent and leaves the default. This also guarantees
        // that values[0] exists for BitsPerSample below.
        if (e.count == 0)
            continue;
        switch (e.tag) {
        case 256:
            dir.width = reader.First(e);
            break;
        case 257:
            dir.height = reader.First(e);
            break;
        case 258:
            bitsEntry = &e;
            break;
        case 259:
            dir.compression = reader.First(e);
            break;
        case 262:
            photometric = reader.First(e);
            break;
        case 266:
            dir.fillOrder = reader.First(e);
            break;
        case 273:
            dir.stripOffsets = reader.All(e);
            dir.hasStrips = true;
            break;
        case 277:
            samples = reader.First(e);
            break;
        case 278:
            dir.rowsPerStrip = reader.First(e);
            break;
        case 279:
            dir.stripByteCounts = reader.All(e);
            break;
        case 282: {
            uint8_t rational[8];
            reader.ReadInside(reader.U32(e.field), rational, 8);
            const uint32_t numerator = reader.U32(rational);
            const uint32_t denominator = reader.U32(rational + 4);
            // A zero denominator keeps the default of 300. The division drops the fraction, so 725
            // / 10 gives 72, and results outside 10 to 10000 are replaced by 300.
            if (denominator != 0) {
                const uint32_t dpi = numerator / denominator;
                dir.resolution = dpi < 10 || dpi > 10000 ? 300 : static_cast<int>(dpi);
            }
            break;
        }
        case 284:
            planarConfig = reader.First(e);
            break;
        case 320:
            // 768 is 256 values for each of three colours; a map of another size is ignored rather
            // than refused.
            if (e.count == 768) {
                uint8_t map[1536];
                reader.ReadInside(reader.U32(e.field), map, sizeof map);
                for (size_t i = 0; i < 768; ++i)
                    dir.colorMap[i] = reader.U16(map + 2 * i);
                dir.hasColorMap = true;
            }
            break;
        case 322:
        case 323:
        case 324:
        case 325:
            // Tiles are only noted here; CheckDecodable refuses them when the rows are wanted.
            dir.tiled = true;
            break;
        case kTiffTrailerTag:
            dir.hasTrailer = true;
            dir.trailerCount = e.count;
            dir.trailerOffset = reader.U32(e.field);
            break;
        default:
            break;
        }
    }

    uint32_t bitsPerSample = 1;
    const uint32_t bitsCount = bitsEntry ? bitsEntry->count : 1;
    // Without a sample count, the number of BitsPerSample values stands in for it: 8, 8, 8 means 3
    // samples.
    if (samples == 0)
        samples = bitsCount;
    if (bitsEntry) {
        // A single value may stand for all samples; otherwise there must be one for each.
        if (bitsCount != 1 && bitsCount != samples)
            throw IDS_NOT_SUPPORT_COMPRESSION;
        if (bitsCount > 3)
            throw IDS_NOT_SUPPORT_COMPRESSION;
        const std::vector<uint32_t> values = reader.All(*bitsEntry);
        // Looks for two neighbours that differ, so 8, 8, 8 passes and 5, 6, 5 is refused.
        if (std::adjacent_find(values.begin(), values.end(), std::not_equal_to<>()) != values.end())
            throw IDS_NOT_SUPPORT_COMPRESSION;
        bitsPerSample = values[0];
    }
    dir.bits = BitsFromSamples(bitsPerSample, samples);

    if (dir.width < 1 || dir.width > kMaxSide || dir.height < 1 || dir.height > kMaxSide)
        throw IDS_FILE_BAD_DATA;
    // The row size rounded up to 4 bytes must fit a signed 32-bit integer. For 5 pixels of 24 bits
    // it is (120 + 31) / 32 * 4 = 16 bytes.
    if ((uint64_t(dir.bits) * dir.width + 31) / 32 * 4 > uint64_t(std::numeric_limits<int32_t>::max()))
        throw IDS_FILE_BAD_DATA;

    // Needs the final bits, so it cannot be done in the loop. Values other than 0 and 1, including
    // the 0xFFFFFFFF of a missing entry, leave invert false.
    if (photometric == 0)
        dir.invert = dir.bits != 1;
    else if (photometric == 1)
        dir.invert = dir.bits == 1;
    dir.planar = planarConfig == 2 && dir.bits == 24;
    // With no strip offsets the file is treated like a tiled one, so CheckDecodable reports it as
    // unsupported rather than damaged.
    if (!dir.hasStrips)
        dir.tiled = true;
    return dir;
}

} // namespace corvale
