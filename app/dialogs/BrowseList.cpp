/*
 * Collects the files of a folder that have a readable thumbnail, together with the text and cell
 * size needed to draw them. Names come from CFolderListing in its order and thumbnails from the
 * cache, which each item then shares. Build starts from an empty list, so it can be called again
 * for another folder.
 */
#include "app/dialogs/BrowseList.h"

#include <algorithm>
#include <cstdio>

#include "app/NameCompare.h"
#include "app/dialogs/FolderListing.h"
#include "platform/StringTable.h"
#include "resources/app/AppStrings.h"

namespace corvale {

namespace {

// The format must take three ints in this order; text beyond 127 bytes is cut off.
std::string InfoText(const std::string& format, int width, int height, int bits)
{
    char text[128];
    std::snprintf(text, sizeof text, format.c_str(), width, height, bits);
    return text;
}

} // namespace

std::string ThumbnailInfoText(int width, int height, int bits)
{
    return InfoText(LoadString(IDS_THUMBNAIL_INFO), width, height, bits);
}

void CBrowseList::Build(const std::string& folder, const std::string& pattern, const std::string& selectedName,
                        CThumbnailCache& cache)
{
    m_items.clear();
    m_nSelected = -1;
    m_nCellWidth = m_nCellHeight = 0;
    CFolderListing listing;
    listing.Load(folder, pattern);
    std::string base = folder;
    if (!base.empty() && base.back() != '/') {
        base += '/';
    }
    const std::string format = LoadString(IDS_THUMBNAIL_INFO);
    int caseless = -1;
    for (const std::string& name : listing.Files()) {
        std::shared_ptr<const FileThumbnail> info = cache.Get(base + name);
        if (!info->bReadable || !info->HasThumbnail()) {
            continue;
        }
        // Counts kept items, not files, so skipped files leave no gaps.
        const int index = static_cast<int>(m_items.size());
        if (name == selectedName) {
            m_nSelected = index;
        } else if (caseless < 0 && EqualsNoCase(name, selectedName)) {
            caseless = index;
        }
        m_items.push_back({name, InfoText(format, info->nWidth, info->nHeight, info->nBits), info});
        m_nCellWidth = std::max(m_nCellWidth, info->nThumbWidth);
        m_nCellHeight = std::max(m_nCellHeight, info->nThumbHeight);
    }
    // The first caseless match counts only when no exact one turned up anywhere in the folder.
    if (m_nSelected < 0) {
        m_nSelected = caseless;
    }
}

} // namespace corvale
