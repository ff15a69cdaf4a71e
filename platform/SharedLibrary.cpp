/*
 * Wraps dlopen, dlsym and dlclose around one handle that Load sets and Free gives back. Pointers
 * from Resolve can be relied on only while the library stays loaded, so they must not be used
 * after Free, another Load or the destructor.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

namespace corvale {

namespace {

std::string DlError(const char* fallback)
{
    // dlerror hands over the pending message and clears it, so it is read once and copied.
    const char* text = dlerror();
    return text != nullptr ? text : fallback;
}

} // namespace

bool CSharedLibrary::Load(const std::filesystem::path& path)
{
    Free();
    m_error.clear();
    std::error_code ec;
    if (!path.has_parent_path()) {
        m_error = path.string() + ": not a path to a library";
        return false;
    }
    if (!std::filesystem::is_regular_file(path, ec)) {
        m_error = path.string() + ": no such library";
        return false;
    }
    // dlopen needs a slash to take the name as a path.
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (ec)
        full = path;
    // Drops any older message, so the text read after a failure belongs to this dlopen.
    dlerror();
    m_handle = dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        m_error = DlError("cannot load the library");
        return false;
    }
    return true;
}

void* CSharedLibrary::Resolve(const char* symbol) const
{
    if (m_handle == nullptr || symbol == nullptr)
        return nullptr;
    return dlsym(m_handle, symbol);
}

void CSharedLibrary::Free()
{
    if (m_handle != nullptr) {
        dlclose(m_handle);
        m_handle = nullptr;
    }
}

bool CSharedLibrary::IsMapped(const std::filesystem::path& path)
{
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (ec || !full.has_parent_path())
        return false;
    // RTLD_NOLOAD loads nothing but does add a reference when the library is present, hence the
    // dlclose below.
    void* handle = dlopen(full.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

std::filesystem::path ExecutableDirectory()
{
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

} // namespace corvale
