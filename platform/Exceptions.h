// Exceptions of the platform layer. Own code also throws plain `int`s: the
// string-table id of the message to show.
#pragma once

#include <new>
#include <string>

namespace corvale {

class CException {
public:
    virtual ~CException() = default;
    // Writes the text that describes the failure; false when there is none.
    virtual bool GetErrorMessage(std::string& text) const;
};

// Raised when memory runs out; a std::bad_alloc is handled as one.
class CMemoryException : public CException {};

class CFileException : public CException {
public:
    enum Cause {
        none = 0,
        generic = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    CFileException(int cause, std::string fileName, int osError = 0)
        : m_cause(cause), m_strFileName(std::move(fileName)), m_lOsError(osError)
    {
    }

    // The text of the cause, in the current language.
    bool GetErrorMessage(std::string& text) const override;

    // errno value to cause (ENOENT 2, ENOTDIR/ENAMETOOLONG 3, EMFILE/ENFILE 4,
    // EACCES/EPERM/EROFS/EISDIR 5, EBADF 6, EIO 10, EWOULDBLOCK 11, ENOSPC/EDQUOT/EFBIG 13).
    static int ErrnoToCause(int err);
    [[noreturn]] static void ThrowErrno(int err, const std::string& fileName);

    int m_cause;
    std::string m_strFileName;
    int m_lOsError;
};

// Ids of the file-exception texts: one per cause, then one for any other cause.
inline constexpr int IDS_FILE_CAUSE_FIRST = 57351; // + cause 0..14
inline constexpr int IDS_FILE_ERROR = 57366;

// The texts of the file-exception causes, which every module that reports
// file errors shows; later calls do nothing.
void RegisterFileExceptionStrings();

} // namespace corvale
