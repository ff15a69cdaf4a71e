#include "platform/Exceptions.h"

#include <cerrno>
#include <iterator>

#include "platform/StringTable.h"

namespace corvale {

namespace {

constexpr int kFirstCauseText = 57351; // + cause 0..14
constexpr int kOtherCauseText = 57366;

// One text per cause, then the text for any other cause.
const StringEntry theFileExceptionStrings[] = {
    {57351, "No error occurred", "没有发生错误"},
    {57352, "An unspecified error occurred.", "发生了未知错误。"},
    {57353, "The file could not be located.", "找不到该文件。"},
    {57354, "All or part of the path is invalid.", "路径全部或部分无效。"},
    {57355, "The permitted number of open files was exceeded.", "打开的文件数超过了允许的上限。"},
    {57356, "The file could not be accessed.", "无法访问该文件。"},
    {57357, "There was an attempt to use an invalid file handle.", "试图使用无效的文件句柄。"},
    {57358, "The current working directory cannot be removed.", "无法删除当前工作目录。"},
    {57359, "There are no more directory entries.", "目录中没有更多的空间可用于新的条目。"},
    {57360, "There was an error trying to set the file pointer.", "设置文件读写位置时出错。"},
    {57361, "There was a hardware error.", "发生了硬件错误。"},
    {57362, "SHARE.EXE was not loaded, or a shared region was locked.",
     "未加载 SHARE.EXE，或共享区域已被锁定。"},
    {57363, "There was an attempt to lock a region that was already locked.", "试图锁定一个已被锁定的区域。"},
    {57364, "The disk is full.", "磁盘已满。"},
    {57365, "The end of file was reached.", "已到达文件末尾。"},
    {57366, "File Error", "文件错误"},
};

} // namespace

void RegisterFileExceptionStrings()
{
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
    text = LoadString(m_cause >= none && m_cause <= endOfFile ? kFirstCauseText + m_cause : kOtherCauseText);
    return !text.empty();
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
