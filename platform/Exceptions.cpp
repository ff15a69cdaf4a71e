#include "platform/Exceptions.h"

#include <cerrno>

namespace corvale {

bool CException::GetErrorMessage(std::string& text) const
{
    text.clear();
    return false;
}

int CFileException::ErrnoToCause(int err)
{
    switch (err) {
    case 0:
        return none;
    case ENOENT:
        return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return badPath;
    case EMFILE:
    case ENFILE:
        return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return accessDenied;
    case EBADF:
        return invalidFile;
    case EIO:
        return hardIO;
    case EWOULDBLOCK:
        return sharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return diskFull;
    default:
        return generic;
    }
}

void CFileException::ThrowErrno(int err, const std::string& fileName)
{
    throw CFileException(ErrnoToCause(err), fileName, err);
}

} // namespace corvale
