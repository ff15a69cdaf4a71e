#include "app/ThumbnailCache.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

#include "engine/formats/ByteOrder.h"

namespace corvale {

bool TakeThumbnail(const CImageFile& codec, FileThumbnail& into)
{
    into.nThumbWidth = into.nThumbHeight = 0;
    into.pixels.clear();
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
    into.pixels.assign(bytes + kHead, bytes + codec.m_nThumbnailBytes);
    into.nThumbWidth = w;
    into.nThumbHeight = h;
    return true;
}

CThumbnailCache::CThumbnailCache(size_t capacity) : m_nCapacity(std::max<size_t>(capacity, 1)) {}

std::shared_ptr<const FileThumbnail> CThumbnailCache::Get(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        m_entries.erase(path);
        return std::make_shared<FileThumbnail>();
    }
    const Stamp stamp{static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                      static_cast<int64_t>(st.st_size), static_cast<uint64_t>(st.st_dev),
                      static_cast<uint64_t>(st.st_ino)};
    auto found = m_entries.find(path);
    if (found != m_entries.end() && found->second.stamp == stamp) {
        found->second.lastUse = ++m_nUseClock;
        return found->second.info;
    }
    bool remember = true;
    std::shared_ptr<const FileThumbnail> info = Read(path, remember);
    if (remember) {
        m_entries[path] = Entry{stamp, info, ++m_nUseClock};
        Trim();
    } else {
        m_entries.erase(path);
    }
    return info;
}

std::shared_ptr<FileThumbnail> CThumbnailCache::Read(const std::string& path, bool& remember)
{
    auto info = std::make_shared<FileThumbnail>();
    const int type = GetImageFileType(path);
    if (type == FILE_TYPE_NONE) {
        return info;
    }
    ++m_nReads;
    try {
        m_codec.ReadInfo(path, type);
        info->bReadable = true;
        info->nWidth = m_codec.m_nWidth;
        info->nHeight = m_codec.m_nHeight;
        info->nBits = m_codec.m_nBits;
        TakeThumbnail(m_codec, *info);
    } catch (const CFileException& e) {
        remember = e.m_cause != CFileException::sharingViolation;
        *info = FileThumbnail();
    } catch (...) {
        // An unreadable file shows nothing; it is never an error here.
        *info = FileThumbnail();
    }
    m_codec.Close();
    m_codec.FreeBuffers();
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
