// What the file dialogs show of a design file: its size, depth and
// thumbnail, read by the codec's information reader (never its pixels) and
// kept by path until the file changes, so listing a folder again reads no
// unchanged file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/formats/ImageFile.h"

namespace corvale {

struct FileThumbnail {
    bool bReadable = false; // the information reader accepted the file
    int nWidth = 0;
    int nHeight = 0;
    int nBits = 0;
    int nThumbWidth = 0; // 0: the file has no thumbnail
    int nThumbHeight = 0;
    // The reader's thumbnail buffer, taken over: width and height (8 bytes),
    // then rows of blue, green, red, each padded to 4 bytes, top row first.
    std::unique_ptr<uint8_t[]> buffer;

    bool HasThumbnail() const { return nThumbWidth > 0; }
    const uint8_t* Pixels() const { return buffer.get() + 8; }
    size_t PixelBytes() const
    {
        return static_cast<size_t>(ThumbnailTrailer::ThumbnailPixelBytes(nThumbWidth, nThumbHeight));
    }
    int RowBytes() const { return static_cast<int>(ThumbnailTrailer::ThumbnailRowBytes(nThumbWidth)); }
};

class CThumbnailCache {
public:
    explicit CThumbnailCache(size_t capacity = 4096);

    // The file's information, read again only when its modification time,
    // size or identity changed. A file held open by another image (sharing
    // violation) is not remembered, so it shows once it is free.
    std::shared_ptr<const FileThumbnail> Get(const std::string& path);

    // Files the information reader has opened so far.
    uint64_t ReadCount() const { return m_nReads; }
    void Clear() { m_entries.clear(); }

private:
    struct Stamp {
        int64_t mtimeNs = 0;
        int64_t size = 0;
        uint64_t device = 0;
        uint64_t inode = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        Stamp stamp;
        std::shared_ptr<const FileThumbnail> info;
        uint64_t lastUse = 0;
    };

    // remember: whether the answer may be kept, under stamp.
    std::shared_ptr<FileThumbnail> Read(const std::string& path, bool& remember, Stamp& stamp);
    void Trim();

    size_t m_nCapacity;
    std::unordered_map<std::string, Entry> m_entries;
    CImageFile m_codec;
    uint64_t m_nReads = 0;
    uint64_t m_nUseClock = 0;
};

// Takes over the thumbnail the reader left in the codec when its byte count
// matches its geometry; else none.
bool TakeThumbnail(CImageFile& codec, FileThumbnail& into);

} // namespace corvale
