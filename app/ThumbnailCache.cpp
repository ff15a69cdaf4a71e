#include "app/ThumbnailCache.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

#include "engine/formats/ByteOrder.h"

namespace corvale {

bool TakeThumbnail(CImageFile& codec, FileThumbnail& into)
{
    into.nThumbWidth = into.nThumbHeight = 0;
    into.buffer.reset();
    // After a read the buffer holds width, height and the pixel rows.
    constexpr int kHead = 8;
    if (!codec.m_pThumbnail || codec.m_nThumbnailBytes < kHead) {
        return false;
    }
    const uint8_t* bytes = codec.m_pThumbnail.get();
    const int32_t w = GetLE32s(bytes);
    const int32_t h = GetLE32s(bytes + 4);
    if (w < ThumbnailTrailer::kMinSide || w > ThumbnailTrailer::kMaxSide || h < ThumbnailTrailer::kMinSide ||
        h > ThumbnailTrailer::kMaxSide ||
        ThumbnailTrailer::ThumbnailPixelBytes(w, h) != codec.m_nThumbnailBytes - kHead) {
        return false;
    }
    into.buffer = std::move(codec.m_pThumbnail);
    codec.m_nThumbnailBytes = 0;
    into.nThumbWidth = w;
    into.nThumbHeight = h;
    return true;
}

CThumbnailCache::CThumbnailCache(size_t capacity) : m_nCapacity(std::max<size_t>(capacity, 1)) {}

namespace {

template <class Stamp> bool StampOf(const struct stat& st, Stamp& stamp)
{
    if (!S_ISREG(st.st_mode)) {
        return false;
    }
    stamp = Stamp{static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                  static_cast<int64_t>(st.st_size), static_cast<uint64_t>(st.st_dev),
                  static_cast<uint64_t>(st.st_ino)};
    return true;
}

} // namespace

std::shared_ptr<const FileThumbnail> CThumbnailCache::Get(const std::string& path)
{
    auto found = m_entries.find(path);
    if (found != m_entries.end()) {
        struct stat st {};
        Stamp stamp;
        if (::stat(path.c_str(), &st) == 0 && StampOf(st, stamp) && found->second.stamp == stamp) {
            found->second.lastUse = ++m_nUseClock;
            return found->second.info;
        }
        m_entries.erase(found);
    }
    // The stamp of the file the reader opened, so a file replaced meanwhile
    // is never remembered under the old one's stamp.
    bool remember = true;
    Stamp stamp;
    std::shared_ptr<const FileThumbnail> info = Read(path, remember, stamp);
    if (remember) {
        m_entries[path] = Entry{stamp, info, ++m_nUseClock};
        Trim();
    }
    return info;
}

std::shared_ptr<FileThumbnail> CThumbnailCache::Read(const std::string& path, bool& remember, Stamp& stamp)
{
    auto info = std::make_shared<FileThumbnail>();
    struct stat st {};
    const int type = GetImageFileType(path);
    if (type != FILE_TYPE_NONE) {
        ++m_nReads;
        try {
            m_codec.ReadInfo(path, type);
            info->bReadable = true;
            info->nWidth = m_codec.m_nWidth;
            info->nHeight = m_codec.m_nHeight;
            info->nBits = m_codec.m_nBits;
            TakeThumbnail(m_codec, *info);
            // The readers that leave their file open give its stamp at no cost.
            const int fd = m_codec.m_file.Handle();
            remember = (fd >= 0 ? ::fstat(fd, &st) : ::stat(path.c_str(), &st)) == 0 && StampOf(st, stamp);
        } catch (const CFileException& e) {
            remember = e.m_cause != CFileException::sharingViolation;
            *info = FileThumbnail();
        } catch (...) {
            // An unreadable file shows nothing; it is never an error here.
            *info = FileThumbnail();
        }
        // The codec's buffers stay for the next file: allocating them afresh
        // for every file of a folder would cost more than the reading.
        m_codec.Close();
        if (info->bReadable) {
            return info;
        }
    }
    // Remembered as unreadable while it stays as it is; a missing file or a
    // folder is not remembered.
    remember = remember && ::stat(path.c_str(), &st) == 0 && StampOf(st, stamp);
    return info;
}

void CThumbnailCache::Trim()
{
    if (m_entries.size() <= m_nCapacity) {
        return;
    }
    // Drop the least recently used quarter at once, so trimming stays rare.
    std::vector<uint64_t> uses;
    uses.reserve(m_entries.size());
    for (const auto& [path, entry] : m_entries) {
        uses.push_back(entry.lastUse);
    }
    const size_t drop = m_entries.size() - m_nCapacity * 3 / 4;
    std::nth_element(uses.begin(), uses.begin() + static_cast<long>(drop - 1), uses.end());
    const uint64_t limit = uses[drop - 1];
    std::erase_if(m_entries, [limit](const auto& item) { return item.second.lastUse <= limit; });
}

} // namespace corvale
