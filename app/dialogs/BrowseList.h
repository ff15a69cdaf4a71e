// The items of the Browse dialog: every file of the folder that matches the
// pattern and carries a thumbnail, by name, with its information line; the
// cell is as large as the largest thumbnail.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/ThumbnailCache.h"

namespace corvale {

struct BrowseItem {
    std::string fileName;
    std::string infoText; // "%d X %d %2d bit"
    std::shared_ptr<const FileThumbnail> thumbnail;
};

// The information line of a file: width, height and bits (string 60).
std::string ThumbnailInfoText(int width, int height, int bits);

class CBrowseList {
public:
    // Files without a thumbnail, and files that cannot be read, are left out.
    // The selected item is the one named selectedName (exactly, else without
    // regard to ASCII case), or -1.
    void Build(const std::string& folder, const std::string& pattern, const std::string& selectedName,
               CThumbnailCache& cache);

    std::vector<BrowseItem> m_items;
    int m_nSelected = -1;
    int m_nCellWidth = 0;
    int m_nCellHeight = 0;
};

} // namespace corvale
