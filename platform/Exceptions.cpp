/*
 * Turns errno values into file-exception causes and causes into text for the user. ThrowErrno maps
 * the error through ErrnoToCause and throws; whoever catches the exception asks GetErrorMessage,
 * which registers the texts first and then looks one up by an id computed from the cause. The
 * table therefore has to stay in step with the Cause values.
 */
#include "platform/Exceptions.h"

#include <cerrno>
#include <iterator>

#include "platform/StringTable.h"

namespace corvale {

namespace {

// One text per cause, then the text for any other cause.
const StringEntry theFileExceptionStrings[] = {
    {IDS_FILE_CAUSE_FIRST + 0, "No error occurred", "没有发生错误"},
    {IDS_FILE_CAUSE_FIRST + 1, "An unspecified error occurred.", "发生了未知错误。"},
    {IDS_FILE_CAUSE_FIRST + 2, "The file could not be located.", "找不到该文件。"},
    {IDS_FILE_CAUSE_FIRST + 3, "All or part of the path is invalid.", "路径全部或部分无效。"},
    {IDS_FILE_CAUSE_FIRST + 4, "The permitted number of open files was exceeded.",
     "打开的文件数超过了允许的上限。"},
    {IDS_FILE_CAUSE_FIRST + 5, "The file could not be accessed.", "无法访问该文件。"},
    {IDS_FILE_CAUSE_FIRST + 6, "There was an attempt to use an invalid file handle.",
     "试图使用无效的文件句柄。"},
    {IDS_FILE_CAUSE_FIRST + 7, "The current working directory cannot be removed.", "无法删除当前工作目录。"},
    {IDS_FILE_CAUSE_FIRST + 8, "There are no more directory entries.",
     "目录中没有更多的空间可用于新的条目。"},
    {IDS_FILE_CAUSE_FIRST + 9, "There was an error trying to set the file pointer.",
     "设置文件读写位置时出错。"},
    {IDS_FILE_CAUSE_FIRST + 10, "There was a hardware error.", "发生了硬件错误。"},
    {IDS_FILE_CAUSE_FIRST + 11, "SHARE.EXE was not loaded, or a shared region was locked.",
     "未加载 SHARE.EXE，或共享区域已被锁定。"},
    {IDS_FILE_CAUSE_FIRST + 12, "There was an attempt to lock a region that was already locked.",
     "试图锁定一个已被锁定的区域。"},
    {IDS_FILE_CAUSE_FIRST + 13, "The disk is full.", "磁盘已满。"},
    {IDS_FILE_CAUSE_FIRST + 14, "The end of file was reached.", "已到达文件末尾。"},
    {IDS_FILE_ERROR, "File Error", "文件错误"},
};

} // namespace

void RegisterFileExceptionStrings()
{
    // The static's initializer runs once, even with several threads calling; the comma expression
    // only gives it a value to hold.
    static const bool registered =
        (RegisterStrings(theFileExceptionStrings, std::size(theFileExceptionStrings)), true);
    (void)registered;
}

bool CException::GetErrorMessage(std::string& text) const
{
    text.clear();
    return false;
}

bool CFileException::GetErrorMessage(std::string& text) const
{
    RegisterFileExceptionStrings();
    // Cause 13 gives id 57364, while a cause outside 0 to 14, such as 15 or -1, gets the general
    // text at 57366.
    text =
        LoadString(m_cause >= none && m_cause <= endOfFile ? IDS_FILE_CAUSE_FIRST + m_cause : IDS_FILE_ERROR);
    return !text.empty();
}

int CFileException::ErrnoToCause(int err)
{
    // Causes such as badSeek and endOfFile have no errno here; CFile throws those directly.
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
        // EINVAL, which CFile reports for a path holding a NUL byte, ends up here.
        return generic;
    }
}

void CFileException::ThrowErrno(int err, const std::string& fileName)
{
    // The raw errno travels along, since several values share one cause and could not be told
    // apart afterwards.
    throw CFileException(ErrnoToCause(err), fileName, err);
}

} // namespace corvale
