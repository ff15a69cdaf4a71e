/*
 * Lists a folder's subfolders and its matching files, each sorted without regard to case. Load
 * replaces the previous contents, and the patterns are applied to files only. A folder that cannot
 * be opened gives two empty lists.
 */
#include "app/dialogs/FolderListing.h"

#include <algorithm>
#include <filesystem>
#include <fnmatch.h>

#include "app/NameCompare.h"

namespace corvale {

bool MatchesPattern(const std::string& name, const std::string& patterns)
{
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos) {
            end = patterns.size();
        }
        const std::string pattern = patterns.substr(start, end - start);
        // "*.*" is taken as every name, since fnmatch would demand a dot and miss "README".
        if (pattern == "*.*" || (!pattern.empty() && ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0)) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

void CFolderListing::Load(const std::string& folder, const std::string& patterns)
{
    m_strFolder = folder;
    m_folders.clear();
    m_files.clear();
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Names starting with a dot are left out, folders and files alike.
        if (name.empty() || name.front() == '.') {
            continue;
        }
        // Kept apart from ec, so one entry whose type cannot be read does not end the loop.
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            m_folders.push_back(name);
        } else if (MatchesPattern(name, patterns)) {
            m_files.push_back(name);
        }
    }
    std::sort(m_folders.begin(), m_folders.end(), LessNoCase);
    std::sort(m_files.begin(), m_files.end(), LessNoCase);
}

} // namespace corvale
