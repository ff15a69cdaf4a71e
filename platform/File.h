// The file layer: 64-bit offsets, sharing modes emulated with flock plus an
// in-process registry, errors raised as CFileException.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Exceptions.h"

namespace corvale {

struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// False when either path does not exist.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

class CFile {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoTruncate = 0x1000,
        modeCreate = 0x2000,
        modeNoFollow = 0x4000, // refuse a symbolic link as the last component
        modePrivate = 0x8000,  // create with mode 0600; an existing file must be a regular 0600 file of ours
        modeCreateNew = 0x10000, // with modeCreate: fail when the file exists
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile() = default;
    CFile(const std::filesystem::path& path, unsigned flags) { Open(path, flags); }
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    CFile(CFile&& other) noexcept;
    CFile& operator=(CFile&& other) noexcept;

    // Throws CFileException; a sharing conflict is cause 11. A file is
    // truncated (modeCreate without modeNoTruncate) only once its lock is held.
    // A path holding a NUL byte is refused.
    void Open(const std::filesystem::path& path, unsigned flags);
    // Same, answering the cause instead of throwing (0 when open).
    int TryOpen(const std::filesystem::path& path, unsigned flags);
    bool IsOpen() const { return m_fd >= 0; }
    void Close();

    // Short reads are not errors: answers the bytes read (0 at the end).
    size_t Read(void* buffer, size_t count);
    // Reads exactly count bytes or throws endOfFile (14).
    void ReadExact(void* buffer, size_t count);
    void Write(const void* buffer, size_t count);
    size_t ReadAt(uint64_t offset, void* buffer, size_t count);
    void ReadExactAt(uint64_t offset, void* buffer, size_t count);
    void WriteAt(uint64_t offset, const void* buffer, size_t count);

    uint64_t Seek(int64_t offset, SeekPosition from);
    uint64_t GetPosition() const;
    uint64_t GetLength() const;
    void SetLength(uint64_t length);
    void Flush(); // fsync
    // Starts writing the file's changed pages to the disk and returns without
    // waiting, so that a later Flush has less to wait for. Not durable by itself.
    void StartWriteBack();

    const std::filesystem::path& GetFilePath() const { return m_path; }
    FileIdentity Identity() const { return m_identity; }
    int Handle() const { return m_fd; }

private:
    friend class CAtomicSave;
    // errno of the failure (EWOULDBLOCK for a sharing conflict), 0 when open.
    int OpenErrno(const std::filesystem::path& path, unsigned flags);
    // Takes over an open descriptor as OpenErrno does after opening: checks,
    // sharing, truncation; closes it on failure.
    int Adopt(int fd, const std::filesystem::path& path, unsigned flags);
    // Gives the handle and its sharing up; errno of close, 0 when it went well.
    int Release() noexcept;
    [[noreturn]] void Fail(int err) const;
    void CheckOpen() const;

    int m_fd = -1;
    unsigned m_flags = 0;
    std::filesystem::path m_path;
    FileIdentity m_identity;
};

// Whole-file save: writes a temporary file in the target's folder; Commit
// flushes it and renames it over the target. Without Commit (failure, Esc,
// an exception) only the temporary goes and the old file stays as it was.
// Where the file system allows, the temporary has no name until Commit links
// it (O_TMPFILE), so that a process killed while saving leaves nothing
// behind. A target that exists but may not be written is refused
// (accessDenied).
class CAtomicSave {
public:
    explicit CAtomicSave(const std::filesystem::path& target);
    ~CAtomicSave();
    CAtomicSave(const CAtomicSave&) = delete;
    CAtomicSave& operator=(const CAtomicSave&) = delete;

    CFile& File() { return m_file; }
    const std::filesystem::path& TemporaryPath() const { return m_temp; }
    void Commit();

private:
    std::filesystem::path TemporaryName() const;

    std::filesystem::path m_target;
    std::filesystem::path m_temp; // the temporary's name, given at Commit when it is unnamed
    CFile m_file;
    bool m_bUnnamed = false;
    bool m_bNamed = false; // m_temp exists and is ours to remove
    bool m_committed = false;
};

} // namespace corvale
