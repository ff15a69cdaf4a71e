#include "platform/File.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ShareRegistry.h"

namespace corvale {

namespace {

// One system call moves at most this much; larger requests loop.
constexpr size_t maxChunk = size_t{1} << 30;

bool OffsetFits(uint64_t offset, size_t count)
{
    return offset <= static_cast<uint64_t>(INT64_MAX) && count <= static_cast<uint64_t>(INT64_MAX) - offset;
}

} // namespace

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    struct stat sa {};
    struct stat sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

CFile::~CFile()
{
    Release();
}

CFile::CFile(CFile&& other) noexcept
    : m_fd(other.m_fd), m_flags(other.m_flags), m_path(std::move(other.m_path)), m_identity(other.m_identity)
{
    other.m_fd = -1;
}

CFile& CFile::operator=(CFile&& other) noexcept
{
    if (this != &other) {
        Release();
        m_fd = other.m_fd;
        m_flags = other.m_flags;
        m_path = std::move(other.m_path);
        m_identity = other.m_identity;
        other.m_fd = -1;
    }
    return *this;
}

int CFile::OpenErrno(const std::filesystem::path& path, unsigned flags)
{
    Release();
    unsigned access = flags & 0x3;
    if (access == 0x3)
        return EINVAL;
    int oflags = O_CLOEXEC | (access == modeRead ? O_RDONLY : access == modeWrite ? O_WRONLY : O_RDWR);
    if (flags & modeCreate)
        oflags |= O_CREAT | ((flags & modeCreateNew) ? O_EXCL : 0);
    if (flags & modeNoFollow)
        oflags |= O_NOFOLLOW;
    mode_t mode = (flags & modePrivate) ? 0600 : 0666;
    // The system would end the name at a NUL and open another file.
    if (path.native().find('\0') != std::string::npos)
        return EINVAL;

    int fd;
    do {
        fd = ::open(path.c_str(), oflags, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno;
    return Adopt(fd, path, flags);
}

int CFile::Adopt(int fd, const std::filesystem::path& path, unsigned flags)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return err;
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return EISDIR;
    }
    // A private file found in a shared folder must be one we made: a regular
    // file of ours that nobody else may read. Any other file (the user's own
    // document included) is left untouched.
    if ((flags & modePrivate) &&
        (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)) {
        ::close(fd);
        return EACCES;
    }
    FileIdentity identity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    CShareRegistry* registry = CShareRegistry::Instance();
    if (int err = registry ? registry->Acquire(fd, identity, flags) : 0) {
        ::close(fd);
        return err;
    }
    // Only now that no other open may object is the old content dropped.
    bool truncate = (flags & modeCreate) && !(flags & modeNoTruncate) && !(flags & modeCreateNew);
    if (truncate && st.st_size != 0 && ::ftruncate(fd, 0) != 0) {
        int err = errno;
        if (registry)
            registry->Release(fd, identity);
        ::close(fd);
        return err;
    }
    m_fd = fd;
    m_flags = flags;
    m_path = path;
    m_identity = identity;
    return 0;
}

void CFile::Open(const std::filesystem::path& path, unsigned flags)
{
    if (int err = OpenErrno(path, flags))
        CFileException::ThrowErrno(err, path.string());
}

int CFile::TryOpen(const std::filesystem::path& path, unsigned flags)
{
    return CFileException::ErrnoToCause(OpenErrno(path, flags));
}

int CFile::Release() noexcept
{
    if (m_fd < 0)
        return 0;
    if (CShareRegistry* registry = CShareRegistry::Instance())
        registry->Release(m_fd, m_identity);
    int err = ::close(m_fd) == 0 ? 0 : errno;
    m_fd = -1;
    // EINTR from close still released the handle on Linux.
    return err == EINTR ? 0 : err;
}

void CFile::Close()
{
    if (int err = Release())
        Fail(err);
}

void CFile::Fail(int err) const
{
    CFileException::ThrowErrno(err, m_path.string());
}

void CFile::CheckOpen() const
{
    if (m_fd < 0)
        throw CFileException(CFileException::invalidFile, m_path.string(), EBADF);
}

namespace {

// Repeats io(done, chunk), one read or write system call of at most chunk
// bytes at done bytes into the transfer, until count bytes are done. EINTR is
// retried; a call that moves nothing ends a read (the file's end) and fails a
// write (no room). Answers the bytes done, or -errno.
template <class Io> ssize_t Transfer(size_t count, bool writing, Io io)
{
    size_t done = 0;
    while (done < count) {
        ssize_t n = io(done, std::min(count - done, maxChunk));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -errno;
        }
        if (n == 0) {
            if (writing)
                return -ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

} // namespace

size_t CFile::Read(void* buffer, size_t count)
{
    CheckOpen();
    auto* p = static_cast<unsigned char*>(buffer);
    ssize_t done = Transfer(count, false, [&](size_t at, size_t n) { return ::read(m_fd, p + at, n); });
    if (done < 0)
        Fail(int(-done));
    return size_t(done);
}

void CFile::ReadExact(void* buffer, size_t count)
{
    if (Read(buffer, count) != count)
        throw CFileException(CFileException::endOfFile, m_path.string());
}

void CFile::Write(const void* buffer, size_t count)
{
    CheckOpen();
    const auto* p = static_cast<const unsigned char*>(buffer);
    ssize_t done = Transfer(count, true, [&](size_t at, size_t n) { return ::write(m_fd, p + at, n); });
    if (done < 0)
        Fail(int(-done));
}

size_t CFile::ReadAt(uint64_t offset, void* buffer, size_t count)
{
    CheckOpen();
    if (!OffsetFits(offset, count))
        throw CFileException(CFileException::badSeek, m_path.string(), EINVAL);
    auto* p = static_cast<unsigned char*>(buffer);
    ssize_t done = Transfer(count, false, [&](size_t at, size_t n) {
        return ::pread(m_fd, p + at, n, static_cast<off_t>(offset + at));
    });
    if (done < 0)
        Fail(int(-done));
    return size_t(done);
}

void CFile::ReadExactAt(uint64_t offset, void* buffer, size_t count)
{
    if (ReadAt(offset, buffer, count) != count)
        throw CFileException(CFileException::endOfFile, m_path.string());
}

void CFile::WriteAt(uint64_t offset, const void* buffer, size_t count)
{
    CheckOpen();
    if (!OffsetFits(offset, count))
        throw CFileException(CFileException::badSeek, m_path.string(), EINVAL);
    const auto* p = static_cast<const unsigned char*>(buffer);
    ssize_t done = Transfer(count, true, [&](size_t at, size_t n) {
        return ::pwrite(m_fd, p + at, n, static_cast<off_t>(offset + at));
    });
    if (done < 0)
        Fail(int(-done));
}

uint64_t CFile::Seek(int64_t offset, SeekPosition from)
{
    CheckOpen();
    int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    off_t pos = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    if (pos < 0)
        throw CFileException(CFileException::badSeek, m_path.string(), errno);
    return static_cast<uint64_t>(pos);
}

uint64_t CFile::GetPosition() const
{
    CheckOpen();
    off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    if (pos < 0)
        throw CFileException(CFileException::badSeek, m_path.string(), errno);
    return static_cast<uint64_t>(pos);
}

uint64_t CFile::GetLength() const
{
    CheckOpen();
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        Fail(errno);
    return static_cast<uint64_t>(st.st_size);
}

void CFile::SetLength(uint64_t length)
{
    CheckOpen();
    if (length > static_cast<uint64_t>(INT64_MAX))
        throw CFileException(CFileException::badSeek, m_path.string(), EINVAL);
    int rc;
    do {
        rc = ::ftruncate(m_fd, static_cast<off_t>(length));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        Fail(errno);
}

void CFile::Flush()
{
    CheckOpen();
    // Devices and pipes cannot be synced and have nothing to lose.
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
        Fail(errno);
}

void CFile::StartWriteBack()
{
    CheckOpen();
    // Advice only: where the file system has no such call, its pages go in their own time.
    (void)::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

} // namespace corvale
