// The folder a file dialog shows: its subfolders and the files that match
// the selected filter, each sorted by name. Patterns are ';'-separated
// wildcards matched without regard to case; "*.*" matches every name.
// Hidden entries (a leading dot, the savers' temporary files among them) are
// not listed.
#pragma once

#include <string>
#include <vector>

namespace corvale {

bool MatchesPattern(const std::string& name, const std::string& patterns);

class CFolderListing {
public:
    // Reads the folder; one that cannot be read lists nothing.
    void Load(const std::string& folder, const std::string& patterns);

    const std::string& Folder() const { return m_strFolder; }
    const std::vector<std::string>& Folders() const { return m_folders; }
    const std::vector<std::string>& Files() const { return m_files; }

private:
    std::string m_strFolder;
    std::vector<std::string> m_folders;
    std::vector<std::string> m_files;
};

} // namespace corvale
