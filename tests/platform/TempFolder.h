// A fresh folder below $TMPDIR (or /tmp) for one test, removed with its content.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <vector>

// The constructor creates the folder and the destructor deletes it with everything inside, so a
// test only has to keep the object alive for as long as it uses the paths. Copies are ruled out
// because each copy would delete the same tree.
class TempFolder {
public:
    TempFolder()
    {
        const char* base = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset; otherwise the folder would be made directly below the
        // root directory.
        std::string pattern =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/corvale-XXXXXX";
        // mkdtemp overwrites the six X in place, so it needs the string's own buffer, and the
        // pattern is the real path afterwards.
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempFolder()
    {
        // With an error code remove_all reports a failure instead of throwing, which inside a
        // destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Names in a folder, sorted, so that a leftover temporary file shows.
inline std::string Listing(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // A directory iterator gives no fixed order, so without sorting the expected strings could not
    // be compared.
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& n : names)
        out += n + "\n";
    return out;
}
