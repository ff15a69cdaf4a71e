// The recent-file list: up to eight paths, the latest first, stored in the
// profile's "Recent File List" section as File1..File8.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace corvale {

inline constexpr const char* kRecentFileSection = "Recent File List";

class CRecentFileList {
public:
    explicit CRecentFileList(int size) : m_nSize(size) {}

    void ReadList(const std::filesystem::path& profile);
    // Writes every entry and removes the keys of entries no longer there.
    void WriteList(const std::filesystem::path& profile) const;
    // Moves path to the front (once, however it was spelled before).
    void Add(const std::string& path);
    void Remove(int index);
    int GetSize() const { return m_nSize; }
    int GetCount() const { return int(m_entries.size()); }
    const std::string& operator[](int index) const { return m_entries[size_t(index)]; }
    // "&1 name" as the menu shows entry index: the name alone for a file of the
    // current folder, else its path, shortened in the middle ("/home/.../x.pcx")
    // beyond kDisplayLength characters; '&' doubled.
    std::string GetDisplayName(int index, const std::filesystem::path& currentFolder) const;
    static constexpr size_t kDisplayLength = 30;

private:
    int m_nSize;
    std::vector<std::string> m_entries;
};

} // namespace corvale
