// Loading shared libraries by file name.
#pragma once

#include <filesystem>
#include <string>

namespace corvale {

class CSharedLibrary {
public:
    CSharedLibrary() = default;
    ~CSharedLibrary() { Free(); }
    CSharedLibrary(const CSharedLibrary&) = delete;
    CSharedLibrary& operator=(const CSharedLibrary&) = delete;

    // The path must name an existing file and hold a folder part ("R920A.so"
    // alone is refused): the library search path and the current folder are
    // never searched. Loaded with every symbol bound now, kept local.
    bool Load(const std::filesystem::path& path);
    void* Resolve(const char* symbol) const;
    void Free();
    bool IsLoaded() const { return m_handle != nullptr; }
    const std::string& LastError() const { return m_error; }
    // Whether a library of that path is still mapped in the process.
    static bool IsMapped(const std::filesystem::path& path);

private:
    void* m_handle = nullptr;
    std::string m_error;
};

// The folder of the running executable.
std::filesystem::path ExecutableDirectory();

} // namespace corvale
