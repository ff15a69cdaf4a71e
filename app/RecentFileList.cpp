/*
 * Keeps the recently used files, newest first, in memory and in numbered keys of the profile, and
 * makes their menu texts. ReadList replaces the entries, Add and Remove change them in memory
 * only, and WriteList must follow for a change to last.
 */
#include "app/RecentFileList.h"

#include <algorithm>

#include "platform/Profile.h"

namespace corvale {

namespace {

std::string Key(int index)
{
    return "File" + std::to_string(index + 1);
}

} // namespace

void CRecentFileList::ReadList(const std::filesystem::path& profile)
{
    m_entries.clear();
    for (int i = 0; i < m_nSize; ++i) {
        const std::string path = profile::GetString(profile, kRecentFileSection, Key(i), "");
        // Empty slots and repeated paths are skipped, so the entries close up and a path keeps its
        // first place.
        if (!path.empty() && std::find(m_entries.begin(), m_entries.end(), path) == m_entries.end())
            m_entries.push_back(path);
    }
}

void CRecentFileList::WriteList(const std::filesystem::path& profile) const
{
    // Runs over all slots, not just the entries: with 4 slots and 2 entries, File3 and File4 are
    // deleted, or old paths would return at the next read.
    for (int i = 0; i < m_nSize; ++i) {
        if (i < GetCount())
            profile::WriteString(profile, kRecentFileSection, Key(i), m_entries[size_t(i)]);
        else if (!profile::GetString(profile, kRecentFileSection, Key(i), "").empty())
            profile::DeleteKey(profile, kRecentFileSection, Key(i));
    }
}

void CRecentFileList::Add(const std::string& path)
{
    if (path.empty())
        return;
    std::error_code error;
    // Made absolute and normalized by text, so that different spellings of one path match below.
    // Links are not resolved.
    std::string absolute = std::filesystem::absolute(path, error).lexically_normal().string();
    if (error)
        absolute = path;
    // Removing before inserting moves a known path to the front instead of listing it twice.
    m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), absolute), m_entries.end());
    m_entries.insert(m_entries.begin(), absolute);
    if (GetCount() > m_nSize)
        m_entries.resize(size_t(m_nSize));
}

void CRecentFileList::Remove(int index)
{
    if (index >= 0 && index < GetCount())
        m_entries.erase(m_entries.begin() + index);
}

std::string CRecentFileList::GetDisplayName(int index, const std::filesystem::path& currentFolder) const
{
    // The index is not checked here; the caller must pass one below GetCount().
    const std::filesystem::path path(m_entries[size_t(index)]);
    const std::string name = path.filename().string();
    std::string shown = path.string();
    if (path.parent_path() == currentFolder.lexically_normal())
        shown = name;
    else if (shown.size() > kDisplayLength) {
        // The first folder, then the name: the part that tells files apart stays.
        auto it = path.begin();
        std::filesystem::path head = *it++;
        // The root alone would say little, so the first folder joins it: "/data/jobs/2/design.bmp"
        // gives "/data/.../design.bmp". The short form is used only if it really is shorter.
        if (head == "/" && it != path.end())
            head /= *it;
        const std::string shortened = (head / "...").string() + "/" + name;
        if (shortened.size() < shown.size())
            shown = shortened;
    }
    std::string escaped;
    for (char c : shown) {
        // A menu takes a single ampersand as the mark of a shortcut key; doubled, it shows as
        // itself.
        if (c == '&')
            escaped += '&';
        escaped += c;
    }
    return "&" + std::to_string(index + 1) + " " + escaped;
}

} // namespace corvale
