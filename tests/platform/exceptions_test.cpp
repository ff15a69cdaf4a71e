/*
 * Checks the two translations behind a CFileException: from an errno value to a cause, and from a
 * cause to a message in the current language. Both tests run through a table and name the failing
 * row.
 */
#include <cerrno>

#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "platform/StringTable.h"

using corvale::CFileException;
using corvale::Language;

TEST(FileException, ErrnoMapsToCause)
{
    // The causes are written as plain numbers, so that renumbering the constants would be noticed.
    // Several errno values share one cause, for example EACCES, EPERM, EROFS and EISDIR all give
    // 5.
    const struct {
        int err;
        int cause;
    } cases[] = {
        {ENOENT, 2},  {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {EMFILE, 4}, {ENFILE, 4}, {EACCES, 5},
        {EPERM, 5},   {EROFS, 5},   {EISDIR, 5},       {EBADF, 6},  {EIO, 10},   {EWOULDBLOCK, 11},
        {ENOSPC, 13}, {EDQUOT, 13}, {EFBIG, 13},       {EINVAL, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFileException::ErrnoToCause(c.err), c.cause) << "errno " << c.err;
}

TEST(FileException, TextFollowsTheCauseAndTheLanguage)
{
    // Causes outside the known range, here 20 and -1, still yield a text, the general one.
    const struct {
        int cause;
        Language language;
        const char* text;
    } cases[] = {
        {CFileException::diskFull, Language::English, "The disk is full."},
        {CFileException::fileNotFound, Language::English, "The file could not be located."},
        {CFileException::none, Language::English, "No error occurred"},
        {CFileException::endOfFile, Language::English, "The end of file was reached."},
        {20, Language::English, "File Error"},
        {-1, Language::English, "File Error"},
        {CFileException::diskFull, Language::Chinese, "磁盘已满。"},
    };
    for (const auto& c : cases) {
        corvale::SetLanguage(c.language);
        std::string text;
        EXPECT_TRUE(CFileException(c.cause, "a.pcx").GetErrorMessage(text)) << c.cause;
        EXPECT_EQ(text, c.text) << c.cause;
    }
    // The language outlives the test, so it is set back to the locale's for those that follow.
    corvale::UseLocaleLanguage();
}
