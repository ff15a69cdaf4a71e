#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/File.h"

namespace corvale {

namespace {

// A link keeps pointing at the saved file: the file it names is replaced.
std::filesystem::path ResolveTarget(const std::filesystem::path& target)
{
    std::error_code ec;
    if (!std::filesystem::is_symlink(target, ec))
        return target;
    std::filesystem::path real = std::filesystem::weakly_canonical(target, ec);
    return ec ? target : real;
}

std::string RandomTag()
{
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 2);
    std::string tag;
    for (int i = 0; i < 8; ++i)
        tag += alphabet[pick(device)];
    return tag;
}

void SyncFolder(const std::filesystem::path& folder)
{
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Best effort: the rename itself already happened, and some file systems
    // cannot sync a folder at all.
    (void)::fsync(fd);
    ::close(fd);
}

} // namespace

CAtomicSave::CAtomicSave(const std::filesystem::path& target) : m_target(ResolveTarget(target))
{
    // A write-protected file is not replaced, just as it could not be overwritten.
    if (::access(m_target.c_str(), F_OK) == 0 && ::access(m_target.c_str(), W_OK) != 0)
        CFileException::ThrowErrno(errno, m_target.string());
    const std::filesystem::path folder = m_target.parent_path();
    const unsigned flags = CFile::modeCreate | CFile::modeCreateNew | CFile::modeReadWrite |
                           CFile::shareExclusive | CFile::modeNoFollow;
    m_temp = TemporaryName();
    // Unnamed where the file system can make such a file and /proc can give it
    // a name later; else a named temporary.
    int fd = -1;
    if (::access("/proc/self/fd", X_OK) == 0) {
        do {
            fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
    }
    int err;
    if (fd >= 0) {
        m_bUnnamed = true;
        err = m_file.Adopt(fd, m_target, flags);
    } else {
        err = EEXIST;
        for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
            m_temp = TemporaryName();
            err = m_file.OpenErrno(m_temp, flags);
        }
        m_bNamed = err == 0;
    }
    if (err != 0)
        CFileException::ThrowErrno(err, m_target.string());

    // The saved file keeps the permissions and owner of the one it replaces.
    struct stat st {};
    if (::stat(m_target.c_str(), &st) == 0) {
        (void)::fchown(m_file.Handle(), st.st_uid, st.st_gid);
        (void)::fchmod(m_file.Handle(), st.st_mode & 07777);
    }
}

CAtomicSave::~CAtomicSave()
{
    if (m_committed)
        return;
    m_file.Release();
    if (m_bNamed)
        ::unlink(m_temp.c_str());
}

std::filesystem::path CAtomicSave::TemporaryName() const
{
    const std::string name = m_target.filename().string().substr(0, 200);
    return m_target.parent_path() / ("." + name + "." + RandomTag() + ".tmp");
}

void CAtomicSave::Commit()
{
    if (m_committed)
        return;
    m_file.Flush();
    if (m_bUnnamed) {
        // The complete file gets its name only now, and keeps it for the
        // moment until the rename puts it in the target's place.
        const std::string self = "/proc/self/fd/" + std::to_string(m_file.Handle());
        int err = EEXIST;
        for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
            m_temp = TemporaryName();
            err = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, m_temp.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                                     : errno;
        }
        if (err != 0)
            CFileException::ThrowErrno(err, m_target.string());
        m_bNamed = true;
    }
    m_file.Close();
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0)
        CFileException::ThrowErrno(errno, m_target.string());
    m_committed = true;
    SyncFolder(m_target.parent_path());
}

} // namespace corvale
